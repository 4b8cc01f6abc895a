// Reading the run request out of the command line.
#pragma once
#include "platform/texts.h"

// The command-line text: the process's command line without its program name (in which a pair
// of double quotes keeps blanks together) and without the characters 1 to 32 that follow it.
// Blanks at its end are kept. Returns a pointer into `fullCommandLine`.
const char* CommandLineText(const char* fullCommandLine);

// What the split made of a command-line text: taken, or why it was refused.
enum class LineVerdict {
    Taken,
    Empty,       // nothing after the program's name
    TooLong,     // more than 259 characters
    NoBlank,     // no prefix can follow the mode
    EmptyPrefix  // the text ends in a blank
};

// Splits the command-line text into the mode text, the hardware-ID prefix and the device sub-ID.
// An empty text, one of more than 259 characters, a non-empty one without a blank, and one that
// ends in a blank (an empty prefix) are refused: the mode text comes back empty, nothing else is
// written but `newer`, and the verdict says why.
// `newer` says whether the word "/newer", in any case, stands between the first blank and the
// last one, that is neither as the mode's word nor as the prefix. It is always written: false
// for a refused text.
LineVerdict SplitCommandLine(const char* text, ModeText& mode, HardwarePrefix& prefix, DeviceSubId& subId, bool& newer);

// The option words an installer may put between the mode and the prefix, in any case and any
// order: "/newer" (read by SplitCommandLine), "/status" and "/log".
struct OptionWords {
    bool status;  // the exit status says what the run did
    bool log;     // every trace line also goes to corvane.log beside the tool
    // The words between the mode's word and the prefix that are none of the three, each after a
    // blank, as they stood. Only as many whole words as fit; `more` says some were left out.
    char unknown[TEXT_BYTES];
    bool more;
};

// Reads the option words of the command-line text: the words between its first blank and its
// last one. Unlike the split, this reads a text that the split refuses (too long, or ending in a
// blank), so that an installer that asked for a status or a log gets them for a refused line too.
// A text without a blank has no option words.
void ReadOptionWords(const char* text, OptionWords& words);

// True when the mode text's three bytes are exactly `wanted` ("/b" or "/r") and its terminator.
bool ModeIs(const ModeText& mode, const char* wanted);
