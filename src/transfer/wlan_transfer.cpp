// Windows Vista and 7 keep their wireless profiles where only netsh reaches them, so netsh does
// the work: a backup has it export the connection's profiles into "ProfileBackup" beside the
// tool, a restore hands it every "*.xml" entry of that folder, one "add profile" at a time.
#include "transfer/wlan_transfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/texts.h"
#include "process/redirection.h"
#include "process/run_hidden.h"
#include "process/run_status.h"
#include "process/trace.h"

namespace {

// netsh reads each quoted value up to the next quote.
const char EXPORT_FORMAT[] = "netsh wlan export profile folder=\"%s\" interface=\"%s\"";
const char ADD_FORMAT[] = "netsh wlan add profile filename=\"%s%s\" interface=\"%s\"";
// The installer removes the adapter as soon as the backup has ended, and an export still starting
// or reading then finds no interface and saves nothing. An export takes a second or two; a minute
// leaves room for a slow machine and still ends a backup whose netsh hangs.
const DWORD EXPORT_WAIT_MS = 60000;

bool HoldsQuote(const char* text) { return std::strchr(text, '"') != nullptr; }

// One trace line for a command the tool will not start, so the refusal shows in the viewer.
// `name` says which file it concerned; when the line would be too long to arrive whole it is
// left out rather than the line being cut.
void TraceRefusal(const char* what, const char* name, const char* why) {
    NoteWorkLeftUndone();
    char line[TRACE_TEXT_BYTES];
    int n = -1;
    if (name != nullptr) n = std::snprintf(line, sizeof line, "[Refused]%s for %s: %s", what, name, why);
    if (n < 0 || n >= TRACE_PAYLOAD_BYTES) n = std::snprintf(line, sizeof line, "[Refused]%s: %s", what, why);
    if (n < 0 || n >= TRACE_PAYLOAD_BYTES) return;
    TraceMessage(line);
}

// A folder that could not be listed at all: none of its profiles is added.
void TraceListingFailed(DWORD error) {
    NoteWorkLeftUndone();
    TraceLine("[Incomplete]the profile folder could not be listed: error %lu; nothing added",
              static_cast<unsigned long>(error));
}

// Every profile found is still added, but the restore must not look complete when it is not.
void TraceListingCut(DWORD error, int found) {
    NoteWorkLeftUndone();
    TraceLine("[Incomplete]profile listing ended early: error %lu; adding the %d profiles found",
              static_cast<unsigned long>(error), found);
}

void TraceTooLong(const char* what, const char* name, const char* text, int length, int limit) {
    char why[128];
    // The texts are this file's own short words and two numbers: always fits.
    (void)std::snprintf(why, sizeof why, "the %s would be %d characters, more than %d", text, length, limit);
    TraceRefusal(what, name, why);
}

// The names the search yielded, back to back with their terminators. The first 64 names fit the
// fixed store whatever their length (a found name has at most MAX_PATH bytes with its
// terminator), so an ordinary restore takes nothing from the heap. However many more there are,
// every one is still handed to netsh: past 64 the list moves to the heap and grows there, as a
// fixed table would silently drop profiles.
enum { FIXED_NAME_BYTES = 64 * MAX_PATH };

struct NameList {
    char fixed[FIXED_NAME_BYTES] = {};  // cleared once per restore: a 16 KiB memset beside seconds of pauses
    char* bytes = fixed;
    size_t used = 0;
    size_t capacity = FIXED_NAME_BYTES;

    NameList() = default;
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    ~NameList() {
        if (bytes != fixed) std::free(bytes);
    }
};

bool AppendName(NameList& list, const char* name) {
    size_t length = std::strlen(name) + 1;
    if (list.capacity - list.used < length) {
        size_t capacity = list.capacity * 2;
        while (capacity - list.used < length) capacity *= 2;
        bool onHeap = list.bytes != list.fixed;
        char* grown = static_cast<char*>(onHeap ? std::realloc(list.bytes, capacity) : std::malloc(capacity));
        if (grown == nullptr) return false;
        if (!onHeap) std::memcpy(grown, list.fixed, list.used);
        list.bytes = grown;
        list.capacity = capacity;
    }
    std::memcpy(list.bytes + list.used, name, length);
    list.used += length;
    return true;
}

bool ExportProfiles(const char* connectionName, const char* exePath, size_t dirLength, bool redirectionOff) {
    const char* what = "netsh wlan export profile";
    char folder[TEXT_BYTES] = {};
    int n = std::snprintf(folder, sizeof folder, "%.*s\\ProfileBackup", static_cast<int>(dirLength), exePath);
    if (n < 0 || n >= TEXT_BYTES) {
        TraceTooLong(what, nullptr, "folder path", n, TEXT_BYTES - 1);
        return false;
    }
    if (HoldsQuote(connectionName)) {
        TraceRefusal(what, nullptr, "the connection name holds a double quote");
        return false;
    }
    char cmdLine[COMMAND_BYTES] = {};
    n = std::snprintf(cmdLine, sizeof cmdLine, EXPORT_FORMAT, folder, connectionName);
    if (n < 0 || n >= COMMAND_BYTES) {
        TraceTooLong(what, nullptr, "command line", n, COMMAND_BYTES - 1);
        return false;
    }

    // Installers and zip tools often drop empty folders; netsh would then have nowhere to write,
    // and the uninstall that follows would take the profiles with it. An existing folder is left
    // as it is (the tool never empties it).
    if (CreateDirectoryA(folder, nullptr)) {
        TraceLine("[Created]the profile folder %s, which was missing", folder);
    } else {
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            TraceLine("[Not saved]the profile folder %s was missing and could not be made: error %lu", folder,
                      static_cast<unsigned long>(error));
            return false;
        }
    }

