// Windows Vista and 7 keep their wireless profiles where only netsh reaches them, so netsh does
// the work: a backup has it export the connection's profiles into "ProfileBackup" beside the
// tool, a restore hands it every "*.xml" entry of that folder, one "add profile" at a time.
//
// Every folder, file name, connection name and command line here is wide text. The tool is often
// unpacked under a user's profile whose name the ANSI code page cannot spell, and profiles are
// named after networks ("Café ☕", "東京"); through the ANSI calls each such name would arrive
// bent, and netsh would be told of a folder, a file or an interface that does not exist.
#include "transfer/wlan_transfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/private_access.h"
#include "platform/texts.h"
#include "platform/tool_folder.h"
#include "platform/wide_text.h"
#include "process/redirection.h"
#include "process/run_hidden.h"
#include "report/run_status.h"
#include "report/trace.h"
#include "report/trace_tags.h"

namespace {

// The folder beside the tool that holds the exports.
const char PROFILE_FOLDER[] = "ProfileBackup";

// The installer removes the adapter as soon as the backup has ended, and an export still starting
// or reading then finds no interface and saves nothing. An export takes a second or two; a minute
// leaves room for a slow machine and still ends a backup whose netsh hangs.
const DWORD EXPORT_WAIT_MS = 60000;
// An add takes netsh well under the pause between two adds; one still running then is waited for
// once the last has started, all of them together for at most this long.
const DWORD ADDS_WAIT_MS = 30000;
// Adds still running when the next one is due. More than this at once (a netsh that hangs on every
// profile) and the oldest is waited for before the next starts.
enum { MAX_RUNNING_ADDS = 16 };

// netsh reads each quoted value up to the next quote.
bool HoldsQuote(const wchar_t* text) { return WideHolds(text, L'"'); }

// One trace line for a command the tool will not start, so the refusal shows in the viewer.
// `name` says which file it concerned; when the line would be too long to arrive whole it is
// left out rather than the line being cut.
void TraceRefusal(const char* what, const wchar_t* name, const char* why) {
    char head[TRACE_TEXT_BYTES];
    char tail[TRACE_TEXT_BYTES];
    int h = std::snprintf(head, sizeof head, TAG_REFUSED "%s for ", what);
    int t = std::snprintf(tail, sizeof tail, ": %s", why);
    if (name != nullptr && h > 0 && t > 0 && static_cast<size_t>(h + t) + WideLength(name) < TRACE_PAYLOAD_BYTES) {
        TraceWithName(head, name, tail);
        return;
    }
    TraceLine(TAG_REFUSED "%s: %s", what, why);
}

// A folder that could not be listed at all: none of its profiles is added.
void TraceListingFailed(DWORD error) {
    TraceLine(TAG_INCOMPLETE "the profile folder could not be listed: error %lu; nothing added",
              static_cast<unsigned long>(error));
}

// Every profile found is still added, but the restore must not look complete when it is not.
void TraceListingCut(DWORD error, int found) {
    TraceLine(TAG_INCOMPLETE "profile listing ended early: error %lu; adding the %d profiles found",
              static_cast<unsigned long>(error), found);
}

void TraceTooLong(const char* what, const wchar_t* name, const char* text, size_t length, int limit) {
    char why[128];
    // The texts are this file's own short words and two numbers: always fits.
    (void)std::snprintf(why, sizeof why, "the %s would be %lu characters, more than %d", text,
                        static_cast<unsigned long>(length), limit);
    TraceRefusal(what, name, why);
}

// The names the search yielded, back to back with their terminators. The first 64 names fit the
// fixed store whatever their length (a found name has at most MAX_PATH characters with its
// terminator), so an ordinary restore takes nothing from the heap. However many more there are,
// every one is still handed to netsh: past 64 the list moves to the heap and grows there, as a
// fixed table would silently drop profiles.
enum { FIXED_NAME_CHARS = 64 * MAX_PATH };

struct NameList {
    wchar_t fixed[FIXED_NAME_CHARS] = {};  // cleared once per restore: a memset beside seconds of pauses
    wchar_t* chars = fixed;
    size_t used = 0;
    size_t capacity = FIXED_NAME_CHARS;

