// The trace channel between processes, as it happens on a real window system: the runner starts
// the devcon double found beside this program, and the real trace viewer, corvane-trace.exe,
// writes what it received to its /log file. Also the viewer's own reading of WM_COPYDATA and the
// recording doubles the end-to-end tests rely on.
#include <gtest/gtest.h>

#include <windows.h>

// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "process/run_hidden.h"
#include "report/trace.h"
#include "support/wide.h"
#include "windows/bin_path.h"

namespace {

const char kViewerClass[] = "TMainFrame";
const char kViewerTitle[] = "TRACE Window";

std::string BinDir() { return WindowsPath(CORVANE_BIN_DIR); }

std::string OwnDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    std::string p(path, n < sizeof path ? n : 0);
    return p.substr(0, p.find_last_of('\\'));
}

std::string TempPath(const std::string& stem) {
    static int counter = 0;
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    char name[64];
    snprintf(name, sizeof name, "corvane-%s-%lu-%d", stem.c_str(), GetCurrentProcessId(), ++counter);
    std::string path = std::string(dir) + name;
    DeleteFileA(path.c_str());
    return path;
}

std::string ReadFileText(const std::string& path) {
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, NULL) && got > 0) text.append(chunk, got);
    CloseHandle(file);
    return text;
}

// The doubles read their slowness from the environment a test program passes on. A slowdown set
// for a whole run is meant for the end-to-end scenarios; the tests here start doubles themselves
// and time them, so each fixture starts its doubles with no delay but the one a test sets, and
// gives the run's settings back when it ends.
class DoubleDelaysCleared {
public:
    DoubleDelaysCleared() {
        for (size_t i = 0; i < kCount; ++i) {
            char value[32];
            DWORD n = GetEnvironmentVariableA(kNames[i], value, sizeof value);
            had_[i] = n > 0 && n < sizeof value;
            saved_[i] = had_[i] ? std::string(value, n) : std::string();
            SetEnvironmentVariableA(kNames[i], NULL);
        }
    }
    ~DoubleDelaysCleared() {
        for (size_t i = 0; i < kCount; ++i) SetEnvironmentVariableA(kNames[i], had_[i] ? saved_[i].c_str() : NULL);
    }
    DoubleDelaysCleared(const DoubleDelaysCleared&) = delete;
    DoubleDelaysCleared& operator=(const DoubleDelaysCleared&) = delete;

private:
    static constexpr size_t kCount = 3;
    static constexpr const char* kNames[kCount] = {"CORVANE_DOUBLE_DELAY_MS", "CORVANE_NETSH_DELAY_MS",
                                                   "CORVANE_DEVCON_DELAY_MS"};
    bool had_[kCount] = {};
    std::string saved_[kCount];
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::string text = ReadFileText(path);
    if (text.empty()) return {};
    std::vector<std::string> lines = Split(text, '\n');
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

// Polls for what another process writes; the processes here finish in well under a second, the
// limit only stops a broken run from hanging.
template <typename Ready>
bool WaitFor(Ready ready, DWORD limitMs = 30000) {
    DWORD start = GetTickCount();
    while (!ready()) {
        if (GetTickCount() - start > limitMs) return false;
        Sleep(20);
    }
    return true;
}

// Starts a program of ours and keeps its process handle.
HANDLE Launch(const std::string& cmdLine) {
    std::vector<char> buffer(cmdLine.begin(), cmdLine.end());
    buffer.push_back('\0');
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    memset(&pi, 0, sizeof pi);
    if (!CreateProcessA(NULL, buffer.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return NULL;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

DWORD WaitExit(HANDLE process) {
    DWORD code = 0xDEAD;
    if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) TerminateProcess(process, 0xDEAD);
    WaitForSingleObject(process, 5000);
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

// corvane-trace.exe /log FILE, from its start until WM_CLOSE has ended it.
class ViewerProcess {
public:
    ~ViewerProcess() { Stop(); }
    bool Start(const std::string& logPath) {
        process_ = Launch("\"" + BinDir() + "\\corvane-trace.exe\" /log \"" + logPath + "\"");
        if (process_ == NULL) return false;
        // The viewer opens its log before it makes its window, but the window can be found before
        // its thread reads a message: a line sent then waits in its queue, and on a slow machine
        // (the emulated one is about twenty times slower) past the sender's one-second timeout,
        // so it is lost. Ready is the window found and the viewer idle in its message loop (and
        // still running: WaitForInputIdle also returns 0 for a program that ended).
        return WaitFor([this] {
                   window_ = FindWindowA(kViewerClass, kViewerTitle);
                   return window_ != NULL || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
               }) &&
               window_ != NULL && WaitForInputIdle(process_, 30000) == 0 &&
               WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
    }
    // The exit code, 0 for a viewer that ended as asked.
    DWORD Stop() {
        if (process_ == NULL) return exitCode_;
        if (window_ != NULL) PostMessageA(window_, WM_CLOSE, 0, 0);
        exitCode_ = WaitExit(process_);
        process_ = NULL;
        window_ = NULL;
        return exitCode_;
    }
    HWND Window() const { return window_; }

    // The viewer's list: its last line, as shown. Read through the wide form: Wine hands a
    // cross-process LB_GETTEXT back in UTF-16 even to an ANSI caller, overrunning its buffer.
    std::string LastShownLine() const {
        HWND list = FindWindowExA(window_, NULL, "LISTBOX", NULL);
        if (list == NULL) return "<no list>";
        LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        if (count <= 0) return "<empty list>";
        LRESULT length = SendMessageW(list, LB_GETTEXTLEN, count - 1, 0);
        if (length < 0) return "<no text>";
        std::vector<wchar_t> wide(static_cast<size_t>(length) * 2 + 2, 0);
        SendMessageW(list, LB_GETTEXT, count - 1, reinterpret_cast<LPARAM>(wide.data()));
        wide.back() = 0;
        std::string text;
        for (const wchar_t* w = wide.data(); *w; ++w) text += *w < 0x80 ? static_cast<char>(*w) : '?';
        return text;
    }

private:
    HANDLE process_ = NULL;
    HWND window_ = NULL;
    DWORD exitCode_ = 0;
};

class TraceBetweenProcesses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The runner names devcon without a path; the platform looks beside the calling program
        // first, so the double goes where this test program is.
        if (_stricmp(OwnDir().c_str(), BinDir().c_str()) != 0) {
            std::string from = BinDir() + "\\devcon.exe", to = OwnDir() + "\\devcon.exe";
            ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to << " " << GetLastError();
        }
    }
    void SetUp() override {
        // A viewer left over from a run that crashed in this build's own prefix would take the
        // lines meant for ours; ask it to close first.
        HWND stale = FindWindowA(kViewerClass, kViewerTitle);
        if (stale != NULL) PostMessageA(stale, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([] { return FindWindowA(kViewerClass, kViewerTitle) == NULL; }, 10000))
            << "a trace viewer is still running";
        traceLog_ = TempPath("trace");
        doubleLog_ = TempPath("double");
        SetEnvironmentVariableA("CORVANE_DOUBLE_LOG", doubleLog_.c_str());
    }
    void TearDown() override {
        EXPECT_EQ(viewer_.Stop(), 0u) << "the viewer did not end cleanly on WM_CLOSE";
        SetEnvironmentVariableA("CORVANE_DOUBLE_LOG", NULL);
        DeleteFileA(traceLog_.c_str());
        DeleteFileA(doubleLog_.c_str());
    }
    void StartViewer() { ASSERT_TRUE(viewer_.Start(traceLog_)) << "corvane-trace.exe did not show its window"; }
    void Run(const std::string& cmdLine) {
        std::vector<wchar_t> buffer = testsupport::WideCommand(cmdLine);
        RunHidden(buffer.data());
    }
    // The double's start lines: {milliseconds, command line}. (Its other records, the end each
    // start writes as it exits among them, have more fields.)
    std::vector<std::vector<std::string>> DoubleStarts(size_t atLeast) {
        std::vector<std::vector<std::string>> starts;
        WaitFor([&] {
            starts.clear();
            for (const std::string& line : ReadLines(doubleLog_)) {
                std::vector<std::string> fields = Split(line, '\t');
                if (fields.size() == 2) starts.push_back(fields);
            }
            return starts.size() >= atLeast;
        });
        return starts;
    }

    ViewerProcess viewer_;
    std::string traceLog_;
    std::string doubleLog_;
    DoubleDelaysCleared delays_;
};

// The trace lines are in the viewer's log as soon as RunHidden returns: the send is synchronous
// and the viewer writes each line as it handles it.
TEST_F(TraceBetweenProcesses, RunHiddenStartsTheDoubleBesideTheProgramAndTracesTwoLines) {
    StartViewer();
    Run("devcon rescan");

    std::vector<std::string> traced = ReadLines(traceLog_);
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0], "[CreateProcess]cmdLine=devcon rescan");
    int result = -1, ret = 0, used = 0;
    ASSERT_EQ(sscanf(traced[1].c_str(), "result=%d ret=%d%n", &result, &ret, &used), 2) << traced[1];
    EXPECT_EQ(result, 1) << traced[1];
    EXPECT_EQ(static_cast<size_t>(used), traced[1].size()) << traced[1];

