// Reading the run request out of the command line.
#pragma once

// The command-line text: the process's command line without its program name (in which a pair
// of double quotes keeps blanks together) and without the characters 1 to 32 that follow it.
// Blanks at its end are kept. Returns a pointer into `fullCommandLine`.
const char* CommandLineText(const char* fullCommandLine);

// Splits the command-line text into the mode text, the hardware-ID prefix (twice) and the
// device sub-ID. A text of more than 259 characters, or a non-empty one without a blank, is
// refused: the mode text comes back empty and nothing else is written.
void SplitCommandLine(const char* text, char (&mode)[3], char (&adapter)[260], char (&savedDeviceId)[260],
                      char (&deviceSubId)[9]);

// True when the mode text is exactly `wanted` ("/b" or "/r"), its terminator included.
bool ModeIs(const char (&mode)[3], const char* wanted);