    NameList() = default;
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    ~NameList() {
        if (chars != fixed) std::free(chars);
    }
};

bool AppendName(NameList& list, const wchar_t* name) {
    size_t length = WideLength(name) + 1;
    if (list.capacity - list.used < length) {
        size_t capacity = list.capacity * 2;
        while (capacity - list.used < length) capacity *= 2;
        bool onHeap = list.chars != list.fixed;
        void* grown =
            onHeap ? std::realloc(list.chars, capacity * sizeof(wchar_t)) : std::malloc(capacity * sizeof(wchar_t));
        if (grown == nullptr) return false;
        if (!onHeap) std::memcpy(grown, list.fixed, list.used * sizeof(wchar_t));
        list.chars = static_cast<wchar_t*>(grown);
        list.capacity = capacity;
    }
    std::memcpy(list.chars + list.used, name, length * sizeof(wchar_t));
    list.used += length;
    return true;
}

// netsh's one shape of command here: <head>="<folder><file>" interface="<connection>". False, with
// the refusal traced, when it would be longer than a command line may be; `name` is the file the
// refusal concerns, if any.
bool BuildNetshCommand(wchar_t (&cmdLine)[COMMAND_CHARS], const char* what, const char* head, const wchar_t* folder,
                       const wchar_t* file, const wchar_t* connectionName, const wchar_t* name) {
    WideLine command(cmdLine, COMMAND_CHARS);
    command.AddAscii(head)
        .AddAscii("=\"")
        .Add(folder)
        .Add(file)
        .AddAscii("\" interface=\"")
        .Add(connectionName)
        .AddAscii("\"");
    if (command.Fits()) return true;
    TraceTooLong(what, name, "command line", command.Length(), COMMAND_CHARS - 1);
    return false;
}

// Where an export is written before it counts: only an export that ended well takes the place of
// the connection's earlier files at the folder's top, the one place a restore adds from. Files of
// earlier exports are kept in a numbered folder of their own under "Earlier", never deleted and
// never added again; folders are never listed by a restore.
const char STAGING_NAME[] = "Exporting";
const char KEPT_NAME[] = "Earlier";
enum { MAX_KEPT_FOLDERS = 9999 };

// Whether a file name begins with "<connection>-", the letters A to Z in either case: netsh names
// each exported file "<connection>-<profile>.xml".
bool NamedForConnection(const wchar_t* name, const wchar_t* connectionName) {
    return MatchesPrefix(name, connectionName) && name[WideLength(connectionName)] == L'-';
}

// Lists the files of `folder` that match `mask` (and, given `connectionName`, are named for that
// connection) into `names`; ERROR_SUCCESS when the listing was read whole (no match is a whole
// listing too).
DWORD ListEntries(const wchar_t* folder, const wchar_t* mask, NameList& names,
                  const wchar_t* connectionName = nullptr) {
    wchar_t pattern[TEXT_CHARS];
    WideLine line(pattern, TEXT_CHARS);
    line.Add(folder).AddAscii("\\").Add(mask);
    if (!line.Fits()) return ERROR_FILENAME_EXCED_RANGE;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
    }
    DWORD error = ERROR_SUCCESS;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (connectionName != nullptr && !NamedForConnection(found.cFileName, connectionName)) continue;
        if (!AppendName(names, found.cFileName)) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
    } while (FindNextFileW(search, &found));
    if (error == ERROR_SUCCESS) {
        DWORD last = GetLastError();
        if (last != ERROR_NO_MORE_FILES) error = last;
    }
    FindClose(search);
    return error;
}

// Moves every listed name from one folder to another; the error of the first that did not move.
DWORD MoveNames(const NameList& names, const wchar_t* from, const wchar_t* to) {
    for (size_t at = 0; at < names.used;) {
        const wchar_t* name = names.chars + at;
        at += WideLength(name) + 1;
        wchar_t source[TEXT_CHARS];
        wchar_t dest[TEXT_CHARS];
        WideLine a(source, TEXT_CHARS);
        a.Add(from).AddAscii("\\").Add(name);
        WideLine b(dest, TEXT_CHARS);
        b.Add(to).AddAscii("\\").Add(name);
        if (!a.Fits() || !b.Fits()) return ERROR_FILENAME_EXCED_RANGE;
        if (!MoveFileW(source, dest)) return GetLastError();
    }
    return ERROR_SUCCESS;
}