    std::vector<std::vector<std::string>> starts = DoubleStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(starts[0].size(), 2u);
    EXPECT_EQ(starts[0][1], "devcon rescan");
    // Wall-clock milliseconds since 1970, comparable with a script's own clock.
    double seconds = strtod(starts[0][0].c_str(), NULL) / 1000.0;
    EXPECT_LT(seconds > time(NULL) ? seconds - time(NULL) : time(NULL) - seconds, 60.0) << starts[0][0];
}

struct RunCase {
    const char* name;
    std::string cmdLine;
    std::vector<std::string> traced;
};

TEST_F(TraceBetweenProcesses, FailedStartsAndLongCommandsAreTracedAsTheyWere) {
    const std::string longCmd = "devcon rescan " + std::string(240, 'L');
    const RunCase cases[] = {
        {"missing program",
         "corvane-no-such-program /b \"x y\"",
         {"[CreateProcess]cmdLine=corvane-no-such-program /b \"x y\"", "result=0 ret=2"}},
        {"percent signs and quotes",
         "corvane-no-such-program \"%s\" %d 100%",
         {"[CreateProcess]cmdLine=corvane-no-such-program \"%s\" %d 100%", "result=0 ret=2"}},
        {"long command, trace line cut", longCmd, {("[CreateProcess]cmdLine=" + longCmd).substr(0, 254)}},
    };
    StartViewer();
    for (const RunCase& c : cases) Run(c.cmdLine);

    std::vector<std::string> traced = ReadLines(traceLog_);
    ASSERT_EQ(traced.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        for (size_t j = 0; j < cases[i].traced.size(); ++j) EXPECT_EQ(traced[2 * i + j], cases[i].traced[j]);
    }
    EXPECT_EQ(traced[5].rfind("result=1 ret=", 0), 0u) << traced[5];
    // The long command itself was started whole.
    std::vector<std::vector<std::string>> starts = DoubleStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].back(), longCmd);
}