    // Only the creation of the process needs the 64-bit system folder.
    ScopedRedirectionOff redirection(redirectionOff);
    // An export that could not start or had not ended when the wait did may have saved nothing.
    if (RunHiddenAndWait(cmdLine, EXPORT_WAIT_MS))
        NoteProfileHandled();
    else
        NoteWorkLeftUndone();
    return true;
}

// Builds and starts the add command for one file; false when it was refused.
bool AddProfile(const char* folderPrefix, const char* fileName, const char* connectionName) {
    const char* what = "netsh wlan add profile";
    if (HoldsQuote(fileName)) {
        TraceRefusal(what, fileName, "the file name holds a double quote");
        return false;
    }
    if (HoldsQuote(connectionName)) {
        TraceRefusal(what, fileName, "the connection name holds a double quote");
        return false;
    }
    char cmdLine[COMMAND_BYTES] = {};
    int n = std::snprintf(cmdLine, sizeof cmdLine, ADD_FORMAT, folderPrefix, fileName, connectionName);
    if (n < 0 || n >= COMMAND_BYTES) {
        TraceTooLong(what, fileName, "command line", n, COMMAND_BYTES - 1);
        return false;
    }
    // Nobody waits for an add; a start that failed is the one failure known here.
    if (RunHidden(cmdLine))
        NoteProfileHandled();
    else
        NoteWorkLeftUndone();
    return true;
}

bool AddProfiles(const char* connectionName, const char* exePath, size_t dirLength, bool redirectionOff,
                 DWORD pauseMs) {
    // The pattern is the folder prefix and "*.xml": when it fits, so does the prefix.
    char folderPrefix[TEXT_BYTES] = {};
    char pattern[TEXT_BYTES] = {};
    int n =
        std::snprintf(pattern, sizeof pattern, "%.*sProfileBackup\\*.xml", static_cast<int>(dirLength + 1), exePath);
    if (n < 0 || n >= TEXT_BYTES) {
        TraceTooLong("profile search", nullptr, "search pattern", n, TEXT_BYTES - 1);
        return false;
    }
    (void)std::snprintf(folderPrefix, sizeof folderPrefix, "%.*sProfileBackup\\", static_cast<int>(dirLength + 1),
                        exePath);

    // The search, every add command and every pause run with redirection off, so that netsh and
    // the folder are the 64-bit system's.
    ScopedRedirectionOff redirection(redirectionOff);

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        // No folder, or no profile in it, is a restore with nothing to do; any other answer is a
        // folder that could not be read, and its profiles are not added.
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES)
            TraceLine("[No profiles]no *.xml file in %.*s; nothing to add",
                      static_cast<int>(std::strlen(folderPrefix) - 1), folderPrefix);
        else
            TraceListingFailed(error);
        return false;
    }
    // Directories named like "x.xml" are taken as well: what the entries are is netsh's affair.
    NameList names;
    int listed = 0;
    DWORD listingError = 0;
    do {
        if (!AppendName(names, found.cFileName)) {
            listingError = ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
        ++listed;
    } while (FindNextFileA(search, &found));
    // Only "no more files" ends a listing whole; any other failure leaves entries unseen.
    if (listingError == 0) {
        DWORD error = GetLastError();
        if (error != ERROR_NO_MORE_FILES) listingError = error;
    }
    FindClose(search);
    if (listingError != 0) TraceListingCut(listingError, listed);

    // The last one found goes first. A refused command has no netsh to wait for.
    int started = 0;
    size_t end = names.used;
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && names.bytes[start - 1] != '\0') --start;
        if (AddProfile(folderPrefix, names.bytes + start, connectionName)) {
            ++started;
            Sleep(pauseMs);
        }
        end = start;
    }
    return started > 0;
}

}  // namespace

bool TransferWlanProfiles(WlanDirection direction, const char* connectionName, bool redirectionOff, DWORD addPauseMs) {
    // The profile folder lies beside the executable. A path cut to the buffer, or none at all,
    // would point netsh at some other folder.
    char exePath[TEXT_BYTES] = {};
    DWORD length = GetModuleFileNameA(nullptr, exePath, TEXT_BYTES);
    const char* lastBackslash = length != 0 && length < TEXT_BYTES ? std::strrchr(exePath, '\\') : nullptr;
    if (lastBackslash == nullptr) {
        TraceRefusal("netsh profile transfer", nullptr, "the executable's path could not be read whole");
        return false;
    }
    size_t dirLength = static_cast<size_t>(lastBackslash - exePath);
    // Windows allows no double quote in a path; one here would end the quoted folder or file
    // value early and hand netsh a different command.
    if (std::memchr(exePath, '"', dirLength) != nullptr) {
        TraceRefusal("netsh profile transfer", nullptr, "the executable's folder path holds a double quote");
        return false;
    }

    return direction == WlanDirection::Export
               ? ExportProfiles(connectionName, exePath, dirLength, redirectionOff)
               : AddProfiles(connectionName, exePath, dirLength, redirectionOff, addPauseMs);
}