// Makes a new numbered folder under "<folder>\Earlier" for files set aside; false when none could be made.
bool MakeKeptFolder(const wchar_t* folder, wchar_t (&kept)[TEXT_CHARS], DWORD* error) {
    wchar_t parent[TEXT_CHARS];
    WideLine p(parent, TEXT_CHARS);
    p.Add(folder).AddAscii("\\").AddAscii(KEPT_NAME);
    if (!p.Fits()) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    if (!CreateDirectoryW(parent, PrivateAccess().Attributes()) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = GetLastError();
        return false;
    }
    for (int n = 1; n <= MAX_KEPT_FOLDERS; ++n) {
        char number[8];
        // At most four digits: always fits.
        (void)std::snprintf(number, sizeof number, "%d", n);
        WideLine k(kept, TEXT_CHARS);
        k.Add(parent).AddAscii("\\").AddAscii(number);
        if (!k.Fits()) {
            *error = ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        if (CreateDirectoryW(kept, PrivateAccess().Attributes())) return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            *error = GetLastError();
            return false;
        }
    }
    *error = ERROR_ALREADY_EXISTS;
    return false;
}

// Sets the listed files of `from` aside into a new kept folder. Nothing to set aside is success.
DWORD SetAside(const NameList& names, const wchar_t* from, const wchar_t* folder) {
    if (names.used == 0) return ERROR_SUCCESS;
    wchar_t kept[TEXT_CHARS];
    DWORD error = ERROR_SUCCESS;
    if (!MakeKeptFolder(folder, kept, &error)) return error;
    return MoveNames(names, from, kept);
}

// Always false: the step left the export unpublished.
bool TraceStagingFailed(const char* step, DWORD error) {
    TraceLine(TAG_INCOMPLETE "the export could not be %s (error %lu); the profile folder keeps the earlier files", step,
              static_cast<unsigned long>(error));
    return false;
}

// A fresh, empty staging folder: one left by an export that was killed keeps its files, set aside.
bool PrepareStaging(const wchar_t* folder, const wchar_t* staging) {
    if (CreateDirectoryW(staging, PrivateAccess().Attributes())) return true;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        NameList left;
        error = ListEntries(staging, L"*", left);
        if (error == ERROR_SUCCESS) error = SetAside(left, staging, folder);
        if (error == ERROR_SUCCESS) return true;
    }
    return TraceStagingFailed("prepared", error);
}

// The export ended well: the connection's earlier files at the top are set aside, and the new
// ones take their place. A step that fails leaves the earlier files where they were whenever it can;
// false when the new ones did not all take their place.
bool PublishExport(const wchar_t* folder, const wchar_t* staging, const wchar_t* connectionName) {
    NameList fresh;
    DWORD error = ListEntries(staging, L"*.xml", fresh);
    if (error != ERROR_SUCCESS) return TraceStagingFailed("listed", error);
    // That is how a connection's files are known: by the name netsh gives them.
    NameList earlier;
    error = ListEntries(folder, L"*.xml", earlier, connectionName);
    if (error == ERROR_SUCCESS) error = SetAside(earlier, folder, folder);
    if (error != ERROR_SUCCESS) return TraceStagingFailed("put in place of the earlier one", error);
    error = MoveNames(fresh, staging, folder);
    if (error != ERROR_SUCCESS) {
        TraceLine(TAG_INCOMPLETE "the exported files could not all be moved into the profile folder (error %lu)",
                  static_cast<unsigned long>(error));
        return false;
    }
    // Empty now; one that cannot be removed is emptied again by the next export.
    RemoveDirectoryW(staging);
    return true;
}

