// The netsh profile transfer as whole runs on winsim, stated as timelines: the commands and the
// pauses between them, the file-system redirection under the WOW64 codes, the lengths and
// characters the tool refuses, and a kernel32 without the redirection functions. Then the tool's
// whole runs: what a backup waits for, and what a restore does with a listing cut short.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "discovery/os_version.h"
#include "sim_fixture.h"
#include "support/saved_set.h"
#include "support/viewer_window.h"
#include "support/wide.h"
#include "transfer/wlan_transfer.h"
#include "winsim/control.h"

using namespace simtest;

namespace {

const char kExe[] = "D:\\Tools\\setup\\tool.exe";
const char kFolder[] = "D:\\Tools\\setup\\ProfileBackup";
const char kConnection[] = "Wireless Network Connection";
const char kExport[] =
    "netsh wlan export profile folder=\"D:\\Tools\\setup\\ProfileBackup\\Exporting\" interface=\"Wireless Network "
    "Connection\"";
const char kPattern[] = "D:\\Tools\\setup\\ProfileBackup\\*.xml";
const DWORD kPause = 3000;

std::string Add(const std::string& file, const std::string& folder = kFolder,
                const std::string& connection = kConnection) {
    return "netsh wlan add profile filename=\"" + folder + "\\" + file + "\" interface=\"" + connection + "\"";
}

std::string Export(const std::string& folder, const std::string& connection = kConnection) {
    return "netsh wlan export profile folder=\"" + folder + "\\Exporting\" interface=\"" + connection + "\"";
}

bool IsWow64Code(int code) { return code == OS_VISTA_WOW64 || code == OS_WIN7_WOW64; }

// What every turning off of the redirection looks like: both functions looked up in the mapped
// kernel32, then the call.
const std::vector<std::string> kTurnOff = {"module GetModuleHandleA kernel32", "getproc Wow64DisableWow64FsRedirection",
                                           "module GetModuleHandleA kernel32", "getproc Wow64RevertWow64FsRedirection",
                                           "redirect-off"};

// The work as it must show under `code`: wrapped in one turning off and one back on under the
// WOW64 codes, bare otherwise.
std::vector<std::string> Wrapped(int code, const std::vector<std::string>& work) {
    if (!IsWow64Code(code)) return work;
    std::vector<std::string> all = kTurnOff;
    all.insert(all.end(), work.begin(), work.end());
    all.push_back("redirect-on");
    return all;
}

class WlanTransferSim : public ::testing::Test {
protected:
    void SetUp() override {
        winsim::Reset();
        winsim::SetModuleFileName(kExe);
        winsim::AddDirectory("D:\\Tools\\setup");
        viewer_ = winsim::AddWindow("TMainFrame", "TRACE Window");
        code_ = OS_WIN7;
        // netsh's export saves one profile, so that a backup has something to put in place.
        ExportWrites({"Home"});
    }

    // "/b" exports, "/r" adds; redirection as the version policy asks for `code_`.
    RunOutcome Run(const char* mode, const std::string& connection = kConnection) {
        const WlanDirection direction = mode[1] == 'b' ? WlanDirection::Export : WlanDirection::Add;
        // The connection names are UTF-8, as winsim spells every name.
        const std::wstring wide = testsupport::Utf8ToWide(connection);
        // What a restore is tested with here is what a backup saved: every "*.xml" file staged in
        // the folder, as a record vouches for it.
        if (direction == WlanDirection::Add) RecordEveryFile(ProfileFolderOfTool(), connection);
        const WlanAdapter adapter = {kPrefix, kGuid, wide.c_str()};
        return TransferWlanProfiles(direction, adapter, NeedsRedirectionOff(static_cast<OsCode>(code_)), kPause);
    }

    static std::string Upper(std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    }

    // The profile folder beside the executable winsim reports.
    static std::string ProfileFolderOfTool() {
        // One byte more than the call may fill: a path of MAX_PATH characters comes back with no
        // terminator, as on XP.
        char path[MAX_PATH + 1] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string exe = path;
        return exe.substr(0, exe.rfind('\\')) + "\\ProfileBackup";
    }

