// Reading the run request out of the command line: the tool's whole input.
#pragma once
#include "platform/texts.h"
#include "run/run_request.h"

// The command-line text: the process's command line without its program name (in which a pair
// of double quotes keeps blanks together) and without the characters 1 to 32 that follow it.
// Blanks at its end are kept. Returns a pointer into `fullCommandLine`.
const char* CommandLineText(const char* fullCommandLine);

// Splits the command-line text into the mode text and the hardware-ID prefix.
// An empty text, one of more than 259 characters, a non-empty one without a blank, and one that
// ends in a blank (an empty prefix) are refused: the mode text comes back empty, nothing else is
// written but `newer`, and the verdict says why.
// `newer` says whether the word "/newer", in any case, stands between the first blank and the
// last one, that is neither as the mode's word nor as the prefix. It is always written: false
// for a refused text.
LineVerdict SplitCommandLine(const char* text, ModeText& mode, HardwarePrefix& prefix, bool& newer);

// Reads the option words of the command-line text: the words between its first blank and its
// last one. Unlike the split, this reads a text that the split refuses (too long, or ending in a
// blank), so that an installer that asked for a status or a log gets them for a refused line too.
// A text without a blank has no option words.
void ReadOptionWords(const char* text, OptionWords& words);

// The command line's whole part of the run request, read once: the split and the option words.
void ReadRunRequest(const char* text, RunRequest& request);

// True when the mode text's three bytes are exactly `wanted` ("/b" or "/r") and its terminator.
bool ModeIs(const ModeText& mode, const char* wanted);