// Every way in which the export did not run to its end saves less than the adapter has: partly done.
RunOutcome ExportProfiles(const wchar_t* connectionName, const wchar_t* exePath, size_t dirLength,
                          bool redirectionOff) {
    const char* what = "netsh wlan export profile";
    wchar_t folder[TEXT_CHARS];
    WideLine folderLine(folder, TEXT_CHARS);
    folderLine.Add(exePath, dirLength).AddAscii("\\").AddAscii(PROFILE_FOLDER);
    if (!folderLine.Fits()) {
        TraceTooLong(what, nullptr, "folder path", folderLine.Length(), TEXT_CHARS - 1);
        return RunOutcome::PartlyDone;
    }
    if (HoldsQuote(connectionName)) {
        TraceRefusal(what, nullptr, "the connection name holds a double quote");
        return RunOutcome::PartlyDone;
    }
    // The longest path the export's own steps build is the search for what netsh wrote: when it
    // fits, so does the staging folder.
    wchar_t staging[TEXT_CHARS];
    wchar_t stagingPattern[TEXT_CHARS];
    WideLine patternLine(stagingPattern, TEXT_CHARS);
    patternLine.Add(folder).AddAscii("\\").AddAscii(STAGING_NAME).AddAscii("\\*.xml");
    if (!patternLine.Fits()) {
        TraceTooLong(what, nullptr, "export folder's search pattern", patternLine.Length(), TEXT_CHARS - 1);
        return RunOutcome::PartlyDone;
    }
    WideLine(staging, TEXT_CHARS).Add(folder).AddAscii("\\").AddAscii(STAGING_NAME);
    wchar_t cmdLine[COMMAND_CHARS];
    if (!BuildNetshCommand(cmdLine, what, "netsh wlan export profile folder", staging, L"", connectionName, nullptr))
        return RunOutcome::PartlyDone;

    // Installers and zip tools often drop empty folders; netsh would then have nowhere to write,
    // and the uninstall that follows would take the profiles with it. An existing folder is left
    // as it is (the tool never empties it, nor changes who may write there). One the tool makes,
    // and every folder it makes inside, only Administrators and SYSTEM may write to: a profile
    // planted there would be added with administrator rights.
    if (CreateDirectoryW(folder, PrivateAccess().Attributes())) {
        TraceWithName(TAG_CREATED "the profile folder ", folder, ", which was missing");
    } else {
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            char tail[96];
            // Ten digits and fixed words: always fits.
            (void)std::snprintf(tail, sizeof tail, " was missing and could not be made: error %lu",
                                static_cast<unsigned long>(error));
            TraceWithName(TAG_NOT_SAVED "the profile folder ", folder, tail);
            // Nothing was saved, and the uninstall that follows takes every profile.
            return RunOutcome::PartlyDone;
        }
    }

    if (!PrepareStaging(folder, staging)) return RunOutcome::PartlyDone;
    // An export that could not start or had not ended when the wait did may have saved nothing:
    // the earlier files stay in place. Redirection is off only while netsh is found and started.
    if (!RunHiddenAndWait(cmdLine, EXPORT_WAIT_MS, redirectionOff)) return RunOutcome::PartlyDone;
    return PublishExport(folder, staging, connectionName) ? RunOutcome::Done : RunOutcome::PartlyDone;
}

// One line naming the file an add concerned: "<head><file><tail>", or without the file when the
// line would be too long to arrive whole.
void TraceAddLine(const char* head, const wchar_t* fileName, const char* tail) {
    if (std::strlen(head) + std::strlen(tail) + WideLength(fileName) < TRACE_PAYLOAD_BYTES) {
        TraceWithName(head, fileName, tail);
        return;
    }
    TraceLine("%sa profile file%s", head, tail);
}

// An add that was started: its process and where its file's name lies in the list.
struct RunningAdd {
    HANDLE process;
    const wchar_t* fileName;
};

