// Windows 8 to 11 (code 16) on request: whole runs with and without "/newer", as the 64-bit
// tool and as the 32-bit one under WOW64, stated as the commands started, the redirection at
// each start and the times on the virtual clock. Without the option, and on every other code,
// a run must stay exactly what it was.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "support/saved_set.h"

using namespace simtest;

namespace {

const char kFolder[] = "C:\\Program Files\\Corvane\\ProfileBackup";
const std::string kExport = std::string("netsh wlan export profile folder=\"") + kFolder +
                            "\\Exporting\" interface=\"Wireless Network Connection\"";

std::string Add(const char* file) {
    return std::string("netsh wlan add profile filename=\"") + kFolder + "\\" + file +
           "\" interface=\"Wireless Network Connection\"";
}

// "t command [redirection off]" for every start of the run.
std::vector<std::string> Starts() {
    std::vector<std::string> out;
    for (const winsim::ProcessStart& p : winsim::Processes())
        out.push_back(std::to_string(p.t) + " " + p.cmdLine + (p.redirectionOff ? " [redirection off]" : ""));
    return out;
}

int IsWow64Lookups() {
    int n = 0;
    for (const winsim::Event& e : RunEvents({"getproc"}))
        if (e.detail == "IsWow64Process") ++n;
    return n;
}

// The same checks after every run: nothing left open, redirection back on, the run ended.
class NewerRun : public WholeRunTest {
protected:
    void TearDown() override {
        WholeRunTest::TearDown();
        EXPECT_FALSE(winsim::RedirectionOff()) << "redirection left off";
    }

    static void Windows(DWORD major, DWORD minor, BYTE productType, bool wow64) {
        winsim::Version v;
        v.major = major;
        v.minor = minor;
        v.productType = productType;
        winsim::SetVersion(v);
        winsim::SetWow64(wow64);
    }

