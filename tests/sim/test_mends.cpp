// Whole runs on winsim around five faults an installer would meet: a trace viewer that has
// stopped answering, programs planted in the current folder, an export still running when the
// backup ends, an empty hardware-ID prefix, and a profile listing cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "process/run_hidden.h"
#include "sim_fixture.h"
#include "support/wide.h"

using namespace simtest;

namespace {

const std::string kToolDir = "C:\\Program Files\\Corvane";
const std::string kDownloads = "C:\\Users\\Public\\Downloads";
const std::string kSystemNetsh = "C:\\Windows\\system32\\netsh.exe";
const std::string kToolDevcon = kToolDir + "\\devcon.exe";

class Mends : public WholeRunTest {
protected:
    void XpProfilesInInterfaceKey(int n) {
        for (int i = 0; i < n; ++i) SetBinary(Ifc(), StaticName(i), Profile(i));
    }
};

// ---- A trace viewer that has stopped answering ------------------------------------------------

enum class ViewerState { Answers, StopsNow, StoppedLongAgo };

struct ViewerCase {
    const char* name;
    DWORD major, minor;
    const char* mode;
    ViewerState viewer;
    DWORD end;          // virtual time of the run's end
    size_t lines;       // trace lines the viewer received
};

class HungViewer : public Mends, public ::testing::WithParamInterface<ViewerCase> {};

// Each line waits at most a second for a viewer whose thread has stopped; once the system calls
// the window hung (5 s of silence) the sends give up at once. The run's work is the same in every
// case: the profiles are moved, the commands started.
TEST_P(HungViewer, RunEndsWithinTheBoundAndDoesItsWholeJob) {
    const ViewerCase& c = GetParam();
    SetWindows(c.major, c.minor);
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    if (c.viewer != ViewerState::Answers) winsim::HangWindow(viewer, c.viewer == ViewerState::StoppedLongAgo);
    InstallAdapter();
    bool xp = c.major == 5;
    bool backup = std::string(c.mode) == "/b";
    if (xp && backup) XpProfilesInInterfaceKey(3);
    if (xp && !backup)
        for (int i = 0; i < 3; ++i) SetBinary(kServiceKey, StaticName(i), Profile(i));

    RunTool(std::string(c.mode) + " " + kPrefix);

    EXPECT_EQ(EndTime(), c.end) << winsim::DumpTimeline();
    EXPECT_EQ(Lines(viewer).size(), c.lines);
    if (xp) {
        const std::string done = backup ? std::string(kServiceKey) : Ifc();
        EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, done).size(), 3u) << "every profile moved";
    }
    std::vector<std::string> expected{"devcon rescan"};
    if (!xp)
        expected.push_back("netsh wlan export profile folder=\"" + kBackupFolder +
                           "\" interface=\"Wireless Network Connection\"");
    if (xp && !backup) {
        expected.push_back("devcon disable *PID_BBBB*");
        expected.push_back("devcon enable *PID_BBBB*");
    }
    EXPECT_EQ(Commands(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HungViewer,
    ::testing::Values(
        // A viewer that answers gets every line (the run line, then two per command), and nothing waits.
        ViewerCase{"XpBackupViewerAnswers", 5, 1, "/b", ViewerState::Answers, 0, 3},
        ViewerCase{"XpRestoreViewerAnswers", 5, 1, "/r", ViewerState::Answers, 19000, 7},
        // Three lines, a second each.
        ViewerCase{"XpBackupViewerStops", 5, 1, "/b", ViewerState::StopsNow, 3000, 0},
        ViewerCase{"Win7BackupViewerStops", 6, 1, "/b", ViewerState::StopsNow, 5000, 0},
        // The run line and the rescan's two lines cost 3 s; by the device commands the window is
        // known hung.
        ViewerCase{"XpRestoreViewerStops", 5, 1, "/r", ViewerState::StopsNow, 22000, 0},
        ViewerCase{"XpBackupViewerStoppedLongAgo", 5, 1, "/b", ViewerState::StoppedLongAgo, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Programs come from where they belong -------------------------------------------------------

// Copies of both programs dropped into the current folder (a download folder) are never started,
// and the command lines and their trace lines are the same as ever.
TEST_F(Mends, PlantedProgramsInTheCurrentFolderNeverRun) {
    SetWindows(5, 1);
    InstallAdapter();
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    winsim::AddFile(kDownloads + "\\devcon.exe");
    winsim::AddFile(kDownloads + "\\netsh.exe");
    for (int i = 0; i < 2; ++i) SetBinary(kServiceKey, StaticName(i), Profile(i));
    RunTool(std::string("/r ") + kPrefix);

    ASSERT_EQ(winsim::Processes().size(), 3u) << winsim::DumpTimeline();
    for (const winsim::ProcessStart& p : winsim::Processes()) {
        EXPECT_TRUE(p.started) << p.cmdLine;
        EXPECT_EQ(p.image, kToolDevcon) << p.cmdLine;
    }
    EXPECT_EQ(LinesStartingWith(viewer, "[CreateProcess]"),
              (std::vector<std::string>{"[CreateProcess]cmdLine=devcon rescan",
                                        "[CreateProcess]cmdLine=devcon disable *PID_BBBB*",
                                        "[CreateProcess]cmdLine=devcon enable *PID_BBBB*"}));

    winsim::Reset();
    SetWindows(6, 1);
    InstallAdapter();
    winsim::AddFile(kDownloads + "\\devcon.exe");
    winsim::AddFile(kDownloads + "\\netsh.exe");
    winsim::AddFile(kToolDir + "\\netsh.exe");  // beside the tool is no place for netsh either
    RunTool(std::string("/b ") + kPrefix);
    ASSERT_EQ(winsim::Processes().size(), 2u);
    EXPECT_EQ(winsim::Processes()[0].image, kToolDevcon);
    EXPECT_EQ(winsim::Processes()[1].image, kSystemNetsh);
}

struct SearchCase {
    const char* name;
    const char* command;
    std::vector<std::string> remove;   // files the fresh machine has that this case takes away
    std::vector<std::string> add;      // files (a trailing backslash: a folder) this case puts down
    const char* path;                  // PATH, or null to keep the fresh machine's
    const char* image;                 // the file started, or null: none, a failed start
};

class ProgramSearch : public Mends, public ::testing::WithParamInterface<SearchCase> {};

// devcon: the tool's folder, the system folder, the Windows folder, absolute PATH entries; netsh:
// the system folder alone. Never the current folder, never a relative PATH entry. A program found
// nowhere is a failed start with the platform's "not found", traced as always.
TEST_P(ProgramSearch, StartsTheFileFromTheFirstPlaceThatHoldsItOrNone) {
    const SearchCase& c = GetParam();
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    winsim::SetCurrentFolder(kDownloads);
    for (const std::string& f : c.remove) ASSERT_TRUE(DeleteFileA(f.c_str())) << f;
    for (const std::string& f : c.add) {
        if (f.back() == '\\')
            winsim::AddDirectory(f.substr(0, f.size() - 1));
        else
            winsim::AddFile(f);
    }
    if (c.path) winsim::SetEnvironment("PATH", c.path);
    std::string command = c.command;
    std::vector<wchar_t> buffer = testsupport::WideCommand(command);

    RunHidden(buffer.data());

    std::vector<std::string> started;
    for (const auto& p : winsim::Processes())
        if (p.started) started.push_back(p.image);
    EXPECT_EQ(started, c.image ? std::vector<std::string>{c.image} : std::vector<std::string>{});
    EXPECT_EQ(Lines(viewer), (std::vector<std::string>{"[CreateProcess]cmdLine=" + command,
                                                       c.image ? "result=1 ret=0" : "result=0 ret=2"}));
    EXPECT_EQ(winsim::Processes().empty() ? command : winsim::Processes()[0].cmdLine, command);
}

std::vector<SearchCase> SearchCases() {
    const std::string sysDevcon = "C:\\Windows\\system32\\devcon.exe";
    const std::string winDevcon = "C:\\Windows\\devcon.exe";
    const std::string planted = kDownloads + "\\devcon.exe";
    return {
        {"DevconBesideTheToolFirst", "devcon rescan", {}, {sysDevcon, planted}, nullptr, kToolDevcon.c_str()},
        {"DevconFromTheSystemFolder", "devcon rescan", {kToolDevcon}, {sysDevcon, winDevcon, planted}, nullptr,
         "C:\\Windows\\system32\\devcon.exe"},
        {"DevconFromTheWindowsFolder", "devcon rescan", {kToolDevcon}, {winDevcon}, nullptr, "C:\\Windows\\devcon.exe"},
        {"DevconFromAnAbsolutePathEntry", "devcon rescan", {kToolDevcon},
         {"D:\\Tools\\devcon.exe", kDownloads + "\\tools\\devcon.exe", planted},
         "tools;.;D:\\Tools\\", "D:\\Tools\\devcon.exe"},
        {"DevconFromAQuotedPathEntry", "devcon rescan", {kToolDevcon}, {"D:\\Driver Kit\\devcon.exe"},
         "\"D:\\Driver Kit\"", "D:\\Driver Kit\\devcon.exe"},
        {"AFolderNamedDevconIsSkipped", "devcon rescan", {kToolDevcon}, {kToolDevcon + "\\", sysDevcon}, nullptr,
         "C:\\Windows\\system32\\devcon.exe"},
        // Only in the current folder, directly or through relative PATH entries: not started.
        {"DevconOnlyInTheCurrentFolder", "devcon rescan", {kToolDevcon},
         {planted, kDownloads + "\\tools\\devcon.exe"}, ".;tools;C:devcon", nullptr},
        // A name that carries a path is not followed wherever it points.
        {"ANameWithAPathIsNotStarted", "..\\Downloads\\devcon rescan", {}, {planted}, nullptr, nullptr},
        {"NetshFromTheSystemFolder", "netsh wlan add profile filename=\"x.xml\" interface=\"W\"", {},
         {kToolDir + "\\netsh.exe", kDownloads + "\\netsh.exe"}, nullptr, kSystemNetsh.c_str()},
        {"NetshNowhereButBesideTheToolAndHere", "netsh wlan export profile folder=\"x\" interface=\"W\"",
         {kSystemNetsh}, {kToolDir + "\\netsh.exe", kDownloads + "\\netsh.exe", "D:\\Tools\\netsh.exe"}, "D:\\Tools",
         nullptr},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramSearch, ::testing::ValuesIn(SearchCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// With the system folder unknown there is no netsh to start, and none is looked for elsewhere:
// a failed start with the reason the platform gave.
TEST_F(Mends, NetshWithTheSystemFolderUnreadableIsAFailedStartWithThePlatformsReason) {
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    winsim::AddFile(kToolDir + "\\netsh.exe");
    winsim::AddFile(kDownloads + "\\netsh.exe");
    winsim::FailCall("GetSystemDirectoryW", 1, ERROR_ACCESS_DENIED);
    const char cmdLine[] = "netsh wlan export profile folder=\"x\" interface=\"W\"";
    std::vector<wchar_t> buffer = testsupport::WideCommand(cmdLine);
    RunHidden(buffer.data());
    EXPECT_TRUE(winsim::Processes().empty());
    EXPECT_EQ(Lines(viewer), (std::vector<std::string>{std::string("[CreateProcess]cmdLine=") + cmdLine,
                                                       "result=0 ret=5"}));
}

// ---- The backup waits for its export --------------------------------------------------------------

struct WaitCase {
    const char* name;
    DWORD major, minor;
    bool wow64;
    const char* mode;
    DWORD netshRuns, devconRuns;   // how long each program runs; INFINITE: for ever
    DWORD end;
    size_t timeoutLines;
};

class ExportWait : public Mends, public ::testing::WithParamInterface<WaitCase> {};

// The backup ends once its export has ended, or at the 60 s bound; nothing else is waited for:
// the rescan, the device commands and the restore's adds keep their fixed pauses.
TEST_P(ExportWait, OnlyTheBackupsExportIsWaitedForAndOnlyUpToTheBound) {
    const WaitCase& c = GetParam();
    SetWindows(c.major, c.minor, c.wow64);
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    InstallAdapter();
    winsim::AddFile(kBackupFolder + "\\a.xml");
    winsim::AddFile(kBackupFolder + "\\b.xml");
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
                      WaitCase{"BackupOfAnExportThatNeverEndsEndsAtTheBound", 6, 1, false, "/b", INFINITE, 0, 60000,
                               1},
                      WaitCase{"BackupDoesNotWaitForTheRescan", 6, 1, false, "/b", 0, INFINITE, 0, 0},
                      WaitCase{"XpBackupWaitsForNothing", 5, 1, false, "/b", INFINITE, INFINITE, 0, 0},
                      WaitCase{"RestoreAddsKeepTheirPauses", 6, 1, false, "/r", INFINITE, INFINITE, 12000, 0},
                      WaitCase{"XpRestoreKeepsItsPauses", 5, 1, false, "/r", INFINITE, INFINITE, 19000, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The slow export has written its files by the time the run ends: the wait lies between the
// export's start and the end of the run.
TEST_F(Mends, BackupWaitsBetweenTheExportsStartAndTheEnd) {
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

// ---- An empty prefix is refused ---------------------------------------------------------------------

// A command line that ends in a blank would look up the first adapter listed, another one than
// meant. It is refused like a line without a blank: the rescan, then the end, nothing looked up.
TEST_F(Mends, EmptyPrefixEndsAtOnceWithNothingLookedUpOrMoved) {
    for (const char* args : {"/b ", "/r ", "/b    ", "/r USB\\VID_AAAA&PID_BBBB "}) {
        SCOPED_TRACE(args);
        winsim::Reset();
        SetWindows(5, 1);
        InstallAdapter();
        XpProfilesInInterfaceKey(2);
        SetBinary(kServiceKey, StaticName(5), Profile(5));
        RunTool(args);
        EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
        EXPECT_EQ(EndTime(), 0u);
        EXPECT_TRUE(RunEvents({"reg-open", "reg-set", "reg-delete", "timer-set"}).empty()) << winsim::DumpTimeline();
        EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc()).size(), 2u);
        EXPECT_TRUE(winsim::ValueExists(HKEY_LOCAL_MACHINE, kServiceKey, StaticName(5)));
    }
}

// ---- A profile listing cut short ----------------------------------------------------------------------

struct ListingCase {
    const char* name;
    int failingNext;              // which FindNextFileA call fails
    DWORD error;
    std::vector<std::string> added;   // in the order netsh is asked
    const char* line;                 // the "[Incomplete]" line, or null
};

class ListingCut : public Mends, public ::testing::WithParamInterface<ListingCase> {};

// Everything the listing yielded is added, the last found first as always, and one trace line
// says the listing ended early, so a partial restore is never silent. "No more files" is the
// ordinary end and says nothing.
TEST_P(ListingCut, RestoresWhatWasFoundAndSaysTheListingEndedEarly) {
    const ListingCase& c = GetParam();
    SetWindows(6, 1);
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    InstallAdapter();
    for (const char* f : {"home.xml", "office.xml", "cafe.xml"}) winsim::AddFile(kBackupFolder + "\\" + f);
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

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingCut,
    ::testing::Values(
        ListingCase{"FirstNextFails", 1, ERROR_NOT_ENOUGH_MEMORY, {"home.xml"},
                    "[Incomplete]profile listing ended early: error 8; adding the 1 profiles found"},
        ListingCase{"SecondNextFails", 2, ERROR_ACCESS_DENIED, {"office.xml", "home.xml"},
                    "[Incomplete]profile listing ended early: error 5; adding the 2 profiles found"},
        // "No more files" is how every listing ends, whenever it comes: nothing to say.
        ListingCase{"NoMoreFilesIsTheOrdinaryEnd", 2, ERROR_NO_MORE_FILES, {"office.xml", "home.xml"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