    // Records every "*.xml" entry of `folder` (a listing of winsim's, not the tool's search).
    static void RecordEveryFile(const std::string& folder, const std::string& connection) {
        std::vector<std::string> files;
        const std::string dump = winsim::FileSystemDump();
        const std::string head = folder + "\\";
        for (size_t at = 0; at < dump.size();) {
            size_t end = dump.find('\n', at);
            std::string line = dump.substr(at, end - at);
            at = end + 1;
            // The dump spells folders in capitals, as winsim keys them; names as they were made.
            if (line.size() > head.size() + 4 && Upper(line.substr(0, head.size())) == Upper(head) &&
                line.find('\\', head.size()) == std::string::npos && line.compare(line.size() - 4, 4, ".xml") == 0)
                files.push_back(line.substr(head.size()));
        }
        if (!files.empty()) testsupport::RecordSavedFiles(folder, kPrefix, connection, files);
    }

    // The events this operation shows, as "kind detail".
    static std::vector<std::string> Seq() {
        std::vector<std::string> out;
        for (const winsim::Event& e : winsim::Events(
                 {"module", "getproc", "redirect-off", "redirect-on", "find-first", "process", "sleep", "wait"}))
            out.push_back(e.detail.empty() ? e.kind : e.kind + " " + e.detail);
        return out;
    }

    static std::vector<std::string> Commands() {
        std::vector<std::string> out;
        for (const winsim::ProcessStart& p : winsim::Processes()) out.push_back(p.cmdLine);
        return out;
    }

    std::vector<std::string> Refusals() const {
        std::vector<std::string> out;
        for (const testsupport::Received& r : testsupport::ReceivedBy(viewer_))
            if (r.Text().compare(0, 9, "[Refused]") == 0) out.push_back(r.Text());
        return out;
    }

    int code_ = OS_WIN7;
    HWND viewer_ = nullptr;
};

// ---- Version codes: redirection only under 13 and 15, around exactly the work ---------------

class WlanTransferCodes : public WlanTransferSim, public ::testing::WithParamInterface<int> {};

TEST_P(WlanTransferCodes, ExportStartsItsOneCommandInsideTheRedirectionAndWaitsAfterIt) {
    const int code = GetParam();
    code_ = code;

    EXPECT_EQ(Run("/b"), RunOutcome::Done);

    // Redirection is a state of the whole thread: it is on again before the wait, which may take
    // a minute.
    std::vector<std::string> expected = Wrapped(code, {std::string("process ") + kExport});
    expected.push_back(std::string("wait 0 ended ") + kExport);
    // The export ended well: what it wrote, and the connection's earlier files, are looked for.
    expected.push_back(std::string("find-first ") + kFolder + "\\Exporting\\*.xml");
    // The export is checked against the WLAN service's list (there is none here).
    expected.push_back("module LoadLibraryExW C:\\Windows\\system32\\wlanapi.dll");
    expected.push_back(std::string("find-first ") + kFolder + "\\*.xml");
    EXPECT_EQ(Seq(), expected) << winsim::DumpTimeline();
    ASSERT_EQ(winsim::Processes().size(), 1u);
    EXPECT_EQ(winsim::Processes()[0].redirectionOff, IsWow64Code(code));
    EXPECT_FALSE(winsim::RedirectionOff());
    EXPECT_EQ(winsim::Now(), 0u);
}

TEST_P(WlanTransferCodes, RestoreAddsLastFoundFirstAndPausesAfterEveryCommand) {
    const int code = GetParam();
    code_ = code;
    winsim::AddFile(std::string(kFolder) + "\\a.xml");
    winsim::AddFile(std::string(kFolder) + "\\b.xml");

    EXPECT_EQ(Run("/r"), RunOutcome::Done);

    // The search, both commands and both pauses, the last one included, with redirection off; after
    // its pause each add has ended, and its exit code is read without waiting.
    EXPECT_EQ(Seq(), Wrapped(code, {std::string("find-first ") + kPattern, "process " + Add("b.xml"), "sleep 3000",
                                    "wait 0 ended " + Add("b.xml"), "process " + Add("a.xml"), "sleep 3000",
                                    "wait 0 ended " + Add("a.xml")}))
        << winsim::DumpTimeline();
    ASSERT_EQ(winsim::Processes().size(), 2u);
    EXPECT_EQ(winsim::Processes()[0].t, 0u);
    EXPECT_EQ(winsim::Processes()[1].t, 3000u);
    for (const winsim::ProcessStart& p : winsim::Processes()) EXPECT_EQ(p.redirectionOff, IsWow64Code(code));
    EXPECT_EQ(winsim::Now(), 6000u);
    EXPECT_FALSE(winsim::RedirectionOff());
    EXPECT_EQ(winsim::OpenHandleCount(), 0);
}

TEST_P(WlanTransferCodes, RestoreWithNothingToAddFindsNoProfilesAndStillRestoresRedirection) {
    const int code = GetParam();
    code_ = code;
    struct Folder {
        const char* what;
        std::vector<std::string> entries;  // "" alone: the folder is not there at all
    };
    const Folder folders[] = {{"no folder", {""}}, {"empty folder", {}}, {"no xml", {"notes.txt", "a.xml.bak"}}};
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.what);
        SetUp();
        code_ = code;
        if (f.entries != std::vector<std::string>{""}) winsim::AddDirectory(kFolder);
        for (const std::string& e : f.entries)
            if (!e.empty()) winsim::AddFile(std::string(kFolder) + "\\" + e);