    static void TwoProfileFiles() {
        winsim::AddFile(std::string(kFolder) + "\\a.xml");
        winsim::AddFile(std::string(kFolder) + "\\b.xml");
        testsupport::RecordSavedFiles(kFolder, kPrefix, "Wireless Network Connection", {"a.xml", "b.xml"});
    }
};

// ---- Code 16: every version that falls there, 32- and 64-bit tool, with and without the option --

struct NewerCase {
    const char* name;
    DWORD major, minor;
    BYTE productType;
    bool wow64;
    const char* words;  // between the mode and the prefix
    bool requested;     // whether they hold the option
};
void PrintTo(const NewerCase& c, std::ostream* os) { *os << c.name; }

bool Requested(const NewerCase& c) { return c.requested; }

const NewerCase kNewerCases[] = {
    // 8.1 and later report 6.2 to a tool without a compatibility manifest; 6.3 and 10.0 are what
    // they report when one is present, or when a later Windows changes its mind.
    {"Win8Wow64", 6, 2, VER_NT_WORKSTATION, true, "/newer ", true},
    {"Win8Native", 6, 2, VER_NT_WORKSTATION, false, "/newer ", true},
    {"Win81Wow64Upper", 6, 3, VER_NT_WORKSTATION, true, "/NEWER ", true},
    {"Win10Wow64AmongOtherWords", 10, 0, VER_NT_WORKSTATION, true, "silent /Newer x64 ", true},
    {"Win10Native", 10, 0, VER_NT_WORKSTATION, false, "/newer ", true},
    {"Server2012Wow64", 6, 2, VER_NT_SERVER, true, "/newer ", true},
    {"Win8Wow64NoOption", 6, 2, VER_NT_WORKSTATION, true, "", false},
    {"Win10NativeNoOption", 10, 0, VER_NT_WORKSTATION, false, "", false},
    {"Win10Wow64OtherWordsOnly", 10, 0, VER_NT_WORKSTATION, true, "silent newer /newerx ", false},
};

class Code16 : public NewerRun, public ::testing::WithParamInterface<NewerCase> {};

TEST_P(Code16, BackupExportsThroughNetshOnlyWithTheOption) {
    const NewerCase& c = GetParam();
    Windows(c.major, c.minor, c.productType, c.wow64);
    InstallAdapter();
    EXPECT_EQ(RunTool(std::string("/b ") + c.words + kPrefix), 0);

    std::vector<std::string> expected = {"0 devcon rescan"};
    if (Requested(c)) expected.push_back("0 " + kExport + (c.wow64 ? " [redirection off]" : ""));
    EXPECT_EQ(Starts(), expected) << winsim::DumpTimeline();
    EXPECT_EQ(EndTime(), 0u);
    // Asked once, and only when the answer matters.
    EXPECT_EQ(IsWow64Lookups(), Requested(c) ? 1 : 0);
    EXPECT_TRUE(RunEvents({"reg-set", "reg-delete", "sleep"}).empty());
}

TEST_P(Code16, RestoreAddsEveryFileOnceTheDeviceOpensOnlyWithTheOption) {
    const NewerCase& c = GetParam();
    Windows(c.major, c.minor, c.productType, c.wow64);
    InstallAdapter();
    TwoProfileFiles();
    EXPECT_EQ(RunTool(std::string("/r ") + c.words + kPrefix), 0);

    // Found on the first find tick, opened on the first probe tick 5 s later; then, as on
    // Windows 7, the last file found first and 3 s after each.
    const std::string off = c.wow64 ? " [redirection off]" : "";
    std::vector<std::string> expected = {"0 devcon rescan"};
    if (Requested(c)) {
        expected.push_back("6000 " + Add("b.xml") + off);
        expected.push_back("9000 " + Add("a.xml") + off);
    }
    EXPECT_EQ(Starts(), expected) << winsim::DumpTimeline();
    EXPECT_EQ(EndTime(), Requested(c) ? 12000u : 6000u);
    EXPECT_EQ(IsWow64Lookups(), Requested(c) ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, Code16, ::testing::ValuesIn(kNewerCases),
                         [](const ::testing::TestParamInfo<NewerCase>& info) { return std::string(info.param.name); });

// ---- The option on every other code changes nothing at all --------------------------------------

struct OtherCase {
    const char* name;
    DWORD major, minor;
    BYTE productType;
    bool wow64;
};
void PrintTo(const OtherCase& c, std::ostream* os) { *os << c.name; }

const OtherCase kOtherCases[] = {
    {"WinXP", 5, 1, VER_NT_WORKSTATION, false},     {"Win2000", 5, 0, VER_NT_WORKSTATION, false},
    {"Server2003", 5, 2, VER_NT_SERVER, false},     {"Vista", 6, 0, VER_NT_WORKSTATION, false},
    {"VistaWow64", 6, 0, VER_NT_WORKSTATION, true}, {"Win7", 6, 1, VER_NT_WORKSTATION, false},
    {"Win7Wow64", 6, 1, VER_NT_WORKSTATION, true},
};

// The whole timeline of a run from a fresh machine, without the line that names its arguments.
std::vector<std::string> WholeRun(const OtherCase& c, const std::string& args) {
    winsim::Reset();
    winsim::Version v;
    v.major = c.major;
    v.minor = c.minor;
    v.productType = c.productType;
    winsim::SetVersion(v);
    winsim::SetWow64(c.wow64);
    InstallAdapter();
    for (int i = 0; i < 2; ++i) SetBinary(kServiceKey, StaticName(i), Profile(i));
    SetBinary(Ifc(), StaticName(5), Profile(5));
    winsim::AddFile(std::string(kFolder) + "\\a.xml");
    testsupport::RecordSavedFiles(kFolder, kPrefix, "Wireless Network Connection", {"a.xml"});
    RunTool(args);
    std::vector<std::string> out;
    for (const winsim::Event& e : RunEvents({"process", "reg-set", "reg-delete", "sleep", "timer-set", "timer-kill",
                                             "redirect-off", "redirect-on", "getproc", "dialog-end"}))
        out.push_back(std::to_string(e.t) + " " + e.kind + " " + e.detail);
    return out;
}

class OtherCodes : public NewerRun, public ::testing::WithParamInterface<OtherCase> {};

TEST_P(OtherCodes, RunWithTheOptionIsTheRunWithout) {
    const OtherCase& c = GetParam();
    for (const char* mode : {"/b ", "/r "}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> without = WholeRun(c, std::string(mode) + kPrefix);
        std::vector<std::string> with = WholeRun(c, std::string(mode) + "/newer " + kPrefix);
        ASSERT_GT(without.size(), 1u);
        EXPECT_EQ(with, without);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, OtherCodes, ::testing::ValuesIn(kOtherCases),
                         [](const ::testing::TestParamInfo<OtherCase>& info) { return std::string(info.param.name); });

// ---- Where the platform leaves something out ----------------------------------------------------

TEST_F(NewerRun, WithoutIsWow64ProcessTheToolIsTakenForNativeAndStillExports) {
    Windows(10, 0, VER_NT_WORKSTATION, true);
    winsim::RemoveExport("IsWow64Process");
    InstallAdapter();
    RunTool(std::string("/b /newer ") + kPrefix);
    EXPECT_EQ(Starts(), (std::vector<std::string>{"0 devcon rescan", "0 " + kExport})) << winsim::DumpTimeline();
}

TEST_F(NewerRun, LastWordNewerIsThePrefixAndMatchesNoAdapter) {
    Windows(10, 0, VER_NT_WORKSTATION, true);
    InstallAdapter();
    TwoProfileFiles();
    RunTool("/b /newer");
    EXPECT_EQ(Starts(), std::vector<std::string>{"0 devcon rescan"});
    EXPECT_EQ(EndTime(), 0u);
    EXPECT_EQ(IsWow64Lookups(), 0);
}

}  // namespace