// Reads how one add ended, given what the wait for it (of at most `waitMs`) answered, and closes
// its handle. netsh's add ends with 1 when, for one, the file is not a profile or the interface is
// not there: the profile is then not back, and the installer must hear of it.
void FinishAdd(const RunningAdd& add, DWORD waited, DWORD waitMs, WorkTally& tally) {
    DWORD exitCode = 0;
    char tail[96];
    if (waited == WAIT_TIMEOUT) {
        tally.LeftUndone();
        // Ten digits and fixed words: always fits.
        (void)std::snprintf(tail, sizeof tail, " was still running after %lu ms; no longer waited for",
                            static_cast<unsigned long>(waitMs));
        TraceAddLine(TAG_TIMEOUT "netsh wlan add profile of ", add.fileName, tail);
    } else if (waited != WAIT_OBJECT_0) {
        tally.LeftUndone();
        (void)std::snprintf(tail, sizeof tail, " could not be waited for (error %lu); it may still be running",
                            static_cast<unsigned long>(GetLastError()));
        TraceAddLine(TAG_WAIT "netsh wlan add profile of ", add.fileName, tail);
    } else if (!GetExitCodeProcess(add.process, &exitCode)) {
        tally.LeftUndone();
        (void)std::snprintf(tail, sizeof tail, " ended, and its exit code could not be read (error %lu)",
                            static_cast<unsigned long>(GetLastError()));
        TraceAddLine(TAG_EXIT_CODE "netsh wlan add profile of ", add.fileName, tail);
    } else if (exitCode != 0) {
        tally.LeftUndone();
        (void)std::snprintf(tail, sizeof tail, " ended with exit code %lu: the profile may not be back",
                            static_cast<unsigned long>(exitCode));
        TraceAddLine(TAG_EXIT_CODE "netsh wlan add profile of ", add.fileName, tail);
    } else {
        tally.Handled();
    }
    CloseHandle(add.process);
}

// Builds and starts the add command for one file. False when it was refused; `process` is the
// started add's handle, null when it was refused or did not start. `tally` counts a refusal or a
// start that failed as left undone; how a started add ended is counted once it is read.
bool AddProfile(const wchar_t* folderPrefix, const wchar_t* fileName, const wchar_t* connectionName, WorkTally& tally,
                HANDLE* process) {
    *process = NULL;
    const char* what = "netsh wlan add profile";
    if (HoldsQuote(fileName)) {
        TraceRefusal(what, fileName, "the file name holds a double quote");
        tally.LeftUndone();
        return false;
    }
    if (HoldsQuote(connectionName)) {
        TraceRefusal(what, fileName, "the connection name holds a double quote");
        tally.LeftUndone();
        return false;
    }
    wchar_t cmdLine[COMMAND_CHARS];
    if (!BuildNetshCommand(cmdLine, what, "netsh wlan add profile filename", folderPrefix, fileName, connectionName,
                           fileName)) {
        tally.LeftUndone();
        return false;
    }
    *process = RunHiddenKept(cmdLine);
    if (*process == NULL) tally.LeftUndone();
    return true;
}

