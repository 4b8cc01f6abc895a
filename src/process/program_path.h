// Where the programs the tool starts are taken from. The tool runs with administrator rights
// inside installers, often started from a download folder that anyone can write to, so a program
// is never looked for in the current folder, nor in a relative PATH entry.
#pragma once

#include "platform/texts.h"

// The full path of the program that a command line names by its first word ("netsh", "devcon").
// netsh is the system's own: only the system folder (with the file-system redirection off under
// WOW64 that is the 64-bit one). Any other program: the tool's own folder, then the system
// folder, the Windows folder and the absolute folders of PATH, the first that holds it.
// When none holds it, `path` is the first place it was looked for, so that starting it fails
// with the platform's own error. Gives 0, or, when not even that place could be named, the error
// a failed start reports: the platform's own when the system folder could not be read, else
// ERROR_FILE_NOT_FOUND.
DWORD FindProgramFile(const wchar_t* cmdLine, ProgramPath& path);
