// Finds the file behind "devcon" or "netsh" without the platform's own search, which would look
// in the current folder before the system's. Every folder is wide text: the tool's own folder is
// often under a user's profile, whose name the ANSI code page may not spell.
#include "process/program_path.h"

#include "platform/ascii_case.h"
#include "platform/texts.h"
#include "platform/tool_folder.h"
#include "platform/wide_text.h"

namespace {

// The system's own limit, not one of the tool's texts: an environment variable holds at most 32767
// characters.
enum { PATH_VARIABLE_CHARS = 32768 };

bool IsFile(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One candidate: `folder` (of `length` characters) and the file name. The first candidate is
// kept as the answer for a program found nowhere. True when the search is over.
bool TryFolder(const wchar_t* folder, size_t length, const wchar_t* fileName, ProgramPath& path, bool* named) {
    while (length > 0 && (folder[length - 1] == L'\\' || folder[length - 1] == L'/')) --length;
    if (length == 0) return false;
    wchar_t candidate[TEXT_CHARS];
    WideLine line(candidate, TEXT_CHARS);
    line.Add(folder, length).AddAscii("\\").Add(fileName);
    if (!line.Fits()) return false;  // a folder too long to hold it
    if (!*named) {
        WideLine(path.text, TEXT_CHARS).Add(candidate);
        *named = true;
    }
    if (!IsFile(candidate)) return false;
    WideLine(path.text, TEXT_CHARS).Add(candidate);
    return true;
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// A folder path that does not depend on the current folder or drive: "X:\..." or "\\server\...".
bool IsAbsolute(const wchar_t* entry, size_t length) {
    if (length >= 3 && IsAsciiLetter(entry[0]) && entry[1] == L':' && (entry[2] == L'\\' || entry[2] == L'/'))
        return true;
    return length >= 3 && entry[0] == L'\\' && entry[1] == L'\\' && entry[2] != L'\\';
}

bool TryPathEntries(const wchar_t* fileName, ProgramPath& path, bool* named) {
    // On the stack, not static: a static buffer of this size is 64 KiB of initialised data in the
    // release image (MinGW places a zero-filled static of a section of its own among the data). A
    // handler's stack has room for it; this runs only when devcon is in none of the folders before.
    wchar_t value[PATH_VARIABLE_CHARS];
    DWORD length = GetEnvironmentVariableW(L"PATH", value, PATH_VARIABLE_CHARS);
    if (length == 0 || length >= PATH_VARIABLE_CHARS) return false;
    const wchar_t* entry = value;
    for (;;) {
        size_t entryLength = 0;
        while (entry[entryLength] != L'\0' && entry[entryLength] != L';') ++entryLength;
        bool last = entry[entryLength] == L'\0';
        const wchar_t* folder = entry;
        size_t folderLength = entryLength;
        // An entry may be quoted, as folders with blanks often are; the quotes are not part of it.
        if (folderLength >= 2 && folder[0] == L'"' && folder[folderLength - 1] == L'"') {
            ++folder;
            folderLength -= 2;
        }
        if (IsAbsolute(folder, folderLength) && TryFolder(folder, folderLength, fileName, path, named)) return true;
        if (last) return false;
        entry += entryLength + 1;
    }
}

// Program names compare as Windows compares file names: ASCII letters in either case.
bool IsNetsh(const wchar_t* name, size_t length) {
    const char word[] = "netsh";
    return length == sizeof word - 1 && MatchesPrefix(name, word);
}

}  // namespace

DWORD FindProgramFile(const wchar_t* cmdLine, ProgramPath& path) {
    path.text[0] = L'\0';
    // The program's name: the first word, which must be a bare name; a path in it would be
    // taken from wherever it points.
    size_t nameLength = 0;
    bool hasDot = false;
    while (cmdLine[nameLength] != L'\0' && cmdLine[nameLength] != L' ' && cmdLine[nameLength] != L'\t') {
        wchar_t c = cmdLine[nameLength];
        if (c == L'\\' || c == L'/' || c == L':' || c == L'"') return ERROR_FILE_NOT_FOUND;
        hasDot = hasDot || c == L'.';
        ++nameLength;
    }
    if (nameLength == 0) return ERROR_FILE_NOT_FOUND;
    wchar_t fileName[PROGRAM_NAME_CHARS];
    WideLine name(fileName, PROGRAM_NAME_CHARS);
    name.Add(cmdLine, nameLength).AddAscii(hasDot ? "" : ".exe");
    if (!name.Fits()) return ERROR_FILE_NOT_FOUND;

    bool named = false;
    wchar_t folder[TEXT_CHARS] = {};
    bool systemOnly = IsNetsh(cmdLine, nameLength);
    if (!systemOnly) {
        size_t toolFolder = ReadToolFolder(folder);
        if (toolFolder > 0 && TryFolder(folder, toolFolder - 1, fileName, path, &named)) return 0;
    }
    UINT length = GetSystemDirectoryW(folder, TEXT_CHARS);
    // Kept for netsh, whose only place this is: its start then fails with the reason.
    DWORD systemError = length == 0 ? GetLastError() : 0;
    if (length != 0 && length < TEXT_CHARS && TryFolder(folder, length, fileName, path, &named)) return 0;
    if (systemOnly) return named ? 0 : systemError != 0 ? systemError : ERROR_FILE_NOT_FOUND;
    length = GetWindowsDirectoryW(folder, TEXT_CHARS);
    if (length != 0 && length < TEXT_CHARS && TryFolder(folder, length, fileName, path, &named)) return 0;
    if (TryPathEntries(fileName, path, &named)) return 0;
    return named ? 0 : ERROR_FILE_NOT_FOUND;
}
