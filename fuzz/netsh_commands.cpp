// The netsh command lines are built from texts the tool does not control: the connection name
// (set by the user), the profile files' names (whatever lies in the folder) and the executable's
// path (wherever the installer put it). Every command must either be refused, with its
// "[Refused]" trace line, or be exactly one of the two forms with its four quotes, the values
// between them free of quotes, and at most 599 characters:
//   netsh wlan export profile folder="<dir>\ProfileBackup" interface="<connection>"
//   netsh wlan add profile filename="<dir>\ProfileBackup\<file>" interface="<connection>"
// and nothing the folder holds may be left out without a refusal saying so.
//
// An export that never ends is waited for only up to its bound and then said so; a netsh that
// cannot be started shows as a failed start; a listing cut short adds what it found and says so.
//
// Input: the direction, the version code, which redirection functions kernel32 lacks or fail,
// whether netsh never ends or cannot be started, the executable's path, the connection name, the
// files put into the profile folder, and where the folder's listing fails.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "discovery/os_version.h"
#include "fuzz_input.h"
#include "platform/win32.h"
#include "transfer/wlan_transfer.h"
#include "winsim/control.h"

namespace {

const std::string kExportPrefix = "netsh wlan export profile folder=\"";
const std::string kAddPrefix = "netsh wlan add profile filename=\"";
const std::string kInterfacePiece = "\" interface=\"";
const size_t kLongestCommand = 599;
const size_t kLongestPath = 259;
const std::string kStagingSearch = "\\Exporting\\*.xml";

bool HasQuote(const std::string& text) { return text.find('"') != std::string::npos; }

// The command that the folder value and the connection name make; refused when either value
// holds a quote or the line would not fit its buffer.
struct Expected {
    bool refused;
    std::string command;
};

Expected Command(const std::string& prefix, const std::string& value, const std::string& connection) {
    Expected e;
    e.command = prefix + value + kInterfacePiece + connection + "\"";
    e.refused = HasQuote(value) || HasQuote(connection) || e.command.size() > kLongestCommand;
    return e;
}

// Exactly one of the two forms: its prefix, a first value without quotes, the interface piece, a
// second value without quotes and the closing quote; four quotes in all.
bool WellFormed(const std::string& command) {
    if (command.size() > kLongestCommand) return false;
    if (std::count(command.begin(), command.end(), '"') != 4 || command.back() != '"') return false;
    const std::string* prefix = nullptr;
    if (command.compare(0, kExportPrefix.size(), kExportPrefix) == 0) prefix = &kExportPrefix;
    if (command.compare(0, kAddPrefix.size(), kAddPrefix) == 0) prefix = &kAddPrefix;
    if (prefix == nullptr) return false;
    size_t closing = command.find('"', prefix->size());
    return command.compare(closing, kInterfacePiece.size(), kInterfacePiece) == 0;
}

// Trace lines as the viewer takes them: the payload's text up to its first zero.
std::vector<std::string> TraceLines(HWND viewer) {
    std::vector<std::string> lines;
    for (const winsim::CopyData& message : winsim::CopyDataReceived(viewer)) {
        FUZZ_CHECK(message.payload.size() == 255);
        auto end = std::find(message.payload.begin(), message.payload.end(), 0);
        lines.emplace_back(message.payload.begin(), end);
    }
    return lines;
}

size_t CountEvents(const char* kind) { return static_cast<size_t>(winsim::EventCount(kind)); }

// The names a search of the pattern yields, in its order: what the tool should have found.
std::vector<std::string> Listing(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The executable's path as Windows can give it: any bytes but those no Windows path holds (the
// double quote among them, so the folder value can never end early on its own account).
std::string ExePath(FuzzInput& in) {
    std::string path;
    if (in.Bool()) {
        path = in.Text(400);
    } else {
        // A path of parts, mostly like a real one, some very long.
        path = in.Bool() ? "D:" : in.Text(8);
        unsigned parts = in.Below(6);
        for (unsigned i = 0; i < parts; ++i) path += "\\" + in.Text(in.Bool() ? 20 : 120);
        path += "\\" + (in.Bool() ? std::string("tool.exe") : in.Text(30));
    }
    // A double quote stays in: Windows allows none in a path, and the tool refuses one.
    path.erase(std::remove_if(path.begin(), path.end(),
                              [](char c) {
                                  return static_cast<unsigned char>(c) < 32 || c == '<' || c == '>' || c == '|' ||
                                         c == '*' || c == '?';
                              }),
               path.end());
    return path;
}

// The texts as ASCII: the tool takes them as wide text, and the oracles build the commands they
// expect byte for byte. Names beyond ASCII are the simulation tests' affair.
std::string Ascii(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) >= 0x80) c = (c & 0x7F) != 0 ? static_cast<char>(c & 0x7F) : 'x';
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    winsim::Reset();
    // The oracles count events; none reads the timeline itself.
    winsim::SetTimelineRecording(false);
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");