        EXPECT_EQ(Run("/r"), RunOutcome::NoProfiles);

        EXPECT_EQ(Seq(), Wrapped(code, {std::string("find-first ") + kPattern})) << winsim::DumpTimeline();
        EXPECT_FALSE(winsim::RedirectionOff());
        EXPECT_EQ(winsim::Now(), 0u);
        EXPECT_EQ(winsim::OpenHandleCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(VistaAndSeven, WlanTransferCodes,
                         ::testing::Values(OS_VISTA, OS_VISTA_WOW64, OS_WIN7, OS_WIN7_WOW64),
                         [](const ::testing::TestParamInfo<int>& info) { return "Code" + std::to_string(info.param); });

// ---- However many profiles there are, every one goes back --------------------------------------

class WlanTransferMany : public WlanTransferSim, public ::testing::WithParamInterface<int> {};

TEST_P(WlanTransferMany, EveryEntryIsAddedLastFoundFirstInsideOneRedirection) {
    const int count = GetParam();
    code_ = OS_WIN7_WOW64;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("profile-" + std::to_string(1000 + i) + ".xml");
        winsim::AddFile(std::string(kFolder) + "\\" + names.back());
    }

    EXPECT_EQ(Run("/r"), RunOutcome::Done);

    std::vector<std::string> work = {std::string("find-first ") + kPattern};
    for (int i = count - 1; i >= 0; --i) {
        work.push_back("process " + Add(names[i]));
        work.push_back("sleep 3000");
        work.push_back("wait 0 ended " + Add(names[i]));
    }
    EXPECT_EQ(Seq(), Wrapped(OS_WIN7_WOW64, work));
    EXPECT_EQ(winsim::Now(), 3000u * count);
    EXPECT_FALSE(winsim::RedirectionOff());
    EXPECT_EQ(winsim::OpenHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(AroundTheOldTable, WlanTransferMany, ::testing::Values(64, 65, 300),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// ---- Refusals: one "[Refused]" line each, no process, nothing cut ------------------------------

struct RefusalCase {
    std::string name;
    std::string exe;
    std::string connection;
    std::vector<std::string> files;  // in the profile folder beside `exe`
    const char* mode;
    std::vector<std::string> commands;  // the ones that must still start, in order
    std::vector<std::string> refusals;  // one text each refusal line must hold, in order
    DWORD forcedLength = 0;             // GetModuleFileNameA's answer forced, when not 0...
    DWORD forcedError = 0;              // ...or when this is not 0
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

std::string Dir(size_t length) { return "D:\\" + std::string(length - 3, 'd'); }

std::vector<RefusalCase> RefusalCases() {
    std::vector<RefusalCase> cases;
    const std::string quoted = "Home \"Lab\" Net";
    // A table, each case on a row or two, which the formatter would stretch to a line a field.
    // clang-format off
    cases.push_back({"ExportConnectionWithQuote", kExe, quoted, {}, "/b", {}, {"connection name holds a double quote"}});
    cases.push_back({"AddConnectionWithQuoteRefusesEveryCommand", kExe, quoted, {"a.xml", "b.xml"}, "/r", {},
                     {"for b.xml: the connection name holds a double quote",
                      "for a.xml: the connection name holds a double quote"}});
    cases.push_back({"AddFileNameWithQuoteRefusesThatOneOnly", kExe, kConnection, {"a.xml", "b\"c.xml", "d.xml"}, "/r", {Add("d.xml"), Add("a.xml")}, {"for b\"c.xml: the file name holds a double quote"}});

    // The add command: prefix 33 + folder prefix 118 + file 250 + 13 + connection + 1.
    const std::string longDir = Dir(103);
    const std::string longFile = std::string(246, 'f') + ".xml";
    const std::string prefix = longDir + "\\ProfileBackup";
    cases.push_back({"AddCommandOf599Starts", longDir + "\\tool.exe", std::string(184, 'c'), {longFile}, "/r",
                     {Add(longFile, prefix, std::string(184, 'c'))}, {}});
    cases.push_back({"AddCommandOf600IsRefused", longDir + "\\tool.exe", std::string(185, 'c'), {longFile, "a.xml"},
                     "/r", {Add("a.xml", prefix, std::string(185, 'c'))},
                     {"add profile: the command line would be 600 characters, more than 599"}});

    // The export folder's search pattern: the directory and "\ProfileBackup\Exporting\*.xml", where
    // netsh writes and the backup then looks.
    cases.push_back({"ExportPatternOf259Starts", Dir(229) + "\\t.exe", kConnection, {}, "/b",
                     {Export(Dir(229) + "\\ProfileBackup")}, {}});
    cases.push_back({"ExportPatternOf260IsRefused", Dir(230) + "\\t.exe", kConnection, {}, "/b", {},
                     {"export profile: the export folder's search pattern would be 260 characters, more than 259"}});

    // The search pattern: the directory, "\ProfileBackup\" and "*.xml".
    cases.push_back({"SearchPatternOf259Searches", Dir(239) + "\\t.exe", kConnection, {"a.xml"}, "/r",
                     {Add("a.xml", Dir(239) + "\\ProfileBackup")}, {}});
    cases.push_back({"SearchPatternOf260IsRefused", Dir(240) + "\\t.exe", kConnection, {"a.xml"}, "/r", {},
                     {"search pattern would be 260 characters, more than 259"}});

    // The executable's path: whole at 259 characters, cut at 260, or not given at all.
    const std::string exe259 = "D:\\" + std::string(252, 'n') + ".exe";
    cases.push_back({"ExePathOf259InTheDriveRoot", exe259, kConnection, {}, "/b", {Export("D:\\ProfileBackup")}, {}});
    const std::string exe260 = "D:\\" + std::string(253, 'n') + ".exe";
    for (const char* mode : {"/b", "/r"}) {
        const std::string m = mode[1] == 'b' ? "Backup" : "Restore";
        cases.push_back({"ExePathOf260" + m, exe260, kConnection, {"a.xml"}, mode, {},
                         {"executable's path could not be read whole"}});
        RefusalCase failed{"ExePathNotGiven" + m, kExe, kConnection, {"a.xml"}, mode, {},
                           {"executable's path could not be read whole"}};
        failed.forcedError = ERROR_ACCESS_DENIED;
        cases.push_back(failed);
        // A quote in the folder would end the quoted folder or file value early.
        cases.push_back({"ExeFolderWithQuote" + m, "D:\\a\"b\\tool.exe", kConnection, {"x.xml"}, mode, {},
                         {"folder path holds a double quote"}});
    }
    // clang-format on
    return cases;
}

class WlanTransferRefusals : public WlanTransferSim, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WlanTransferRefusals, RefusedCommandsAreTracedAndNeverStartedOrCut) {
    const RefusalCase& c = GetParam();
    winsim::SetModuleFileName(c.exe);
    if (c.forcedLength || c.forcedError) winsim::SetModuleFileNameResult(c.forcedLength, c.forcedError);
    const std::string exeFolder = c.exe.substr(0, c.exe.rfind('\\'));
    if (exeFolder.size() > 2) winsim::AddDirectory(exeFolder);  // the executable lies in it
    const std::string folder = exeFolder + "\\ProfileBackup";
    for (const std::string& f : c.files) winsim::AddFile(folder + "\\" + f);

    // Any refusal leaves a profile unsaved or not put back. netsh exports nothing here, so a backup
    // that ran well found no profile.
    ExportWrites({});
    const RunOutcome ran = c.mode[1] == 'b' ? RunOutcome::NoProfiles : RunOutcome::Done;
    EXPECT_EQ(Run(c.mode, c.connection), c.refusals.empty() ? ran : RunOutcome::PartlyDone);

    EXPECT_EQ(Commands(), c.commands);
    const std::vector<std::string> lines = Refusals();
    ASSERT_EQ(lines.size(), c.refusals.size()) << winsim::DumpTimeline();
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(c.refusals[i]), std::string::npos) << lines[i];
        EXPECT_LE(lines[i].size(), 254u);
    }
    // A refused command has no netsh to wait for; a started one still gets its pause.
    EXPECT_EQ(winsim::Events({"sleep"}).size(), c.mode[1] == 'r' ? c.commands.size() : 0u);
    EXPECT_EQ(winsim::OpenHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WlanTransferRefusals, ::testing::ValuesIn(RefusalCases()),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// ---- A kernel32 without the redirection functions ----------------------------------------------

struct MissingCase {
    const char* name;
    bool kernel32Loadable;
    const char* removedExport;  // or null
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class WlanTransferMissing : public WlanTransferSim, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(WlanTransferMissing, RedirectionIsLeftAsItIsAndTheTransferGoesOn) {
    const MissingCase& c = GetParam();
    for (const char* mode : {"/b", "/r"}) {
        SCOPED_TRACE(mode);
        // A lookup that worked earlier in the process must not be trusted now.
        SetUp();
        code_ = OS_VISTA_WOW64;
        ASSERT_EQ(Run("/b"), RunOutcome::Done);
        ASSERT_EQ(winsim::Events({"redirect-off"}).size(), 1u);

        SetUp();
        code_ = OS_VISTA_WOW64;
        winsim::SetKernel32Loadable(c.kernel32Loadable);
        if (c.removedExport) winsim::RemoveExport(c.removedExport);
        winsim::AddFile(std::string(kFolder) + "\\a.xml");

        EXPECT_EQ(Run(mode), RunOutcome::Done);

        EXPECT_TRUE(winsim::Events({"redirect-off", "redirect-on"}).empty()) << winsim::DumpTimeline();
        ASSERT_EQ(winsim::Processes().size(), 1u);
        EXPECT_EQ(winsim::Processes()[0].cmdLine, mode[1] == 'b' ? std::string(kExport) : Add("a.xml"));
        EXPECT_FALSE(winsim::Processes()[0].redirectionOff);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernel32, WlanTransferMissing,
                         ::testing::Values(MissingCase{"NotLoadable", false, nullptr},
                                           MissingCase{"NoDisable", true, "Wow64DisableWow64FsRedirection"},
                                           MissingCase{"NoRevert", true, "Wow64RevertWow64FsRedirection"}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// ---- Redirection that cannot be turned off ------------------------------------------------------

namespace {

TEST_F(WlanTransferSim, RedirectionThatWillNotTurnOffIsTracedAndNeverTurnedBackOn) {
    for (const char* mode : {"/b", "/r"}) {
        SCOPED_TRACE(mode);
        SetUp();
        code_ = OS_WIN7_WOW64;
        winsim::AddFile(std::string(kFolder) + "\\a.xml");
        winsim::FailCall("Wow64DisableWow64FsRedirection", 1, ERROR_ACCESS_DENIED);

        EXPECT_EQ(Run(mode), RunOutcome::Done);

        // Nothing was turned off, so nothing may be "restored" either: a revert with whatever the
        // failed call left would switch redirection for the rest of the thread.
        EXPECT_TRUE(winsim::Events({"redirect-off", "redirect-on"}).empty()) << winsim::DumpTimeline();
        ASSERT_EQ(winsim::Processes().size(), 1u);
        EXPECT_EQ(winsim::Processes()[0].cmdLine, mode[1] == 'b' ? std::string(kExport) : Add("a.xml"));
        EXPECT_FALSE(winsim::Processes()[0].redirectionOff);
        std::vector<std::string> lines;
        for (const testsupport::Received& r : testsupport::ReceivedBy(viewer_))
            if (r.Text().compare(0, 13, "[Redirection]") == 0) lines.push_back(r.Text());
        EXPECT_EQ(lines, std::vector<std::string>{"[Redirection]could not turn file-system redirection off (error 5); "
                                                  "the 32-bit netsh runs"});
    }
}

}  // namespace

// ---- Whole runs of the tool: the transfer inside a backup or a restore -----------------------------

namespace {

// The tool's whole run, from its command line, on a fresh machine.
class WlanTransferRun : public WholeRunTest {};

// ---- The backup waits for its export --------------------------------------------------------------

struct WaitCase {
    const char* name;
    DWORD major, minor;
    bool wow64;
    const char* mode;
    DWORD netshRuns, devconRuns;  // how long each program runs; INFINITE: for ever
    DWORD end;
    size_t timeoutLines;
};

class ExportWait : public WlanTransferRun, public ::testing::WithParamInterface<WaitCase> {};

// The backup ends once its export has ended, or at the 60 s bound; the rescan is never waited for,
// and the restore's adds and device commands keep their fixed pauses.
TEST_P(ExportWait, OnlyTheBackupsExportIsWaitedForAndOnlyUpToTheBound) {
    const WaitCase& c = GetParam();
    SetWindows(c.major, c.minor, c.wow64);
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    InstallAdapter();
    winsim::AddFile(kBackupFolder + "\\a.xml");
    winsim::AddFile(kBackupFolder + "\\b.xml");
    testsupport::RecordSavedFiles(kBackupFolder, kPrefix, kConnection, {"a.xml", "b.xml"});
    if (c.major == 5) SetBinary(kServiceKey, StaticName(0), Profile(0));
    winsim::SetProgramRunTime("netsh", c.netshRuns);
    winsim::SetProgramRunTime("devcon", c.devconRuns);

    RunTool(std::string(c.mode) + " " + kPrefix);

    EXPECT_EQ(EndTime(), c.end) << winsim::DumpTimeline();
    EXPECT_EQ(LinesStartingWith(viewer, "[Timeout]").size(), c.timeoutLines);
    // Under WOW64 the redirection is back on when the run ends, whatever the wait did.
    EXPECT_FALSE(winsim::RedirectionOff());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportWait,
    ::testing::Values(WaitCase{"BackupEndsAfterASlowExport", 6, 1, false, "/b", 2500, 0, 2500, 0},
                      WaitCase{"BackupEndsAfterASlowExportUnderWow64", 6, 1, true, "/b", 7000, 0, 7000, 0},
                      WaitCase{"BackupOfAnExportThatNeverEndsEndsAtTheBound", 6, 1, false, "/b", INFINITE, 0, 60000, 1},
                      WaitCase{"BackupDoesNotWaitForTheRescan", 6, 1, false, "/b", 0, INFINITE, 0, 0},
                      WaitCase{"XpBackupWaitsForNothing", 5, 1, false, "/b", INFINITE, INFINITE, 0, 0},
                      // Adds that never end keep their pace, then are waited for together, 30 s at most, each named.
                      WaitCase{"RestoreAddsKeepTheirPausesAndAreWaitedForOnceAtTheEnd", 6, 1, false, "/r", INFINITE,
                               INFINITE, 42000, 2},
                      // devcon disable and enable are each waited for, 30 s at most, around the fixed pauses.
                      WaitCase{"XpRestoreKeepsItsPausesAndWaitsForDevconOnlySoLong", 5, 1, false, "/r", INFINITE,
                               INFINITE, 79000, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The slow export has written its files by the time the run ends: the wait lies between the
// export's start and the end of the run.
TEST_F(WlanTransferRun, BackupWaitsBetweenTheExportsStartAndTheEnd) {
    SetWindows(6, 1);
    InstallAdapter();
    winsim::SetProgramRunTime("netsh", 4000);
    RunTool(std::string("/b ") + kPrefix);
    std::vector<std::string> story;
    for (const auto& e : RunEvents({"process", "wait", "dialog-end"}))
        story.push_back(std::to_string(e.t) + " " + e.kind + " " + e.detail.substr(0, 30));
    EXPECT_EQ(story, (std::vector<std::string>{"0 process devcon rescan", "0 process netsh wlan export profile fold",
                                               "4000 wait 4000 ended netsh wlan export p", "4000 dialog-end 0"}));
}

// ---- A profile listing cut short ----------------------------------------------------------------------

struct ListingCase {
    const char* name;
    int failingNext;  // which FindNextFileW call fails
    DWORD error;
    std::vector<std::string> added;  // in the order netsh is asked
    const char* line;                // the "[Incomplete]" line, or null
};

class ListingCut : public WlanTransferRun, public ::testing::WithParamInterface<ListingCase> {};

// Everything the listing yielded is added, the last found first as always, and one trace line
// says the listing ended early, so a partial restore is never silent. "No more files" is the
// ordinary end and says nothing.
TEST_P(ListingCut, RestoresWhatWasFoundAndSaysTheListingEndedEarly) {
    const ListingCase& c = GetParam();
    SetWindows(6, 1);
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    InstallAdapter();
    for (const char* f : {"home.xml", "office.xml", "cafe.xml"}) winsim::AddFile(kBackupFolder + "\\" + f);
    testsupport::RecordSavedFiles(kBackupFolder, kPrefix, kConnection, {"home.xml", "office.xml", "cafe.xml"});
    winsim::FailCall("FindNextFileW", c.failingNext, c.error);

    RunTool(std::string("/r ") + kPrefix);

    std::vector<std::string> added;
    for (const std::string& cmd : Commands()) {
        const std::string head = "netsh wlan add profile filename=\"" + kBackupFolder + "\\";
        if (cmd.compare(0, head.size(), head) == 0)
            added.push_back(cmd.substr(head.size(), cmd.find('"', head.size()) - head.size()));
    }
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(LinesStartingWith(viewer, "[Incomplete]"),
              c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    EXPECT_TRUE(LinesStartingWith(viewer, "[Refused]").empty());
    EXPECT_EQ(EndTime(), 6000u + 3000u * static_cast<DWORD>(c.added.size()));
}

// A table, each case on a row or two, which the formatter would stretch to a line a field.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ListingCut,
    ::testing::Values(
        ListingCase{"FirstNextFails", 1, ERROR_NOT_ENOUGH_MEMORY, {"home.xml"},
                    "[Incomplete]profile listing ended early: error 8; adding the 1 profiles found"},
        ListingCase{"SecondNextFails", 2, ERROR_ACCESS_DENIED, {"office.xml", "home.xml"},
                    "[Incomplete]profile listing ended early: error 5; adding the 2 profiles found"},
        // "No more files" is how every listing ends, whenever it comes; but the record names a
        // third file the listing never yielded, and that is said.
        ListingCase{"NoMoreFilesIsTheOrdinaryEnd", 2, ERROR_NO_MORE_FILES, {"office.xml", "home.xml"},
                    "[Incomplete]cafe.xml is in the record of the last backup and not in the profile folder"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
