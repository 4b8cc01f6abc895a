// Finds the file behind "devcon" or "netsh" without the platform's own search, which would look
// in the current folder before the system's.
#include "process/program_path.h"

#include <cstdio>
#include <cstring>

#include "discovery/adapter_lookup.h"

namespace {

enum { NAME_BYTES = 64, PATH_VARIABLE_BYTES = 32768 };  // an environment variable holds at most 32767

bool IsFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One candidate: `folder` (of `length` characters) and the file name. The first candidate is
// kept as the answer for a program found nowhere. True when the search is over.
bool TryFolder(const char* folder, size_t length, const char* fileName, char (&path)[MAX_PATH], bool* named) {
    while (length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/')) --length;
    if (length == 0) return false;
    char candidate[MAX_PATH];
    int n = std::snprintf(candidate, sizeof candidate, "%.*s\\%s", static_cast<int>(length), folder, fileName);
    if (n < 0 || n >= static_cast<int>(sizeof candidate)) return false;  // a folder too long to hold it
    if (!*named) {
        std::memcpy(path, candidate, static_cast<size_t>(n) + 1);
        *named = true;
    }
    if (!IsFile(candidate)) return false;
    std::memcpy(path, candidate, static_cast<size_t>(n) + 1);
    return true;
}

// A folder path that does not depend on the current folder or drive: "X:\..." or "\\server\...".
bool IsAbsolute(const char* entry, size_t length) {
    if (length >= 3 && ((entry[0] | 0x20) >= 'a' && (entry[0] | 0x20) <= 'z') && entry[1] == ':' &&
        (entry[2] == '\\' || entry[2] == '/'))
        return true;
    return length >= 3 && entry[0] == '\\' && entry[1] == '\\' && entry[2] != '\\';
}

bool TryPathEntries(const char* fileName, char (&path)[MAX_PATH], bool* named) {
    // On the stack, not static: a static buffer of this size is 32 KiB of initialised data in the
    // release image (MinGW places a zero-filled static of a section of its own among the data). A
    // handler's stack has room for it; this runs only when devcon is in none of the folders before.
    char value[PATH_VARIABLE_BYTES];
    DWORD length = GetEnvironmentVariableA("PATH", value, sizeof value);
    if (length == 0 || length >= sizeof value) return false;
    const char* entry = value;
    for (;;) {
        const char* end = std::strchr(entry, ';');
        size_t entryLength = end != nullptr ? static_cast<size_t>(end - entry) : std::strlen(entry);
        const char* folder = entry;
        // An entry may be quoted, as folders with blanks often are; the quotes are not part of it.
        if (entryLength >= 2 && folder[0] == '"' && folder[entryLength - 1] == '"') {
            ++folder;
            entryLength -= 2;
        }
        if (IsAbsolute(folder, entryLength) && TryFolder(folder, entryLength, fileName, path, named)) return true;
        if (end == nullptr) return false;
        entry = end + 1;
    }
}

}  // namespace

DWORD FindProgramFile(const char* cmdLine, char (&path)[MAX_PATH]) {
    path[0] = '\0';
    // The program's name: the first word, which must be a bare name; a path in it would be
    // taken from wherever it points.
    size_t nameLength = 0;
    while (cmdLine[nameLength] != '\0' && cmdLine[nameLength] != ' ' && cmdLine[nameLength] != '\t') {
        if (std::strchr("\\/:\"", cmdLine[nameLength]) != nullptr) return ERROR_FILE_NOT_FOUND;
        ++nameLength;
    }
    if (nameLength == 0) return ERROR_FILE_NOT_FOUND;
    char fileName[NAME_BYTES];
    const char* extension = std::memchr(cmdLine, '.', nameLength) != nullptr ? "" : ".exe";
    int n = std::snprintf(fileName, sizeof fileName, "%.*s%s", static_cast<int>(nameLength), cmdLine, extension);
    if (n < 0 || n >= static_cast<int>(sizeof fileName)) return ERROR_FILE_NOT_FOUND;

    bool named = false;
    char folder[MAX_PATH] = {};
    // Program names compare as Windows compares file names: ASCII letters in either case.
    bool systemOnly = nameLength == 5 && MatchesPrefix(cmdLine, "netsh");
    if (!systemOnly) {
        DWORD length = GetModuleFileNameA(nullptr, folder, sizeof folder);
        if (length != 0 && length < sizeof folder) {
            const char* slash = std::strrchr(folder, '\\');
            if (slash != nullptr && TryFolder(folder, static_cast<size_t>(slash - folder), fileName, path, &named))
                return 0;
        }
    }
    UINT length = GetSystemDirectoryA(folder, sizeof folder);
    // Kept for netsh, whose only place this is: its start then fails with the reason.
    DWORD systemError = length == 0 ? GetLastError() : 0;
    if (length != 0 && length < sizeof folder && TryFolder(folder, length, fileName, path, &named)) return 0;
    if (systemOnly) return named ? 0 : systemError != 0 ? systemError : ERROR_FILE_NOT_FOUND;
    length = GetWindowsDirectoryA(folder, sizeof folder);
    if (length != 0 && length < sizeof folder && TryFolder(folder, length, fileName, path, &named)) return 0;
    if (TryPathEntries(fileName, path, &named)) return 0;
    return named ? 0 : ERROR_FILE_NOT_FOUND;
}
