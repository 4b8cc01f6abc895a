// The Windows version code on every Windows winsim can pretend to be, including the ones Wine
// cannot report: WOW64, the short version record, a kernel32 without IsWow64Process.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "discovery/os_version.h"
#include "winsim/control.h"

namespace {

class OsVersion : public ::testing::Test {
protected:
    void SetUp() override { winsim::Reset(); }

    static int IsWow64Lookups() {
        int n = 0;
        for (const winsim::Event& e : winsim::Events({"getproc"}))
            if (e.detail == "IsWow64Process") ++n;
        return n;
    }
};

struct VersionCase {
    const char* name;
    DWORD platformId;
    DWORD major;
    DWORD minor;
    const char* csd;
    BYTE productType;
    bool acceptsEx;
    bool wow64;
    int expected;
    bool asksWow64;  // whether IsWow64Process is looked up at all
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

const DWORD W9X = VER_PLATFORM_WIN32_WINDOWS;
const DWORD NT = VER_PLATFORM_WIN32_NT;
const BYTE WS = VER_NT_WORKSTATION;
const BYTE DC = VER_NT_DOMAIN_CONTROLLER;
const BYTE SRV = VER_NT_SERVER;

const VersionCase kCases[] = {
    // Windows 95/98/Me: only 4.0, 4.10 and 4.90 are known; 98 SE by the capital A alone.
    {"Win95", W9X, 4, 0, "", 0, true, false, OS_WIN95, false},
    {"Win95OsrWithA", W9X, 4, 0, " A", 0, true, false, OS_WIN95, false},
    {"Win98SE", W9X, 4, 10, " A ", 0, true, false, OS_WIN98SE, false},
    {"Win98", W9X, 4, 10, "", 0, true, false, OS_WIN98, false},
    {"Win98LowerA", W9X, 4, 10, " a", 0, true, false, OS_WIN98, false},
    {"Win98CapitalAFirst", W9X, 4, 10, "A ", 0, true, false, OS_WIN98, false},
    {"WinMe", W9X, 4, 90, "", 0, true, false, OS_WINME, false},
    {"Win9xOtherMinor", W9X, 4, 3, "", 0, true, false, OS_UNKNOWN, false},
    {"Win9xOtherMajor", W9X, 5, 0, "", 0, true, false, OS_UNKNOWN, false},
    // Windows NT up to 4.0 is one code.
    {"Nt0", NT, 0, 0, "", WS, true, false, OS_WINNT4, false},
    {"Nt351", NT, 3, 51, "", WS, true, false, OS_WINNT4, false},
    {"Nt4", NT, 4, 0, "", WS, true, false, OS_WINNT4, false},
    {"Nt4BeforeSp6", NT, 4, 0, "", WS, false, false, OS_WINNT4, false},
    {"Win2000", NT, 5, 0, "", WS, true, false, OS_WIN2000, false},
    {"WinXP", NT, 5, 1, "", WS, true, false, OS_WINXP, false},
    {"WinXPUnderWow64NotAsked", NT, 5, 1, "", WS, true, true, OS_WINXP, false},
    // 5.2: the product type decides, and only the long record carries it.
    {"WinXP64", NT, 5, 2, "", WS, true, true, OS_WINXP64, false},
    {"Win2003DomainController", NT, 5, 2, "", DC, true, false, OS_WIN2003, false},
    {"Win2003Server", NT, 5, 2, "", SRV, true, false, OS_WIN2003, false},
    {"Ver52ProductTypeZero", NT, 5, 2, "", 0, true, false, OS_UNKNOWN, false},
    {"Ver52ProductTypeFour", NT, 5, 2, "", 4, true, false, OS_UNKNOWN, false},
    {"Ver52ShortRecordOnly", NT, 5, 2, "", WS, false, false, OS_UNKNOWN, false},
    {"WinXPShortRecordOnly", NT, 5, 1, "", WS, false, false, OS_WINXP, false},
    {"Ver53", NT, 5, 3, "", WS, true, false, OS_NEWER, false},
    // 6.0 and 6.1: the WOW64 test, never the product type.
    {"Vista", NT, 6, 0, "", WS, true, false, OS_VISTA, true},
    {"VistaWow64", NT, 6, 0, "", WS, true, true, OS_VISTA_WOW64, true},
    {"Server2008", NT, 6, 0, "", SRV, true, false, OS_VISTA, true},
    {"Server2008Wow64", NT, 6, 0, "", SRV, true, true, OS_VISTA_WOW64, true},
    {"Win7", NT, 6, 1, "", WS, true, false, OS_WIN7, true},
    {"Win7Wow64", NT, 6, 1, "", WS, true, true, OS_WIN7_WOW64, true},
    {"Server2008R2", NT, 6, 1, "", DC, true, false, OS_WIN7, true},
    {"Win7ShortRecordWow64", NT, 6, 1, "", WS, false, true, OS_WIN7_WOW64, true},
    {"Ver62", NT, 6, 2, "", WS, true, true, OS_NEWER, false},
    {"Ver63", NT, 6, 3, "", WS, true, false, OS_NEWER, false},
    {"Ver7", NT, 7, 0, "", WS, true, false, OS_NEWER, false},
    {"Ver10", NT, 10, 0, "", WS, true, true, OS_NEWER, false},
    // Compared unsigned: a huge major is a newer NT, not an old one.
    {"MajorAllOnes", NT, 0xFFFFFFFFu, 0, "", WS, true, false, OS_NEWER, false},
    // CE whatever its numbers; Win32s and anything unknown are not classified.
    {"CE", VER_PLATFORM_WIN32_CE, 5, 0, "", 0, true, false, OS_WINCE, false},
    {"CEZero", VER_PLATFORM_WIN32_CE, 0, 0, "", 0, true, false, OS_WINCE, false},
    {"Win32s", VER_PLATFORM_WIN32s, 6, 1, "", WS, true, false, OS_UNKNOWN, false},
    {"PlatformFour", 4, 6, 1, "", WS, true, false, OS_UNKNOWN, false},
};

class OsVersionTable : public OsVersion, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(OsVersionTable, GivesTheCodeOfItsRow) {
    const VersionCase& c = GetParam();
    winsim::Version v;
    v.platformId = c.platformId;
    v.major = c.major;
    v.minor = c.minor;
    v.csd = c.csd;
    v.productType = c.productType;
    v.acceptsEx = c.acceptsEx;
    winsim::SetVersion(v);
    winsim::SetWow64(c.wow64);