    // Even choices export, odd ones add. Choices 2 and 3 read three bytes more that nothing uses
    // now: the stored corpus was made with them.
    unsigned directionChoice = in.Below(4);
    if (directionChoice >= 2)
        for (int i = 0; i < 3; ++i) in.Byte();
    bool backup = directionChoice % 2 == 0;

    static const OsCode kCodes[] = {OS_VISTA, OS_VISTA_WOW64, OS_WIN7, OS_WIN7_WOW64, OS_WINXP};
    OsCode code = kCodes[in.Below(5)];
    unsigned missing = in.Byte();
    if (missing & 1) winsim::RemoveExport("Wow64DisableWow64FsRedirection");
    if (missing & 2) winsim::RemoveExport("Wow64RevertWow64FsRedirection");
    if (missing & 4) winsim::SetKernel32Loadable(false);
    if (missing & 8) winsim::FailCall("Wow64DisableWow64FsRedirection", 1, ERROR_ACCESS_DENIED);
    bool endless = (missing & 16) != 0;
    bool cannotStart = (missing & 32) != 0;
    if (endless) winsim::SetProgramRunTime("netsh", INFINITE);
    if (cannotStart) winsim::FailProgram("netsh", ERROR_FILE_NOT_FOUND);

    std::string exe = ExePath(in);
    exe.erase(std::remove_if(exe.begin(), exe.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
              exe.end());
    winsim::SetModuleFileName(exe);
    std::string connection = in.Bool() ? std::string("Wireless Network Connection") : Ascii(in.Text(300));

    // The folder beside the executable; entries whose names hold a backslash or a slash land in
    // subfolders of it, as they would be on a disk.
    size_t lastBackslash = exe.rfind('\\');
    bool pathUsable = !exe.empty() && exe.size() <= kLongestPath && lastBackslash != std::string::npos;
    std::string dir = lastBackslash != std::string::npos ? exe.substr(0, lastBackslash) : std::string();
    std::string folder = dir + "\\ProfileBackup";
    // The executable's folder is there, as it is wherever an executable runs from.
    if (pathUsable && !dir.empty()) winsim::AddDirectory(dir);
    if (in.Bool()) winsim::AddDirectory(folder);
    unsigned files = in.Below(9);
    for (unsigned i = 0; i < files; ++i) {
        std::string name = Ascii(in.Text(in.Bool() ? 40 : 200));
        if (in.Below(4) != 0) name += ".xml";
        winsim::AddFile(folder + "\\" + name);
    }

    // The k-th "next" of the tool's listing fails (0: none). The listing the tool should see is
    // taken first, so that this search's own calls come before the ones the fault counts.
    unsigned cutAt = in.Below(8);
    std::vector<std::string> names;
    if (!backup) {
        names = Listing(folder + "\\*.xml");
        if (cutAt != 0)
            winsim::FailCall("FindNextFileW", winsim::CallCount("FindNextFileW") + static_cast<int>(cutAt),
                             ERROR_ACCESS_DENIED);
    }
    // What a backup of the tool saved: a record naming every file at the folder's top that a record
    // can name (no control character), each with the SHA-256 of its bytes, none here. Directories
    // and the rest are no saved file: each is named and never handed to netsh.
    const std::string kRecordName = "USB#VID_AAAA&PID_BBBB.saved";
    const std::string kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    std::set<std::string> vouched;
    bool recordWritten = false;
    if (!backup) {
        std::string record = "profile-set 1\r\nadapter USB\\VID_AAAA&PID_BBBB\r\nconnection x\r\n";
        for (const std::string& name : names) {
            DWORD attributes = GetFileAttributesA((folder + "\\" + name).c_str());
            bool plain =
                std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !plain)
                continue;
            vouched.insert(name);
            record += "F\t" + kEmptyHash + "\t" + name + "\r\n";
        }
        if (winsim::FileExists(folder)) {
            winsim::AddFile(folder + "\\" + kRecordName, record + "end\r\n");
            recordWritten = true;
        }
    }
    // The record counts as there when the file system opens it, whatever the length of its path: a
    // folder named in a form it keeps no files under (a device path) holds none, though a listing
    // may still find the files there.
    bool recordReachable = recordWritten;
    if (recordReachable) {
        HANDLE h = CreateFileA((folder + "\\" + kRecordName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        recordReachable = h != INVALID_HANDLE_VALUE;
        if (recordReachable) CloseHandle(h);
    }
    bool cut = cutAt != 0 && !names.empty() && cutAt <= names.size();
    if (cut) names.resize(cutAt);

    auto* connectionCopy = static_cast<wchar_t*>(std::malloc((connection.size() + 1) * sizeof(wchar_t)));
    for (size_t i = 0; i <= connection.size(); ++i)
        connectionCopy[i] = static_cast<wchar_t>(static_cast<unsigned char>(connection[i]));

    const WlanAdapter adapter = {"USB\\VID_AAAA&PID_BBBB", "{11111111-2222-3333-4444-555555555555}", connectionCopy};
    RunOutcome result = TransferWlanProfiles(backup ? WlanDirection::Export : WlanDirection::Add, adapter,
                                             NeedsRedirectionOff(code), 3000);

    std::vector<std::string> commands;
    for (const winsim::ProcessStart& p : winsim::Processes()) commands.push_back(p.cmdLine);
    std::vector<std::string> lines = TraceLines(viewer);
    // A redirection that would not turn off, an export no longer waited for and a listing cut
    // short each say so in a line of their own; every other line is about a command.
    size_t timeouts = 0;
    size_t incomplete = 0;
    std::vector<std::string> incompleteLines;
    size_t addTimeouts = 0;
    size_t notAdded = 0;
    size_t unchecked = 0;  // saved files that could not be read to check them
    for (const std::string& l : lines) {
        notAdded += l.compare(0, 11, "[Not added]") == 0;
        if (l.compare(0, 12, "[Incomplete]") == 0 && l.find(" could not be read to check it") != std::string::npos)
            ++unchecked;
        if (l == "[Timeout]still running after 60000 ms; no longer waited for") ++timeouts;
        if (l.compare(0, 35, "[Timeout]netsh wlan add profile of ") == 0) ++addTimeouts;
        if (l.compare(0, 12, "[Incomplete]") == 0) {
            ++incomplete;
            incompleteLines.push_back(l);
        }
    }
    // A folder made for the export and a restore that found nothing say so too.
    size_t created = 0;
    size_t notSaved = 0;
    for (const std::string& l : lines) {
        created += l.compare(0, 9, "[Created]") == 0;
        notSaved += l.compare(0, 11, "[Not saved]") == 0;
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) {
                                   return l.compare(0, 13, "[Redirection]") == 0 || l.compare(0, 9, "[Timeout]") == 0 ||
                                          l.compare(0, 12, "[Incomplete]") == 0 || l.compare(0, 9, "[Created]") == 0 ||
                                          l.compare(0, 13, "[No profiles]") == 0 ||
                                          l.compare(0, 11, "[Not saved]") == 0 ||
                                          l.compare(0, 13, "[Not checked]") == 0 ||
                                          l.compare(0, 11, "[Not added]") == 0;
                               }),
                lines.end());
    FUZZ_CHECK(created <= 1);
    // Every start's result line: a netsh that cannot be started fails with "file not found".
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].compare(0, 15, "[CreateProcess]") == 0)
            FUZZ_CHECK((lines[i + 1] == "result=0 ret=2") == cannotStart);
    FUZZ_CHECK(winsim::OpenHandleCount() == 0);
    FUZZ_CHECK(!winsim::RedirectionOff());
    FUZZ_CHECK(CountEvents("redirect-off") == CountEvents("redirect-on"));
    if (code != OS_VISTA_WOW64 && code != OS_WIN7_WOW64) FUZZ_CHECK(CountEvents("redirect-off") == 0);
    for (const std::string& command : commands) FUZZ_CHECK(WellFormed(command));

    // What the trace shows, one entry per command the tool dealt with: 'S' for a start (whose two
    // lines are "[CreateProcess]..." and "result=..."), 'R' for a refusal.
    std::string shown;
    for (const std::string& line : lines) {
        if (line.compare(0, 15, "[CreateProcess]") == 0) shown += 'S';
        if (line.compare(0, 9, "[Refused]") == 0) shown += 'R';
    }
    FUZZ_CHECK(lines.size() == shown.size() + std::count(shown.begin(), shown.end(), 'S'));

    if (!pathUsable || HasQuote(dir)) {
        FUZZ_CHECK(result == RunOutcome::PartlyDone && commands.empty() && shown == "R");
    } else if (backup) {
        // netsh writes into a staging folder; the longest path the export builds is the search for
        // what it wrote there, "<folder>\Exporting\*.xml".
        Expected e = Command(kExportPrefix, folder + "\\Exporting", connection);
        if (folder.size() + kStagingSearch.size() > kLongestPath || e.refused) {
            FUZZ_CHECK(result == RunOutcome::PartlyDone && commands.empty() && shown == "R");
        } else if (notSaved != 0) {
            // A folder the file system would not make (a name no folder can have): nothing to run.
            FUZZ_CHECK(result == RunOutcome::PartlyDone && commands.empty() && shown.empty() && notSaved == 1);
        } else if (incomplete != 0 && commands.empty()) {
            // A staging folder that could not be made ready: nothing runs, and the line says so.
            FUZZ_CHECK(result == RunOutcome::PartlyDone && shown.empty() && incomplete == 1);
        } else {
            FUZZ_CHECK(commands.size() == 1 && commands[0] == e.command && shown == "S");
            // An export that could not start, did not end in time, or whose files could not take the
            // place of the earlier ones, may have saved nothing.
            // netsh here writes nothing: an export that ended well holds no profile.
            FUZZ_CHECK(result ==
                       (cannotStart || endless || incomplete != 0 ? RunOutcome::PartlyDone : RunOutcome::NoProfiles));
        }
        // Only an export that really runs, and never ends, is given up on.
        bool started = commands.size() == 1 && !cannotStart;
        FUZZ_CHECK(timeouts == (started && endless ? 1u : 0u));
        FUZZ_CHECK(CountEvents("sleep") == 0);
    } else {
        std::string prefix = folder + "\\";
        if (prefix.size() + 5 > kLongestPath) {
            FUZZ_CHECK(result == RunOutcome::PartlyDone && commands.empty() && shown == "R");
        } else {
            // Every entry the search yields, the last one first: started as its exact command,
            // or refused with a line of its own. A listing cut short gives what it found and one
            // line that says how many.
            // A record out of reach is one line, said once the listing found anything.
            FUZZ_CHECK(incomplete == (cut ? 1u : 0u) + unchecked + (!recordReachable && !names.empty() ? 1u : 0u));
            if (cut)
                FUZZ_CHECK(std::count(incompleteLines.begin(), incompleteLines.end(),
                                      "[Incomplete]profile listing ended early: error 5; adding the " +
                                          std::to_string(names.size()) + " profiles found") == 1);
            std::string expectedShown;
            std::vector<std::string> expectedCommands;
            size_t strangers = 0;
            const size_t unreadable = 0;  // every saved file here opens, whatever its path's length
            for (auto it = names.rbegin(); it != names.rend(); ++it) {
                if (!recordReachable || !vouched.count(*it)) {
                    ++strangers;
                    continue;
                }
                Expected e = Command(kAddPrefix, prefix + *it, connection);
                expectedShown += e.refused ? 'R' : 'S';
                if (!e.refused) expectedCommands.push_back(e.command);
            }
            FUZZ_CHECK(shown == expectedShown);
            FUZZ_CHECK(commands == expectedCommands);
            // Nothing found is nothing to add; anything refused, not started, not listed or still
            // running when the wait for the adds ended (each then has a "[Timeout]" line) is left undone.
            FUZZ_CHECK(notAdded == strangers);
            FUZZ_CHECK(unchecked == unreadable);
            bool undone = cut || (cannotStart && !commands.empty()) || expectedShown.find('R') != std::string::npos ||
                          !recordReachable || unreadable != 0 || (endless && !cannotStart && !commands.empty());
            FUZZ_CHECK(addTimeouts == (endless && !cannotStart ? commands.size() : 0u));
            // Files no record vouches for are named and left alone: with nothing else to add,
            // nothing was saved to put back.
            FUZZ_CHECK(result == (names.empty() && !cut ? RunOutcome::NoProfiles
                                  : undone              ? RunOutcome::PartlyDone
                                  : commands.empty()    ? RunOutcome::NoProfiles
                                                        : RunOutcome::Done));
            FUZZ_CHECK(CountEvents("sleep") == commands.size());
            FUZZ_CHECK(timeouts == 0);
        }
    }

    std::free(connectionCopy);
    // The machine is cleared here as well, so that each input frees what it allocated and libFuzzer
    // takes no run for a leak and executes it twice.
    winsim::Reset();
    return 0;
}
