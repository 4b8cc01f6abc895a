// The trace channel and the hidden runner, seen from a viewer window: what arrives, byte for
// byte, and which window gets it. Runs against winsim and, as a Windows program, under wine64,
// where the viewer is a real window of this process.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "process/run_hidden.h"
#include "report/trace.h"
#include "support/viewer_window.h"
#include "support/wide.h"

#ifndef _WIN32
#include "winsim/control.h"
#endif

namespace {

using testsupport::Received;
using testsupport::ReceivedBy;
using testsupport::RecordingWindow;

#ifdef _WIN32
// A program name that exists nowhere, and what the platform answers for it.
void MakeProgramMissing(const char*) {}
#else
void MakeProgramMissing(const char* program) { winsim::FailProgram(program, ERROR_FILE_NOT_FOUND); }
#endif

const char kMissingProgram[] = "corvane-no-such-program";

class TraceChannel : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        winsim::Reset();
#endif
        MakeProgramMissing(kMissingProgram);
    }
    HWND Window(const char* className, const char* title) {
        windows_.emplace_back(new RecordingWindow(className, title));
        EXPECT_TRUE(windows_.back()->Handle() != NULL);
        return windows_.back()->Handle();
    }
    HWND Viewer() { return Window("TMainFrame", "TRACE Window"); }

    std::vector<std::string> TextsOf(HWND window) {
        std::vector<std::string> out;
        for (const Received& r : ReceivedBy(window)) out.push_back(r.Text());
        return out;
    }

    std::vector<std::unique_ptr<RecordingWindow>> windows_;
};

// One message as every viewer must get it: 255 bytes, the text, and zeros after it.
void ExpectLine(const Received& got, const std::string& arrives) {
    ASSERT_EQ(got.payload.size(), 255u);
    EXPECT_EQ(got.Text(), arrives);
    for (size_t b = arrives.size(); b < 255; ++b) ASSERT_EQ(got.payload[b], 0) << "byte " << b;
}

struct TextCase {
    const char* name;
    std::string sent;
    std::string arrives;
};

// Every message is 255 bytes with dwData 0 and wParam 0; the text ends at its zero byte and the
// rest of the payload is zero too, so nothing of the sender's stack leaves the process.
TEST_F(TraceChannel, TextArrivesInOne255ByteMessageZeroFilledAfterTheText) {
    const TextCase cases[] = {
        {"empty", "", ""},
        {"format characters and quotes", "%s %d %n %% \"quoted\"  two  blanks\t",
         "%s %d %n %% \"quoted\"  two  blanks\t"},
        {"254 characters, whole", std::string(254, 'a'), std::string(254, 'a')},
        {"255 characters, cut to 254", std::string(254, 'b') + "C", std::string(254, 'b')},
        {"1000 characters, cut to 254", std::string(1000, 'c'), std::string(254, 'c')},
    };
    HWND viewer = Viewer();
    for (const TextCase& c : cases) TraceMessage(c.sent.c_str());

    std::vector<Received> got = ReceivedBy(viewer);
    ASSERT_EQ(got.size(), sizeof cases / sizeof cases[0]);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(got[i].wParam, 0u);
        EXPECT_EQ(got[i].dwData, 0u);
        ExpectLine(got[i], cases[i].arrives);
    }
}

// Class and title must both match; look-alikes get nothing, whether or not the viewer runs.
TEST_F(TraceChannel, OnlyTheWindowMatchingClassAndTitleReceives) {
    HWND sameClass = Window("TMainFrame", "Another Window");
    HWND sameTitle = Window("CorvaneLookAlike", "TRACE Window");
    TraceMessage("nobody listens");
    EXPECT_TRUE(ReceivedBy(sameClass).empty());
    EXPECT_TRUE(ReceivedBy(sameTitle).empty());

    HWND viewer = Viewer();
    TraceMessage("for the viewer");
    EXPECT_EQ(TextsOf(viewer), std::vector<std::string>{"for the viewer"});
    EXPECT_TRUE(ReceivedBy(sameClass).empty());
    EXPECT_TRUE(ReceivedBy(sameTitle).empty());
}

// Nothing is cached: a viewer gets the lines sent while its window exists, in order, and a
// closed one simply stops getting them.
TEST_F(TraceChannel, EveryLineLooksTheViewerUpAfresh) {
    TraceMessage("before the viewer");
    HWND viewer = Viewer();
    TraceMessage("first");
    TraceMessage("second");
#ifdef _WIN32
    std::vector<std::string> expected = TextsOf(viewer);
    DestroyWindow(viewer);  // what it received stays readable until the test ends
    TraceMessage("after the viewer");
    EXPECT_EQ(TextsOf(viewer), expected);
#endif
    EXPECT_EQ(TextsOf(viewer), (std::vector<std::string>{"first", "second"}));
}