RunOutcome AddProfiles(const wchar_t* connectionName, const wchar_t* exePath, size_t dirLength, bool redirectionOff,
                       DWORD pauseMs) {
    // The pattern is the folder prefix and "*.xml": when it fits, so does the prefix.
    wchar_t folderPrefix[TEXT_CHARS];
    wchar_t pattern[TEXT_CHARS];
    WideLine patternLine(pattern, TEXT_CHARS);
    patternLine.Add(exePath, dirLength + 1).AddAscii(PROFILE_FOLDER).AddAscii("\\*.xml");
    if (!patternLine.Fits()) {
        TraceTooLong("profile search", nullptr, "search pattern", patternLine.Length(), TEXT_CHARS - 1);
        return RunOutcome::PartlyDone;
    }
    WideLine(folderPrefix, TEXT_CHARS).Add(exePath, dirLength + 1).AddAscii(PROFILE_FOLDER).AddAscii("\\");

    // The search, every add command and every pause run with redirection off, so that netsh and
    // the folder are the 64-bit system's.
    ScopedRedirectionOff redirection(redirectionOff);

    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        // No folder, or no profile in it, is a restore with nothing to do; any other answer is a
        // folder that could not be read, and its profiles are not added.
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES) {
            wchar_t folder[TEXT_CHARS];
            WideLine(folder, TEXT_CHARS).Add(folderPrefix, WideLength(folderPrefix) - 1);
            TraceWithName(TAG_NO_PROFILES "no *.xml file in ", folder, "; nothing to add");
            return RunOutcome::NoProfiles;
        }
        TraceListingFailed(error);
        return RunOutcome::PartlyDone;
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
    } while (FindNextFileW(search, &found));
    // Only "no more files" ends a listing whole; any other failure leaves entries unseen.
    if (listingError == 0) {
        DWORD error = GetLastError();
        if (error != ERROR_NO_MORE_FILES) listingError = error;
    }
    FindClose(search);
    WorkTally tally;
    if (listingError != 0) {
        TraceListingCut(listingError, listed);
        tally.LeftUndone();
    }

    // The last one found goes first. A refused command has no netsh to wait for. After its pause an
    // add has usually ended, and its exit code is read then; one still running is read once the
    // last add has started, so that the adds keep their pace.
    RunningAdd running[MAX_RUNNING_ADDS];
    int stillRunning = 0;
    size_t end = names.used;
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && names.chars[start - 1] != L'\0') --start;
        HANDLE process = NULL;
        if (AddProfile(folderPrefix, names.chars + start, connectionName, tally, &process)) Sleep(pauseMs);
        if (process != NULL) {
            RunningAdd add = {process, names.chars + start};
            DWORD waited = WaitForSingleObject(process, 0);
            if (waited != WAIT_TIMEOUT) {
                FinishAdd(add, waited, 0, tally);
            } else {
                if (stillRunning == MAX_RUNNING_ADDS) {
                    FinishAdd(running[0], WaitForSingleObject(running[0].process, ADDS_WAIT_MS), ADDS_WAIT_MS, tally);
                    for (int i = 1; i < stillRunning; ++i) running[i - 1] = running[i];
                    --stillRunning;
                }
                running[stillRunning++] = add;
            }
        }
        end = start;
    }
    // The run ends only when every add has ended or the one shared wait is over.
    DWORD waitStart = GetTickCount();
    for (int i = 0; i < stillRunning; ++i) {
        DWORD spent = GetTickCount() - waitStart;
        DWORD left = spent < ADDS_WAIT_MS ? ADDS_WAIT_MS - spent : 0;
        FinishAdd(running[i], WaitForSingleObject(running[i].process, left), left, tally);
    }
    return tally.Outcome();
}

}  // namespace

RunOutcome TransferWlanProfiles(WlanDirection direction, const wchar_t* connectionName, bool redirectionOff,
                                DWORD addPauseMs) {
    // The profile folder lies beside the executable. A path cut to the buffer, or none at all,
    // would point netsh at some other folder.
    wchar_t exePath[TEXT_CHARS] = {};
    size_t dirLength = ReadToolFolder(exePath);
    if (dirLength == 0) {
        TraceRefusal("netsh profile transfer", nullptr, "the executable's path could not be read whole");
        return RunOutcome::PartlyDone;
    }
    --dirLength;  // up to the last backslash, which is left out
    // Windows allows no double quote in a path; one here would end the quoted folder or file
    // value early and hand netsh a different command.
    for (size_t i = 0; i < dirLength; ++i) {
        if (exePath[i] == L'"') {
            TraceRefusal("netsh profile transfer", nullptr, "the executable's folder path holds a double quote");
            return RunOutcome::PartlyDone;
        }
    }

    return direction == WlanDirection::Export
               ? ExportProfiles(connectionName, exePath, dirLength, redirectionOff)
               : AddProfiles(connectionName, exePath, dirLength, redirectionOff, addPauseMs);
}

bool ReadProfileFolder(wchar_t (&folder)[TEXT_CHARS]) {
    size_t dirLength = ReadToolFolder(folder);
    if (dirLength == 0) return false;
    WideLine line(folder + dirLength, TEXT_CHARS - dirLength);
    line.AddAscii(PROFILE_FOLDER);
    return line.Fits();
}
