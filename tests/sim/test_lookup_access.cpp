// Subkeys of the network class key that the tool may not open. Windows keeps a "Properties" subkey
// there that only SYSTEM may open; it is no adapter, so it must not turn "no adapter matches" into
// a failed lookup. A driver key (four digits) that cannot be opened may be the adapter, and still is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/adapter_lookup.h"
#include "sim_fixture.h"

using namespace simtest;

namespace {

struct AccessCase {
    const char* what;
    const char* denied;     // the class subkey only SYSTEM may open
    bool adapterInstalled;  // the adapter's own subkey, 0007, is there
    LookupOutcome outcome;
    int backupStatus;      // with /status
    const char* lastLine;  // the line before [Status]
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.what; }

// clang-format off
// One row per kind of key, so the verdicts line up.
const AccessCase kCases[] = {
    {"Properties, no adapter",        "Properties", false, LookupOutcome::NoMatch, 1,
     "[No adapter]no adapter matches USB\\VID_AAAA&PID_BBBB; nothing was saved"},
    {"Properties, adapter installed", "Properties", true,  LookupOutcome::Found,   2,
     "[No profiles]the interface key holds no Static# profile; nothing to save"},
    {"a driver key, no adapter",      "0009",       false, LookupOutcome::Failed,  4,
     "[Lookup failed]the adapter lookup failed with error 5; nothing was saved"},
};
// clang-format on

class LookupAccess : public WholeRunTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(LookupAccess, OnlyADriverKeyThatCannotBeOpenedFailsTheLookup) {
    const AccessCase& c = GetParam();
    SetWindows(5, 1);
    if (c.adapterInstalled) InstallAdapter();
    winsim::MakeSystemOnly(HKEY_LOCAL_MACHINE, std::string(kClassKey) + "\\" + c.denied);

    HardwarePrefix prefix;
    std::snprintf(prefix.text, sizeof prefix.text, "%s", kPrefix);
    InstanceId id;
    LookupReport report{};
    EXPECT_EQ(FindAdapterInstanceId(prefix, id, &report), c.outcome == LookupOutcome::Found);
    EXPECT_EQ(report.outcome, c.outcome);

    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    EXPECT_EQ(RunTool(std::string("/b /status ") + kPrefix), c.backupStatus);
    std::vector<std::string> lines = Lines(viewer);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], c.lastLine);
}

INSTANTIATE_TEST_SUITE_P(Keys, LookupAccess, ::testing::ValuesIn(kCases));

}  // namespace
