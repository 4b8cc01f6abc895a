// The folder the running program lies in: where devcon is looked for first, where the profile
// folder and the log are. Wide text: the tool is often unpacked under a user's profile whose name
// the ANSI code page cannot spell.
#pragma once
#include <cstddef>

#include "platform/texts.h"

// Reads the program's own path into `path` and returns the length of its folder with the last
// backslash (path[0, n) is "C:\...\"), or 0 when the path could not be read whole or holds no
// backslash: a path cut to the buffer would point at some other folder. GetLastError() is
// GetModuleFileNameW's.
inline size_t ReadToolFolder(wchar_t (&path)[TEXT_CHARS]) {
    DWORD length = GetModuleFileNameW(nullptr, path, TEXT_CHARS);
    if (length == 0 || length >= TEXT_CHARS) return 0;
    size_t folder = length;
    while (folder > 0 && path[folder - 1] != L'\\') --folder;
    return folder;
}
