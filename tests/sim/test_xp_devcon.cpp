// The XP restore takes the adapter down with devcon around the move of its profiles and brings it
// up again: the service reads them only then. A devcon that did not do its part leaves the
// restore done in part, said in a line; with nothing saved the adapter is left alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "report/trace_tags.h"
#include "sim_fixture.h"

using namespace simtest;

namespace {

const char kShortPrefix[] = "USB\\VID_AAAA&PID_BB";
const char kDisable[] = "devcon disable *PID_BBBB*";
const char kEnable[] = "devcon enable *PID_BBBB*";

struct DevconCase {
    const char* name;
    std::string prefix;
    bool saved;                  // three profiles wait in the service key
    std::function<void()> harm;  // what goes wrong with devcon
    int status;
    std::vector<std::string> commands;  // every start after the rescan, started or not
    std::string why;                    // a line that begins with it; empty: no status line at all
};
void PrintTo(const DevconCase& c, std::ostream* os) { *os << c.name; }

// devcon ends with 2 when it could not do what it was asked: only the command named fails.
std::function<void()> DevconFails(const std::string& verb) {
    return [verb] {
        winsim::OnProgramStart([verb](const std::string& cmd) -> DWORD {
            return cmd.find("devcon " + verb + " ") != std::string::npos ? 2 : 0;
        });
    };
}

const DevconCase kCases[] = {
    {"both commands do their work", kPrefix, true, [] {}, 0, {kDisable, kEnable}, ""},
    {"disable cannot start",
     kPrefix,
     true,
     [] { winsim::FailCall("CreateProcessW", 2, ERROR_ACCESS_DENIED); },
     4,
     {kDisable, kEnable},
     TAG_DEVICE "devcon disable"},
    {"disable reports a failure",
     kPrefix,
     true,
     DevconFails("disable"),
     4,
     {kDisable, kEnable},
     TAG_DEVICE "devcon disable"},
    {"enable reports a failure",
     kPrefix,
     true,
     DevconFails("enable"),
     4,
     {kDisable, kEnable},
     TAG_DEVICE "devcon enable"},
    {"enable cannot start",
     kPrefix,
     true,
     [] { winsim::FailCall("CreateProcessW", 3, ERROR_ACCESS_DENIED); },
     4,
     {kDisable, kEnable},
     TAG_DEVICE "devcon enable"},
    {"disable still running at the bound",
     kPrefix,
     true,
     [] { winsim::SetProgramRunTime("devcon", INFINITE); },
     4,
     {kDisable, kEnable},
     TAG_DEVICE "devcon disable"},
    // No sub-ID, no command: "devcon disable **" would take every device of the machine down.
    {"prefix too short for a sub-ID", kShortPrefix, true, [] {}, 4, {}, TAG_DEVICE},
    // Nothing to put back: the adapter stays up, and the user keeps the network.
    {"nothing saved", kPrefix, false, [] {}, 2, {}, TAG_NO_PROFILES},
};

class XpRestoreDevcon : public WholeRunTest, public ::testing::WithParamInterface<DevconCase> {};

TEST_P(XpRestoreDevcon, EndsAsTheAdapterWasTakenDownAndUp) {
    const DevconCase& c = GetParam();
    SetWindows(5, 1);
    if (c.saved)
        for (int i = 0; i < 3; ++i) SetBinary(kServiceKey, StaticName(i), Profile(i, 890));
    winsim::At(3000, [] { InstallAdapter(); });
    c.harm();
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");

    EXPECT_EQ(RunTool("/r /status " + c.prefix), c.status) << winsim::DumpTimeline();

    std::vector<std::string> after = Commands();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "devcon rescan");
    after.erase(after.begin());
    EXPECT_EQ(after, c.commands) << winsim::DumpTimeline();

    std::vector<std::string> tagged;
    bool why = false;
    for (const std::string& line : Lines(viewer)) {
        why = why || (!c.why.empty() && line.rfind(c.why, 0) == 0);
        for (const char* tag : STATUS_TAGS)
            if (line.rfind(tag, 0) == 0) tagged.push_back(line);
    }
    if (c.why.empty())
        EXPECT_TRUE(tagged.empty()) << tagged.front();
    else
        EXPECT_TRUE(why) << "no line begins with " << c.why << "\n" << winsim::DumpTimeline();

    // Whatever devcon did, the saved profiles are put back (or stay saved): nothing is lost.
    EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc()).size(), c.saved ? 3u : 0u) << winsim::DumpTimeline();

    // The service gets 10 s after the disable and 3 s after the move, whatever devcon answered.
    const auto& starts = winsim::Processes();
    if (c.commands.size() == 2 && c.name != std::string("disable still running at the bound")) {
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_EQ(starts[2].t - starts[1].t, 13000u) << winsim::DumpTimeline();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XpRestoreDevcon, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DevconCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