std::vector<DWORD> OurDevconChildren() {
    std::vector<DWORD> pids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return pids;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId() && _stricmp(entry.szExeFile, "devcon.exe") == 0)
            pids.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return pids;
}

// A slow child does not hold the runner up: it is still running when RunHidden has returned.
TEST_F(TraceBetweenProcesses, RunHiddenReturnsWhileTheChildStillRuns) {
    SetEnvironmentVariableA("CORVANE_DEVCON_DELAY_MS", "4000");
    Run("devcon rescan slowly");

    std::vector<HANDLE> children;
    for (DWORD pid : OurDevconChildren()) {
        HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
        if (h != NULL) children.push_back(h);
    }
    int stillRunning = 0;
    for (HANDLE h : children) stillRunning += WaitForSingleObject(h, 0) == WAIT_TIMEOUT ? 1 : 0;
    EXPECT_EQ(stillRunning, 1);
    // Leave nothing behind.
    for (HANDLE h : children) {
        EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
        CloseHandle(h);
    }
    std::vector<std::vector<std::string>> starts = DoubleStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].back(), "devcon rescan slowly");
}

// The look-up is made for every line: only lines sent while the viewer's window exists arrive,
// and without a viewer a line costs nothing.
TEST_F(TraceBetweenProcesses, OnlyLinesSentWhileTheViewerRunsArrive) {
    TraceMessage("before the viewer");
    StartViewer();
    TraceMessage("while it runs");
    TraceMessage("in order");
    EXPECT_EQ(viewer_.Stop(), 0u);
    TraceMessage("after it closed");
    EXPECT_EQ(ReadLines(traceLog_), (std::vector<std::string>{"while it runs", "in order"}));
}