struct RunCase {
    const char* name;
    std::string cmdLine;
    std::string firstLine;
};

// A start that fails still gives both lines, after the start, the second with result 0 and the
// platform's code for a missing program. The first line carries the command line character for
// character, cut where a trace line ends.
TEST_F(TraceChannel, RunnerTracesAFailedStartWithTheCommandLineUnchanged) {
    const std::string missing = kMissingProgram;
    const std::string longTail(300, 'x');
    const RunCase cases[] = {
        {"bare", missing, "[CreateProcess]cmdLine=" + missing},
        {"quotes, blanks and percent signs", missing + " folder=\"C:\\a b\\%s\"  interface=\"%d 100%\"",
         "[CreateProcess]cmdLine=" + missing + " folder=\"C:\\a b\\%s\"  interface=\"%d 100%\""},
        {"longer than a trace line", missing + " " + longTail,
         ("[CreateProcess]cmdLine=" + missing + " " + longTail).substr(0, 254)},
    };
    HWND viewer = Viewer();
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<wchar_t> buffer = testsupport::WideCommand(c.cmdLine);
        size_t before = ReceivedBy(viewer).size();

        RunHidden(buffer.data());

        EXPECT_EQ(testsupport::AsciiOf(buffer.data()), c.cmdLine) << "the caller's command line was changed";
        std::vector<std::string> texts = TextsOf(viewer);
        ASSERT_EQ(texts.size(), before + 2);
        EXPECT_EQ(texts[before], c.firstLine);
        EXPECT_EQ(texts[before + 1], "result=0 ret=2");
    }
}

TEST_F(TraceChannel, RunnerTracesASuccessfulStart) {
    HWND viewer = Viewer();
#ifdef _WIN32
    // Any program the platform surely has; it ends at once by itself.
    const char cmdLine[] = "cmd /c exit 0";
#else
    const char cmdLine[] = "devcon rescan";
#endif
    std::vector<wchar_t> buffer = testsupport::WideCommand(cmdLine);
    RunHidden(buffer.data());
    std::vector<std::string> texts = TextsOf(viewer);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], std::string("[CreateProcess]cmdLine=") + cmdLine);
    // The error value after a success is whatever the platform left; only its form is fixed.
    EXPECT_EQ(texts[1].rfind("result=1 ret=", 0), 0u) << texts[1];
    EXPECT_GT(texts[1].size(), strlen("result=1 ret="));
}

struct WideCase {
    const char* name;
    std::wstring sent;
    std::string arrives;
};

// Wide text arrives in the ANSI code page (Windows-1252 here): byte for byte what the ANSI text
// of a line it can spell would be, '?' for a letter it cannot spell (never a look-alike), and cut
// to 254 bytes like any line.
TEST_F(TraceChannel, WideTextArrivesInTheAnsiCodePage) {
#ifdef _WIN32
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for Windows-1252, this prefix has " << GetACP();
#endif
    const WideCase cases[] = {
        {"ASCII with format characters", L"%s %d \"C:\\a b\\100%\"", "%s %d \"C:\\a b\\100%\""},
        {"letters of the code page", L"Caf\u00e9 \u00e0 la cr\u00e8me", "Caf\xe9 \xe0 la cr\xe8me"},
        {"letters it cannot spell", L"\u0141\u00f3d\u017a Treiber \u2615 \u6771\u4eac",
         "?\xf3"
         "d? Treiber ? ??"},
        {"300 letters, cut to 254", std::wstring(300, L'\u00e9'), std::string(254, '\xe9')},
    };
    HWND viewer = Viewer();
    for (const WideCase& c : cases) TraceMessageW(c.sent.c_str());
    std::vector<Received> got = ReceivedBy(viewer);
    ASSERT_EQ(got.size(), sizeof cases / sizeof cases[0]);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ExpectLine(got[i], cases[i].arrives);
    }
}

TEST(FormatTrace, NeverWritesMoreThan254CharactersAndTheTerminator) {
    char out[300];
    memset(out, '#', sizeof out);
    std::string text(400, 'z');
    EXPECT_EQ(FormatTrace(out, "%s-%d", text.c_str(), 7), 254);
    EXPECT_EQ(std::string(out), std::string(254, 'z'));
    for (size_t i = 255; i < sizeof out; ++i) ASSERT_EQ(out[i], '#') << "byte " << i << " written";

    EXPECT_EQ(FormatTrace(out, "result=%d ret=%d", 0, -5), 15);
    EXPECT_STREQ(out, "result=0 ret=-5");
}

}  // namespace
