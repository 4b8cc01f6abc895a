// The hidden runner on winsim: the exact start it makes, that it leaks and waits for nothing,
// which error value its trace reports, and which file it starts: never one planted in the
// current folder or reached through a relative PATH entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "process/run_hidden.h"
#include "sim_fixture.h"
#include "support/wide.h"
#include "winsim/control.h"

using namespace simtest;

namespace {

class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        winsim::Reset();
        viewer_ = winsim::AddWindow("TMainFrame", "TRACE Window");
    }
    void Run(const char* cmdLine) {
        std::vector<wchar_t> buffer = testsupport::WideCommand(cmdLine);
        RunHidden(buffer.data());
    }
    std::vector<std::string> Traced() const { return Lines(viewer_); }
    HWND viewer_ = nullptr;
};

TEST_F(Runner, StartsTheCommandHiddenWithTheStatedArguments) {
    Run("devcon rescan");

    ASSERT_EQ(winsim::Processes().size(), 1u);
    const winsim::ProcessStart& p = winsim::Processes()[0];
    // Named outright, never searched for: the file beside the tool.
    EXPECT_EQ(p.appName, "C:\\Program Files\\Corvane\\devcon.exe");
    EXPECT_EQ(p.cmdLine, "devcon rescan");
    EXPECT_TRUE(p.processAttrsNull);
    EXPECT_TRUE(p.threadAttrsNull);
    EXPECT_EQ(p.inheritHandles, FALSE);
    EXPECT_EQ(p.creationFlags, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    EXPECT_TRUE(p.environmentNull);
    EXPECT_TRUE(p.currentDirNull);
    EXPECT_TRUE(p.piGiven);

    // Only cb, the show-window flag and SW_HIDE; everything else of the record stays zero.
    const STARTUPINFOA& s = p.startup;
    EXPECT_EQ(s.cb, sizeof(STARTUPINFOW));
    EXPECT_EQ(s.dwFlags, static_cast<DWORD>(STARTF_USESHOWWINDOW));
    EXPECT_EQ(s.wShowWindow, SW_HIDE);
    EXPECT_EQ(s.lpReserved, nullptr);
    EXPECT_EQ(s.lpDesktop, nullptr);
    EXPECT_EQ(s.lpTitle, nullptr);
    const DWORD numbers[] = {s.dwX, s.dwY, s.dwXSize, s.dwYSize, s.dwXCountChars, s.dwYCountChars, s.dwFillAttribute};
    for (DWORD n : numbers) EXPECT_EQ(n, 0u);
    EXPECT_EQ(s.cbReserved2, 0);
    EXPECT_EQ(s.lpReserved2, nullptr);
    EXPECT_EQ(s.hStdInput, nullptr);
    EXPECT_EQ(s.hStdOutput, nullptr);
    EXPECT_EQ(s.hStdError, nullptr);
}

// The whole call as the platform sees it: netsh located in the system folder, one start, the
// child's two handles closed, then one fresh look-up and one bounded send per trace line. No wait
// of any kind, and no time passes.
TEST_F(Runner, ClosesTheChildsHandlesAndNeverWaitsForIt) {
    Run("netsh wlan export profile folder=\"C:\\x\" interface=\"W\"");

    EXPECT_EQ(winsim::OpenHandleCount(), 0);
    std::vector<std::string> calls;
    for (int i = 1; i <= winsim::CallCount(); ++i) calls.push_back(winsim::NameOfCall(i));
    // The command line's trace line is wide text: measured, then converted to the ANSI code page.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"GetSystemDirectoryW", "GetFileAttributesW", "CreateProcessW", "CloseHandle",
                                        "CloseHandle", "WideCharToMultiByte", "WideCharToMultiByte", "FindWindowA",
                                        "SendMessageTimeoutA", "FindWindowA", "SendMessageTimeoutA"}));
    EXPECT_EQ(winsim::Now(), 0u);
    EXPECT_TRUE(winsim::Events({"sleep"}).empty());
}

// Both lines come after the start, whatever its outcome, and nothing is closed for a start that
// gave no handles.
TEST_F(Runner, TracesAfterTheStartAndClosesNothingWhenItFailed) {
    winsim::FailProgram("devcon", ERROR_FILE_NOT_FOUND);
    Run("devcon rescan");

    EXPECT_EQ(winsim::CallCount("CloseHandle"), 0);
    std::vector<std::string> seen;
    for (const winsim::Event& e : winsim::Events({"process", "copydata"})) seen.push_back(e.kind + " " + e.detail);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"process devcon rescan  [failed 2]",
                                        "copydata [CreateProcess]cmdLine=devcon rescan", "copydata result=0 ret=2"}))
        << winsim::DumpTimeline();
}