struct TextCase {
    const char* name;
    std::string sent;
    std::string arrives;
};

TEST_F(TraceBetweenProcesses, TextsReachTheViewerUnchangedAndCutAt254) {
    const TextCase cases[] = {
        {"format characters", "%s %d %n %%", "%s %d %n %%"},
        {"quotes and blanks", "  \"quoted  text\"  ", "  \"quoted  text\"  "},
        {"254 characters", std::string(254, 'a'), std::string(254, 'a')},
        {"255 characters", std::string(255, 'b'), std::string(254, 'b')},
        {"empty", "", ""},
    };
    StartViewer();
    std::vector<std::string> expected;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        TraceMessage(c.sent.c_str());
        expected.push_back(c.arrives);
        // The list shows the line last, after its local time "hh:mm:ss.mmm".
        std::string shown = viewer_.LastShownLine();
        int h = -1, m = -1, s = -1, ms = -1;
        ASSERT_GE(shown.size(), 14u) << shown;
        EXPECT_EQ(sscanf(shown.c_str(), "%2d:%2d:%2d.%3d", &h, &m, &s, &ms), 4) << shown;
        EXPECT_EQ(shown.substr(12, 2), "  ") << shown;
        EXPECT_EQ(shown.substr(14), c.arrives);
    }
    EXPECT_EQ(ReadLines(traceLog_), expected);
}

struct CopyDataCase {
    const char* name;
    ULONG_PTR dwData;
    const char* bytes;
    DWORD cbData;
    std::string arrives;
};

// Other senders than Corvane: the viewer takes the text up to the first zero within cbData, and
// shows a message without a zero cut at cbData rather than dropping it.
TEST_F(TraceBetweenProcesses, ViewerReadsUpToTheFirstZeroAndNeverPastCbData) {
    static const char kWithZero[] = "abc\0def";
    const CopyDataCase cases[] = {
        {"zero inside", 0, kWithZero, 8, "abc"},  {"no zero within cbData", 0, "abcdefgh", 5, "abcde"},
        {"cbData 0", 0, "abcdefgh", 0, ""},       {"no data at all", 0, NULL, 0, ""},
        {"other dwData", 7, "seven", 6, "seven"},
    };
    StartViewer();
    std::vector<std::string> expected;
    for (const CopyDataCase& c : cases) {
        COPYDATASTRUCT record;
        record.dwData = c.dwData;
        record.cbData = c.cbData;
        record.lpData = const_cast<char*>(c.bytes);
        EXPECT_EQ(SendMessageA(viewer_.Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), TRUE) << c.name;
        expected.push_back(c.arrives);
    }
    EXPECT_EQ(ReadLines(traceLog_), expected);
}

struct CommandLineCase {
    const char* name;
    std::string arguments;
    DWORD exitCode;
};

// A viewer that cannot do its job says so by its exit code and never shows a window.
TEST_F(TraceBetweenProcesses, ViewerRefusesWhatItCannotDo) {
    const CommandLineCase cases[] = {
        {"log switch without a file", "/log", 1},
        {"unknown switch", "/verbose", 1},
        {"log file in a missing folder", "/log \"" + TempPath("none") + "\\sub\\trace.log\"", 2},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE process = Launch("\"" + BinDir() + "\\corvane-trace.exe\" " + c.arguments);
        ASSERT_TRUE(process != NULL);
        EXPECT_EQ(WaitExit(process), c.exitCode);
        EXPECT_EQ(FindWindowA(kViewerClass, kViewerTitle), (HWND)NULL);
    }
}

// ---- The netsh double, as the end-to-end tests use it ------------------------------------------

