// The adds: the folder listed, each file checked out and handed to netsh, and how each add ended
// read without slowing the pace of the adds.
#include "transfer/netsh_add.h"

#include <cstdio>

#include "platform/wide_text.h"
#include "process/redirection.h"
#include "process/run_hidden.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "transfer/netsh_command.h"
#include "transfer/profile_folder.h"
#include "transfer/restore_checks.h"

namespace {

// An add takes netsh well under the pause between two adds; one still running then is waited for
// once the last has started, all of them together for at most this long.
const DWORD ADDS_WAIT_MS = 30000;
// Adds still running when the next one is due. More than this at once (a netsh that hangs on every
// profile) and the oldest is waited for before the next starts.
enum { MAX_RUNNING_ADDS = 16 };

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

// The adds started and not yet read. After its pause an add has usually ended, and its exit code
// is read then; one still running is read once the last add has started, so that the adds keep
// their pace.
class RunningAdds {
public:
    explicit RunningAdds(WorkTally& tally) : m_running(), m_count(0), m_tally(tally) {}
    RunningAdds(const RunningAdds&) = delete;
    RunningAdds& operator=(const RunningAdds&) = delete;

    void Track(const RunningAdd& add) {
        DWORD waited = WaitForSingleObject(add.process, 0);
        if (waited != WAIT_TIMEOUT) {
            FinishAdd(add, waited, 0, m_tally);
            return;
        }
        if (m_count == MAX_RUNNING_ADDS) {
            FinishAdd(m_running[0], WaitForSingleObject(m_running[0].process, ADDS_WAIT_MS), ADDS_WAIT_MS, m_tally);
            for (int i = 1; i < m_count; ++i) m_running[i - 1] = m_running[i];
            --m_count;
        }
        m_running[m_count++] = add;
    }
    // The run ends only when every add has ended or the one shared wait is over.
    void FinishAll() {
        DWORD waitStart = GetTickCount();
        for (int i = 0; i < m_count; ++i) {
            DWORD spent = GetTickCount() - waitStart;
            DWORD left = spent < ADDS_WAIT_MS ? ADDS_WAIT_MS - spent : 0;
            FinishAdd(m_running[i], WaitForSingleObject(m_running[i].process, left), left, m_tally);
        }
        m_count = 0;
    }

private:
    RunningAdd m_running[MAX_RUNNING_ADDS];
    int m_count;
    WorkTally& m_tally;
};

// Builds and starts the add command for one file. False when it was refused; `process` is the
// started add's handle, null when it was refused or did not start. `tally` counts a refusal or a
// start that failed as left undone; how a started add ended is counted once it is read.
bool AddProfile(const wchar_t* folder, const wchar_t* fileName, const wchar_t* connectionName, WorkTally& tally,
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
    if (!BuildNetshCommand(cmdLine, what, "netsh wlan add profile filename", folder, fileName, connectionName,
                           fileName)) {
        tally.LeftUndone();
        return false;
    }
    *process = RunHiddenKept(cmdLine);
    if (*process == NULL) tally.LeftUndone();
    return true;
}

// Lists the folder's "*.xml" entries, folders named like "x.xml" too: what the entries are is
// netsh's affair. False, with the outcome, when nothing is to be added: no folder or no profile in
// it is a restore with nothing to do, any other answer a folder that could not be read. A listing
// cut short is said and counted, and every entry found is still added; `*whole` says which.
bool ListForRestore(const wchar_t* folder, NameList& names, WorkTally& tally, bool* whole, RunOutcome* outcome) {
    bool begun = false;
    DWORD error = ListEntries(folder, L"*.xml", EntryFilter{true, nullptr}, names, &begun);
    *whole = error == ERROR_SUCCESS;
    if (begun) {
        if (!*whole) {
            TraceLine(TAG_INCOMPLETE "profile listing ended early: error %lu; adding the %d profiles found",
                      static_cast<unsigned long>(error), static_cast<int>(names.count));
            tally.LeftUndone();
        }
        return true;
    }
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES) {
        TraceWithName(TAG_NO_PROFILES "no *.xml file in ", folder, "; nothing to add");
        *outcome = RunOutcome::NoProfiles;
        return false;
    }
    TraceLine(TAG_INCOMPLETE "the profile folder could not be listed: error %lu; nothing added",
              static_cast<unsigned long>(error));
    *outcome = RunOutcome::PartlyDone;
    return false;
}

}  // namespace

RunOutcome AddProfiles(const WlanAdapter& adapter, const wchar_t* folder, size_t folderLength, bool redirectionOff,
                       DWORD pauseMs, wchar_t (&savedConnection)[TEXT_CHARS]) {
    // The search is the folder and "\*.xml": when it fits, so does the folder.
    size_t patternLength = folderLength + WideLength(L"\\*.xml");
    if (patternLength >= TEXT_CHARS) {
        TraceTooLong("profile search", nullptr, "search pattern", patternLength, TEXT_CHARS - 1);
        return RunOutcome::PartlyDone;
    }
    // The search, every add command and every pause run with redirection off, so that netsh and
    // the folder are the 64-bit system's.
    ScopedRedirectionOff redirection(redirectionOff);
    NameList names;
    WorkTally tally;
    bool wholeListing = false;
    RunOutcome nothing = RunOutcome::NoProfiles;
    if (!ListForRestore(folder, names, tally, &wholeListing, &nothing)) return nothing;
    NameList recorded;
    wchar_t recordedConnection[TEXT_CHARS];
    RecordState record = ReadRecordForRestore(folder, adapter.prefix, recorded, recordedConnection);
    if (record != RecordState::Whole) tally.LeftUndone();
    if (record == RecordState::Whole) WideLine(savedConnection, TEXT_CHARS).Add(recordedConnection);

    // The last one found goes first. A refused command has no netsh to wait for.
    RunningAdds running(tally);
    for (size_t end = names.used; end > 0;) {
        size_t start = end - 1;
        while (start > 0 && names.chars[start - 1] != L'\0') --start;
        const wchar_t* fileName = names.chars + start;
        HANDLE process = NULL;
        if (CheckedOut(folder, fileName, recorded, tally) &&
            AddProfile(folder, fileName, adapter.connection, tally, &process))
            Sleep(pauseMs);
        if (process != NULL) running.Track(RunningAdd{process, fileName});
        end = start;
    }
    if (wholeListing) TraceRecordedMissing(recorded, tally);
    running.FinishAll();
    return tally.Outcome();
}
