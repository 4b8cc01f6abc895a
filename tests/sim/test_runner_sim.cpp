// The hidden runner on winsim: the exact start it makes, that it leaks and waits for nothing,
// and which error value its trace reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "process/run_hidden.h"
#include "support/viewer_window.h"
#include "support/wide.h"
#include "winsim/control.h"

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
    std::vector<std::string> Traced() const {
        std::vector<std::string> out;
        for (const testsupport::Received& r : testsupport::ReceivedBy(viewer_)) out.push_back(r.Text());
        return out;
    }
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
    EXPECT_EQ(calls, (std::vector<std::string>{"GetSystemDirectoryW", "GetFileAttributesW", "CreateProcessW",
                                               "CloseHandle", "CloseHandle", "WideCharToMultiByte",
                                               "WideCharToMultiByte", "FindWindowA", "SendMessageTimeoutA",
                                               "FindWindowA", "SendMessageTimeoutA"}));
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
    EXPECT_EQ(seen, (std::vector<std::string>{"process devcon rescan  [failed 2]",
                                              "copydata [CreateProcess]cmdLine=devcon rescan",
                                              "copydata result=0 ret=2"}))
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

}  // namespace