struct ErrorCase {
    const char* name;
    void (*arrange)();
    const char* secondLine;
};

// "ret" is the last-error value as the start left it: read at once, before closing the handles
// (whose own failure must not show) or looking up the viewer can change it.
TEST_F(Runner, ReportsTheLastErrorTheStartLeft) {
    const ErrorCase cases[] = {
        {"success leaving no error", [] {}, "result=1 ret=0"},
        {"success leaving an error set",
         [] {
             winsim::SetLastErrorAfterStart(ERROR_ALREADY_EXISTS);
             winsim::FailCall("CloseHandle", 1, ERROR_INVALID_HANDLE);
         },
         "result=1 ret=183"},
        {"program refused", [] { winsim::FailProgram("devcon", ERROR_ACCESS_DENIED); }, "result=0 ret=5"},
        {"start failing", [] { winsim::FailCall("CreateProcessW", 1, ERROR_NOT_ENOUGH_MEMORY); }, "result=0 ret=8"},
        {"error beyond 2^31 shown signed", [] { winsim::FailProgram("devcon", 0xC0000142u); },
         "result=0 ret=-1073741502"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        Run("devcon rescan");
        EXPECT_EQ(Traced(), (std::vector<std::string>{"[CreateProcess]cmdLine=devcon rescan", c.secondLine}));
    }
}

// The command is started whole even when its trace line has to be cut.
TEST_F(Runner, StartsALongCommandWholeAndCutsOnlyItsTraceLine) {
    std::string cmdLine = "netsh wlan add profile filename=\"" + std::string(250, 'p') + ".xml\" interface=\"W\"";
    Run(cmdLine.c_str());

    ASSERT_EQ(winsim::Processes().size(), 1u);
    EXPECT_EQ(winsim::Processes()[0].cmdLine, cmdLine);
    std::vector<std::string> traced = Traced();
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0], ("[CreateProcess]cmdLine=" + cmdLine).substr(0, 254));
}

// Without a viewer the start is the same and nothing else happens.
TEST_F(Runner, WorksTheSameWithoutAViewer) {
    winsim::Reset();
    Run("devcon rescan");
    ASSERT_EQ(winsim::Processes().size(), 1u);
    EXPECT_TRUE(winsim::Processes()[0].started);
    EXPECT_TRUE(winsim::Events({"copydata"}).empty());
    EXPECT_EQ(winsim::OpenHandleCount(), 0);
}

// ---- Programs come from where they belong -------------------------------------------------------

const std::string kToolDir = "C:\\Program Files\\Corvane";
const std::string kDownloads = "C:\\Users\\Public\\Downloads";
const std::string kSystemNetsh = "C:\\Windows\\system32\\netsh.exe";
const std::string kToolDevcon = kToolDir + "\\devcon.exe";

// Whole runs and single starts on a fresh machine, whose tool folder holds devcon.exe.
class ProgramFolders : public WholeRunTest {};

// Copies of both programs dropped into the current folder (a download folder) are never started,
// and the command lines and their trace lines are the same as ever.
TEST_F(ProgramFolders, PlantedProgramsInTheCurrentFolderNeverRun) {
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
    std::vector<std::string> remove;  // files the fresh machine has that this case takes away
    std::vector<std::string> add;     // files (a trailing backslash: a folder) this case puts down
    const char* path;                 // PATH, or null to keep the fresh machine's
    const char* image;                // the file started, or null: none, a failed start
};

class ProgramSearch : public ProgramFolders, public ::testing::WithParamInterface<SearchCase> {};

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
    // A table, each case on a row or two, which the formatter would stretch to a line a field.
    // clang-format off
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
    // clang-format on
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramSearch, ::testing::ValuesIn(SearchCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// With the system folder unknown there is no netsh to start, and none is looked for elsewhere:
// a failed start with the reason the platform gave.
TEST_F(ProgramFolders, NetshWithTheSystemFolderUnreadableIsAFailedStartWithThePlatformsReason) {
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    winsim::AddFile(kToolDir + "\\netsh.exe");
    winsim::AddFile(kDownloads + "\\netsh.exe");
    winsim::FailCall("GetSystemDirectoryW", 1, ERROR_ACCESS_DENIED);
    const char cmdLine[] = "netsh wlan export profile folder=\"x\" interface=\"W\"";
    std::vector<wchar_t> buffer = testsupport::WideCommand(cmdLine);
    RunHidden(buffer.data());
    EXPECT_TRUE(winsim::Processes().empty());
    EXPECT_EQ(Lines(viewer),
              (std::vector<std::string>{std::string("[CreateProcess]cmdLine=") + cmdLine, "result=0 ret=5"}));
}

}  // namespace
