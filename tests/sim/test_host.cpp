// The hidden host: what every run does with its window, whatever the mode.
#include <gtest/gtest.h>

#include "app/corvane_dlg.h"
#include "sim_fixture.h"

using namespace simtest;

namespace {

// Runs the whole tool on the simulated Windows and checks what its dialog window does in any mode:
// it shows, hides on its first paint, draws its icon when minimised, and ends on a close. Each
// test resets winsim, schedules messages at virtual times, starts the run and then reads the
// recorded events. Messages must be scheduled before RunTool, which returns only when the run is
// over.
class Host : public ::testing::Test {
protected:
    void SetUp() override { winsim::Reset(); }
};

TEST_F(Host, InitInstanceInitialisesCommonControlsAndReturnsFalse) {
    winsim::SetCommandLine("corvane.exe");
    theApp.m_commandLine = "";
    // FALSE tells MFC not to enter the application's message loop, so the one modal dialog counted
    // below is the whole run.
    EXPECT_FALSE(theApp.InitInstance());
    auto init = winsim::Events({"init-common-controls"});
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].detail, "size=8 icc=0xFF");
    EXPECT_EQ(winsim::DialogsRun(), 1);
    EXPECT_EQ(winsim::OpenHandleCount(), 0);
}

TEST_F(Host, WindowHidesOnItsFirstPaintBeforeAnythingElse) {
    winsim::PostAt(2500, WM_CLOSE, 0, 0);
    EXPECT_EQ(RunTool(std::string("/r ") + kPrefix), 0);
    auto ev = winsim::Events({"show", "begin-paint", "draw-icon"});
    ASSERT_GE(ev.size(), 3u) << winsim::DumpTimeline();
    EXPECT_EQ(ev[0].detail, "visible");
    EXPECT_TRUE(winsim::IsKind(ev[1], "show"));
    EXPECT_EQ(ev[1].detail, "hide");
    EXPECT_TRUE(winsim::IsKind(ev[2], "begin-paint"));
    // Hidden, it gets no further paint for the rest of the run.
    EXPECT_EQ(winsim::Events({"begin-paint"}).size(), 1u);
    EXPECT_TRUE(winsim::Events({"draw-icon"}).empty());
}

// The expected position is (client - icon + 1) / 2 on each axis: 480 and 32 give 449 / 2 = 224,
// 325 and 32 give 294 / 2 = 147.
struct IconCase {
    LONG clientW, clientH;
    int iconW, iconH;
    int x, y;
};

class MinimisedIcon : public ::testing::TestWithParam<IconCase> {
protected:
    void SetUp() override { winsim::Reset(); }
};

// The rounding shows only when the icon is larger than the client area: 20 - 32 + 1 = -11 halves
// to -5, where a shift or floor would give -6.
TEST_P(MinimisedIcon, IsDrawnCentredWithTruncationTowardZero) {
    const IconCase& c = GetParam();
    winsim::SetIconic(true);
    winsim::SetClientSize(c.clientW, c.clientH);
    winsim::SetIconSize(c.iconW, c.iconH);
    winsim::PostAt(1500, WM_CLOSE, 0, 0);
    RunTool(std::string("/r ") + kPrefix);
    auto ev = winsim::Events({"show", "erase-bkgnd", "draw-icon"});
    // The exact count also proves that the icon is drawn once; ev[0] is the initial show.
    ASSERT_EQ(ev.size(), 4u) << winsim::DumpTimeline();
    EXPECT_EQ(ev[1].detail, "hide");
    EXPECT_TRUE(winsim::IsKind(ev[2], "erase-bkgnd"));
    EXPECT_EQ(ev[2].detail, "0xDC00 0x0");
    EXPECT_TRUE(winsim::IsKind(ev[3], "draw-icon"));
    EXPECT_EQ(ev[3].detail, std::to_string(c.x) + " " + std::to_string(c.y) + " 0x1280");
}

INSTANTIATE_TEST_SUITE_P(Arithmetic, MinimisedIcon,
                         ::testing::Values(IconCase{480, 325, 32, 32, 224, 147}, IconCase{20, 40, 32, 32, -5, 4},
                                           IconCase{33, 31, 32, 32, 1, 0}, IconCase{0, 0, 16, 16, -7, -7},
                                           IconCase{160, 48, 48, 48, 56, 0}));

struct OutsideCase {
    UINT msg;
    WPARAM wParam;
};

class OutsideEnd : public ::testing::TestWithParam<OutsideCase> {
protected:
    void SetUp() override { winsim::Reset(); }
};

TEST_P(OutsideEnd, EndsARestoreBetweenTicksAndNothingMoreHappens) {
    // No adapter is installed, so the restore is still polling; 2500 falls between its 2 s and 3 s
    // ticks.
    winsim::PostAt(2500, GetParam().msg, GetParam().wParam, 0);
    RunTool(std::string("/r ") + kPrefix);
    EXPECT_EQ(EndTime(), 2500u) << winsim::DumpTimeline();
    // Two lookups (1 s, 2 s) and nothing after the close.
    for (const auto& e : winsim::Timeline()) EXPECT_LE(e.t, 2500u) << e.kind << " " << e.detail;
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
    EXPECT_EQ(winsim::OpenKeyCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Messages, OutsideEnd,
                         ::testing::Values(OutsideCase{WM_CLOSE, 0}, OutsideCase{WM_COMMAND, IDOK},
                                           OutsideCase{WM_COMMAND, IDCANCEL}));

TEST_F(Host, DragIconQueryAnswersWithTheIcon) {
    LRESULT answer = 0;
    // The query runs inside RunTool while the dialog exists, 100 ms before the close, and must
    // return the handle that the minimised paint draws.
    winsim::At(1500, [&] { answer = SendMessageA(winsim::DialogWindow(), WM_QUERYDRAGICON, 0, 0); });
    winsim::PostAt(1600, WM_CLOSE, 0, 0);
    RunTool(std::string("/r ") + kPrefix);
    EXPECT_EQ(answer, static_cast<LRESULT>(0x1280));
}

TEST_F(Host, MissingTemplateMeansNoRunAtAll) {
    winsim::SetTemplateMissing(true);
    EXPECT_EQ(RunTool(std::string("/b ") + kPrefix), 0);
    // Even the rescan, which other runs start first, depends on the dialog being created.
    EXPECT_TRUE(winsim::Processes().empty());
    EXPECT_EQ(winsim::DialogsRun(), 0);
}

TEST_F(Host, MissingIconGivesNullIconsAndTheRunGoesOn) {
    winsim::SetIconMissing(true);
    RunTool("/x a");
    auto icons = winsim::Events({"seticon"});
    // Both icon sizes are still set, big before small, with null handles.
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].detail, "big 0x0");
    EXPECT_EQ(icons[1].detail, "small 0x0");
}

}  // namespace
