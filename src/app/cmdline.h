// Reading the run request out of the command line.
#pragma once

// The command-line text: the process's command line without its program name (in which a pair
// of double quotes keeps blanks together) and without the characters 1 to 32 that follow it.
// Blanks at its end are kept. Returns a pointer into `fullCommandLine`.
const char* CommandLineText(const char* fullCommandLine);

// Splits the command-line text into the mode text, the hardware-ID prefix (twice) and the
// device sub-ID. A text of more than 259 characters, a non-empty one without a blank, and one
// that ends in a blank (an empty prefix) are refused: the mode text comes back empty and nothing
// else is written.
void SplitCommandLine(const char* text, char (&mode)[3], char (&adapter)[260], char (&savedDeviceId)[260],
                      char (&deviceSubId)[9]);

// True when the mode text's three bytes are exactly `wanted` ("/b" or "/r") and its terminator.
// `mode` points at the three bytes of a mode text (the run request's m_szMode).
bool ModeIs(const char* mode, const char* wanted);
