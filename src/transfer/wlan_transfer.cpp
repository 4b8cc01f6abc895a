// Windows Vista and 7 keep their wireless profiles where only netsh reaches them, so netsh does
// the work: a backup has it export the connection's profiles into "ProfileBackup" beside the
// tool, a restore hands it every "*.xml" entry of that folder, one "add profile" at a time.
#include "transfer/wlan_transfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cmdline.h"
#include "app/corvane_dlg.h"
#include "discovery/os_version.h"
#include "platform/handles.h"
#include "process/run_hidden.h"
#include "process/trace.h"

// Looked up afresh whenever redirection is turned off, never cleared. They must not be imported:
// Windows XP's kernel32 has neither, and the tool would not even load there.
PFN_WOW64_DISABLE g_pfnWow64Disable = nullptr;
PFN_WOW64_REVERT g_pfnWow64Revert = nullptr;

namespace {

enum { PATH_BYTES = MAX_PATH, COMMAND_BYTES = 600 };

// The pieces of the two command lines. netsh reads each quoted value up to the next quote.
const char EXPORT_PREFIX[] = "netsh wlan export profile folder=\"";
const char ADD_PREFIX[] = "netsh wlan add profile filename=\"";
const char INTERFACE_PIECE[] = "\" interface=\"";
static_assert(sizeof(EXPORT_PREFIX) - 1 == 34, "export prefix");
static_assert(sizeof(ADD_PREFIX) - 1 == 33, "add prefix");
static_assert(sizeof(INTERFACE_PIECE) - 1 == 13, "interface piece");

// netsh needs three seconds to take a profile before the next one is handed over.
const DWORD ADD_PAUSE_MS = 3000;

bool HoldsQuote(const char* text) { return std::strchr(text, '"') != nullptr; }

// One trace line for a command the tool will not start, so the refusal shows in the viewer.
// `name` says which file it concerned; when the line would be too long to arrive whole it is
// left out rather than the line being cut.
void TraceRefusal(const char* what, const char* name, const char* why) {
    char line[TRACE_TEXT_BYTES];
    int n = -1;
    if (name != nullptr) n = std::snprintf(line, sizeof line, "[Refused]%s for %s: %s", what, name, why);
    if (n < 0 || n >= TRACE_PAYLOAD_BYTES) n = std::snprintf(line, sizeof line, "[Refused]%s: %s", what, why);
    if (n < 0 || n >= TRACE_PAYLOAD_BYTES) return;
    TraceMessage(line);
}

void TraceTooLong(const char* what, const char* name, const char* text, long length, int limit) {
    char why[128];
    // The texts are this file's own short words and two numbers: always fits.
    (void)std::snprintf(why, sizeof why, "the %s would be %ld characters, more than %d", text, length, limit);
    TraceRefusal(what, name, why);
}

// A 32-bit process on 64-bit Windows sees SysWOW64 in place of System32, and the 64-bit netsh
// is the one that knows the WLAN service. Both functions are looked up on every call. When
// either is missing the redirection is left as it is and the work goes on; the result says
// whether it was turned off, so that only what was turned off is turned back on.
bool TurnRedirectionOff(PVOID* saved) {
    *saved = nullptr;
    // Never released: kernel32 stays mapped for the process's whole life, and the functions
    // looked up here are called again when redirection is turned back on.
    HMODULE kernel32 = LoadLibraryA("kernel32.dll");
    if (kernel32 == nullptr) return false;
    g_pfnWow64Disable = ProcAs<PFN_WOW64_DISABLE>(GetProcAddress(kernel32, "Wow64DisableWow64FsRedirection"));
    g_pfnWow64Revert = ProcAs<PFN_WOW64_REVERT>(GetProcAddress(kernel32, "Wow64RevertWow64FsRedirection"));
    // cppcheck-suppress resourceLeak ; kernel32 is kept on purpose, see above
    if (g_pfnWow64Disable == nullptr || g_pfnWow64Revert == nullptr) return false;
    if (!g_pfnWow64Disable(saved)) {
        // Nothing was turned off, so nothing may be turned back on; the viewer learns that the
        // 32-bit netsh, which does not know the WLAN service, is the one that runs.
        char line[TRACE_TEXT_BYTES];
        FormatTrace(line, "[Redirection]could not turn file-system redirection off (error %lu); the 32-bit netsh runs",
                    static_cast<unsigned long>(GetLastError()));
        TraceMessage(line);
        // cppcheck-suppress resourceLeak ; as above
        return false;
    }
    // cppcheck-suppress resourceLeak ; as above
    return true;
}

void TurnRedirectionOn(bool wasTurnedOff, PVOID saved) {
    if (wasTurnedOff) g_pfnWow64Revert(saved);
}

bool UnderWow64(const CCorvaneDlg* dlg) {
    return dlg->m_nOsCode == OS_VISTA_WOW64 || dlg->m_nOsCode == OS_WIN7_WOW64;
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

bool ExportProfiles(const char* connectionName, const char* exePath, size_t dirLength, const CCorvaneDlg* dlg) {
    const char* what = "netsh wlan export profile";
    size_t folderLength = dirLength + 14;  // "\ProfileBackup"
    if (folderLength >= PATH_BYTES) {
        TraceTooLong(what, nullptr, "folder path", static_cast<long>(folderLength), PATH_BYTES - 1);
        return false;
    }
    char folder[PATH_BYTES] = {};
    // Fits: its length was checked above.
    (void)std::snprintf(folder, sizeof folder, "%.*s\\ProfileBackup", static_cast<int>(dirLength), exePath);
    if (HoldsQuote(connectionName)) {
        TraceRefusal(what, nullptr, "the connection name holds a double quote");
        return false;
    }
    char cmdLine[COMMAND_BYTES] = {};
    int n = std::snprintf(cmdLine, sizeof cmdLine, "%s%s%s%s\"", EXPORT_PREFIX, folder, INTERFACE_PIECE, connectionName);
    if (n < 0 || n >= COMMAND_BYTES) {
        TraceTooLong(what, nullptr, "command line", n, COMMAND_BYTES - 1);
        return false;
    }

    // Only the creation of the process needs the 64-bit system folder.
    PVOID saved = nullptr;
    bool redirected = UnderWow64(dlg) && TurnRedirectionOff(&saved);
    RunHidden(cmdLine);
    TurnRedirectionOn(redirected, saved);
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
    int n = std::snprintf(cmdLine, sizeof cmdLine, "%s%s%s%s%s\"", ADD_PREFIX, folderPrefix, fileName, INTERFACE_PIECE,
                          connectionName);
    if (n < 0 || n >= COMMAND_BYTES) {
        TraceTooLong(what, fileName, "command line", n, COMMAND_BYTES - 1);
        return false;
    }
    RunHidden(cmdLine);
    return true;
}

bool RestoreProfiles(const char* connectionName, const char* exePath, size_t dirLength, const CCorvaneDlg* dlg) {
    size_t prefixLength = dirLength + 1 + 14;  // the backslash, "ProfileBackup\"
    size_t patternLength = prefixLength + 5;     // "*.xml"
    if (patternLength >= PATH_BYTES) {
        TraceTooLong("profile search", nullptr, "search pattern", static_cast<long>(patternLength), PATH_BYTES - 1);
        return false;
    }
    char folderPrefix[PATH_BYTES] = {};
    char pattern[PATH_BYTES] = {};
    // Both fit: the longer one's length was checked above.
    (void)std::snprintf(folderPrefix, sizeof folderPrefix, "%.*sProfileBackup\\", static_cast<int>(dirLength + 1),
                        exePath);
    (void)std::snprintf(pattern, sizeof pattern, "%s*.xml", folderPrefix);

    // The search, every add command and every pause run with redirection off, so that netsh and
    // the folder are the 64-bit system's.
    PVOID saved = nullptr;
    bool redirected = UnderWow64(dlg) && TurnRedirectionOff(&saved);

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        TurnRedirectionOn(redirected, saved);
        return false;
    }
    // Directories named like "x.xml" are taken as well: what the entries are is netsh's affair.
    NameList names;
    const char* incomplete = nullptr;
    do {
        if (!AppendName(names, found.cFileName)) {
            incomplete = "no memory for the list of profile files";
            break;
        }
    } while (FindNextFileA(search, &found));
    // Only "no more files" ends a listing; any other failure leaves entries unseen.
    if (!incomplete && GetLastError() != ERROR_NO_MORE_FILES) incomplete = "the profile folder could not be listed to its end";
    FindClose(search);
    if (incomplete) {
        // Restoring some of the profiles and dropping the others unseen would be worse than none.
        TraceRefusal("profile restore", nullptr, incomplete);
        TurnRedirectionOn(redirected, saved);
        return false;
    }

    // The last one found goes first. A refused command has no netsh to wait for.
    int started = 0;
    size_t end = names.used;
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && names.bytes[start - 1] != '\0') --start;
        if (AddProfile(folderPrefix, names.bytes + start, connectionName)) {
            ++started;
            Sleep(ADD_PAUSE_MS);
        }
        end = start;
    }
    TurnRedirectionOn(redirected, saved);
    return started > 0;
}

}  // namespace

bool TransferWlanProfiles(const char* connectionName, const char* mode, CCorvaneDlg* dlg) {
    // The whole mode text, terminator included: "/rx" or "/R" is no restore.
    bool backup = ModeIs(mode, "/b");
    bool restore = !backup && ModeIs(mode, "/r");
    if (!backup && !restore) return true;

    // The profile folder lies beside the executable. A path cut to the buffer, or none at all,
    // would point netsh at some other folder.
    char exePath[PATH_BYTES] = {};
    DWORD length = GetModuleFileNameA(nullptr, exePath, PATH_BYTES);
    const char* lastBackslash = length != 0 && length < PATH_BYTES ? std::strrchr(exePath, '\\') : nullptr;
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

    return backup ? ExportProfiles(connectionName, exePath, dirLength, dlg)
                  : RestoreProfiles(connectionName, exePath, dirLength, dlg);
}