    EXPECT_EQ(c.expected, GetOsVersionCode()) << winsim::DumpTimeline();
    EXPECT_EQ(c.asksWow64 ? 1 : 0, IsWow64Lookups());
    // The long record is asked for first; the short one only when it was refused.
    EXPECT_EQ(c.acceptsEx ? 1 : 2, winsim::CallCount("GetVersionExA"));
}

INSTANTIATE_TEST_SUITE_P(EveryRow, OsVersionTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(OsVersion, UnknownWhenBothRecordSizesAreRefused) {
    winsim::Version v;
    v.failsAlways = true;
    winsim::SetVersion(v);
    EXPECT_EQ(OS_UNKNOWN, GetOsVersionCode());
    EXPECT_EQ(2, winsim::CallCount("GetVersionExA"));
}

TEST_F(OsVersion, ShortRecordAfterAnyFailureOfTheLongOne) {
    // Whatever made the first call fail, the retry reads a record with no product type.
    winsim::Version v;
    v.major = 5;
    v.minor = 2;
    v.productType = VER_NT_SERVER;
    winsim::SetVersion(v);
    winsim::FailCall("GetVersionExA", 1, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(OS_UNKNOWN, GetOsVersionCode());
    EXPECT_EQ(2, winsim::CallCount("GetVersionExA"));
}

struct Wow64Case {
    const char* name;
    DWORD minor;
    bool removeExport;
    bool kernel32Loadable;
    bool wow64;
    int expected;
};
void PrintTo(const Wow64Case& c, std::ostream* os) { *os << c.name; }

const Wow64Case kWow64Cases[] = {
    {"VistaWithoutIsWow64Process", 0, true, true, true, OS_VISTA},
    {"Win7WithoutIsWow64Process", 1, true, true, true, OS_WIN7},
    {"Win7WithoutKernel32Handle", 1, false, false, true, OS_WIN7},
    {"Vista32BitFlagLeftFalse", 0, false, true, false, OS_VISTA},
    {"Win7FlagLeftFalse", 1, false, true, false, OS_WIN7},
};

class OsVersionWow64 : public OsVersion, public ::testing::WithParamInterface<Wow64Case> {};

TEST_P(OsVersionWow64, NativeCodeUnlessIsWow64ProcessSaysSo) {
    const Wow64Case& c = GetParam();
    winsim::Version v;
    v.major = 6;
    v.minor = c.minor;
    winsim::SetVersion(v);
    winsim::SetWow64(c.wow64);
    if (c.removeExport) winsim::RemoveExport("IsWow64Process");
    winsim::SetKernel32Loadable(c.kernel32Loadable);
    EXPECT_EQ(c.expected, GetOsVersionCode()) << winsim::DumpTimeline();
}

INSTANTIATE_TEST_SUITE_P(Cases, OsVersionWow64, ::testing::ValuesIn(kWow64Cases),
                         [](const ::testing::TestParamInfo<Wow64Case>& info) { return std::string(info.param.name); });

TEST_F(OsVersion, IsWow64ProcessIsLookedUpOnEveryCall) {
    winsim::SetWow64(true);
    EXPECT_EQ(OS_WIN7_WOW64, GetOsVersionCode());
    // Gone by the next call: an address kept from the first call would still answer.
    winsim::RemoveExport("IsWow64Process");
    EXPECT_EQ(OS_WIN7, GetOsVersionCode());
    EXPECT_EQ(2, IsWow64Lookups());
    EXPECT_EQ(2, winsim::CallCount("GetModuleHandleA"));
}

TEST_F(OsVersion, IsWow64LeavesTheFlagAloneWhenTheExportIsMissing) {
    winsim::RemoveExport("IsWow64Process");
    BOOL flag = 7;
    EXPECT_FALSE(IsWow64(GetCurrentProcess(), &flag));
    EXPECT_EQ(7, flag);
    EXPECT_EQ(0, winsim::CallCount("IsWow64Process"));
}

TEST_F(OsVersion, IsWow64PassesOnTheAnswerOfIsWow64Process) {
    BOOL flag = TRUE;
    winsim::SetWow64(false);
    EXPECT_TRUE(IsWow64(GetCurrentProcess(), &flag));
    EXPECT_FALSE(flag);

    winsim::SetWow64(true);
    EXPECT_TRUE(IsWow64(GetCurrentProcess(), &flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(2, winsim::CallCount("IsWow64Process"));
}

// What each code means for a run: how its profiles are saved and whether the 32-bit tool must
// turn redirection off to reach the 64-bit netsh. Every other code saves nothing.
TEST(VersionPolicy, EachCodeSavesOneWayOrNotAtAll) {
    struct Row {
        OsCode code;
        bool wzc;
        bool netsh;
        bool redirectionOff;
    };
    const Row rows[] = {
        {OS_UNKNOWN, false, false, false},   {OS_WIN95, false, false, false}, {OS_WIN98, false, false, false},
        {OS_WIN98SE, false, false, false},   {OS_WINME, false, false, false}, {OS_WINNT4, false, false, false},
        {OS_WIN2000, false, false, false},   {OS_WINXP, true, false, false},  {OS_WIN2003, false, false, false},
        {OS_WINXP64, false, false, false},   {OS_WINCE, false, false, false}, {OS_VISTA, false, true, false},
        {OS_VISTA_WOW64, false, true, true}, {OS_WIN7, false, true, false},   {OS_WIN7_WOW64, false, true, true},
        {OS_NEWER, false, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.wzc, SavesThroughWzc(r.code)) << r.code;
        EXPECT_EQ(r.netsh, SavesThroughNetsh(r.code)) << r.code;
        EXPECT_EQ(r.redirectionOff, NeedsRedirectionOff(r.code)) << r.code;
    }
}

}  // namespace