class NetshDouble : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = TempPath("netsh");
        folder_ = TempPath("profiles");
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), NULL));
        SetEnvironmentVariableA("CORVANE_DOUBLE_LOG", log_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("CORVANE_DOUBLE_LOG", NULL);
        for (const char* profile : {"CorvaneHome", "CorvaneOffice"})
            DeleteFileA((folder_ + "\\W-" + profile + ".xml").c_str());
        RemoveDirectoryA(folder_.c_str());
        DeleteFileA(log_.c_str());
    }
    // The copy the end-to-end prefixes put into the system folder.
    HANDLE Start(const std::string& arguments) {
        return Launch("\"" + BinDir() + "\\system32\\netsh.exe\" " + arguments);
    }
    // As netsh, it ends with 1 when it could not do what it was asked.
    void RunToEnd(const std::string& arguments, DWORD exitCode = 0) {
        HANDLE process = Start(arguments);
        ASSERT_TRUE(process != NULL);
        EXPECT_EQ(WaitExit(process), exitCode) << arguments;
    }
    // Each line split into its fields: ms, command line and, for what netsh did, the outcome.
    // The end records ("exit=N", "end") come apart: Log(true) gives those alone.
    std::vector<std::vector<std::string>> Log(bool ends = false) {
        std::vector<std::vector<std::string>> lines;
        for (const std::string& line : ReadLines(log_)) {
            std::vector<std::string> fields = Split(line, '\t');
            bool isEnd = fields.size() == 4 && fields[3] == "end";
            if (isEnd == ends) lines.push_back(fields);
        }
        return lines;
    }
    std::string log_;
    std::string folder_;
    DoubleDelaysCleared delays_;
};

TEST_F(NetshDouble, ExportWritesProfilesIntoAnExistingFolderOnlyAndAddRecordsWhetherTheFileExists) {
    const std::string exportCmd = "wlan export profile folder=\"" + folder_ + "\" interface=\"W\"";
    const std::string missingFolder = folder_ + "\\missing";
    const std::string exportMissing = "wlan export profile folder=\"" + missingFolder + "\" interface=\"W\"";
    const std::string addPresent = "wlan add profile filename=\"" + folder_ + "\\W-CorvaneHome.xml\" interface=\"W\"";
    const std::string addAbsent = "wlan add profile filename=\"" + folder_ + "\\nothing.xml\" interface=\"W\"";
    RunToEnd(exportCmd);
    RunToEnd(exportMissing, 1);
    RunToEnd(addPresent);
    RunToEnd(addAbsent, 1);

    EXPECT_NE(ReadFileText(folder_ + "\\W-CorvaneHome.xml").find("<WLANProfile"), std::string::npos);
    EXPECT_NE(ReadFileText(folder_ + "\\W-CorvaneOffice.xml").find("<WLANProfile"), std::string::npos);
    EXPECT_EQ(GetFileAttributesA(missingFolder.c_str()), INVALID_FILE_ATTRIBUTES) << "the double made the folder";

    std::vector<std::vector<std::string>> log = Log();
    ASSERT_EQ(log.size(), 8u);
    const char* outcomes[] = {"exported=2", "exported=0", "file=exists", "file=missing"};
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(log[2 * i].size(), 2u);
        ASSERT_EQ(log[2 * i + 1].size(), 3u);
        EXPECT_EQ(log[2 * i][1], log[2 * i + 1][1]);
        EXPECT_EQ(log[2 * i + 1][2], outcomes[i]) << log[2 * i][1];
    }
    // Each start ended with netsh's exit code, last.
    std::vector<std::vector<std::string>> ends = Log(true);
    ASSERT_EQ(ends.size(), 4u);
    const char* exits[] = {"exit=0", "exit=1", "exit=0", "exit=1"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ends[i][1], log[2 * i][1]);
        EXPECT_EQ(ends[i][2], exits[i]) << ends[i][1];
    }
}

// A slow netsh records its start at once and acts only after the delay.
TEST_F(NetshDouble, DelaySettingMakesItActLate) {
    SetEnvironmentVariableA("CORVANE_NETSH_DELAY_MS", "2000");
    HANDLE process = Start("wlan export profile folder=\"" + folder_ + "\" interface=\"W\"");
    ASSERT_TRUE(process != NULL);
    ASSERT_TRUE(WaitFor([this] { return !Log().empty(); }));
    EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it did not wait";
    EXPECT_EQ(GetFileAttributesA((folder_ + "\\W-CorvaneHome.xml").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(WaitExit(process), 0u);

    std::vector<std::vector<std::string>> log = Log();
    ASSERT_EQ(log.size(), 2u);
    ASSERT_EQ(log[1].size(), 3u);
    EXPECT_EQ(log[1][2], "exported=2");
    EXPECT_GE(strtoull(log[1][0].c_str(), NULL, 10) - strtoull(log[0][0].c_str(), NULL, 10), 2000u);
}

}  // namespace
