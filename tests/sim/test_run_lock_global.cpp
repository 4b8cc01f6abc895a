// One run at a time on the whole machine: an MSI's deferred action runs as SYSTEM in session 0,
// the user's installer in the user's session, and both would move the same keys and files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/trace_tags.h"
#include "sim_fixture.h"

using namespace simtest;

namespace {

const char kGlobalLock[] = "Global\\Corvane.ProfileRun";

void XpAdapterWithProfiles() {
    SetWindows(5, 1);
    InstallAdapter();
    for (int i = 0; i < 3; ++i) SetBinary(Ifc(), StaticName(i), Profile(i));
}

// A run in another session holds the lock: this one waits, and does nothing while it is held.
TEST_F(WholeRunTest, ARunInAnotherSessionHoldsTheLock) {
    struct Case {
        const char* name;
        DWORD until;
        int status;
        size_t savedAfter;  // profiles in the service key at the end
    };
    const Case cases[] = {
        {"still going after the wait", INFINITE, 7, 0},
        {"ending after 20 s", 20000, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        XpAdapterWithProfiles();
        winsim::HoldMutex(kGlobalLock, c.until, false, /*session=*/0);
        HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
        EXPECT_EQ(RunTool(std::string("/b /status ") + kPrefix), c.status) << winsim::DumpTimeline();
        EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, kServiceKey).size(), c.savedAfter);
        EXPECT_EQ(LinesStartingWith(viewer, TAG_LOCK "another run").size(), 1u);
    }
}

// The lock lets only Administrators and SYSTEM take it, and the descriptor is given back.
TEST_F(WholeRunTest, TheLockIsMadeForAdministratorsAndSystemOnly) {
    XpAdapterWithProfiles();
    EXPECT_EQ(RunTool(std::string("/b /status ") + kPrefix), 0);
    std::string sddl = winsim::AccessOf(kGlobalLock);
    EXPECT_EQ(sddl.compare(0, 3, "D:P"), 0) << sddl;  // the parent's entries are not taken over
    EXPECT_EQ(winsim::AllowedTrustees(sddl), (std::vector<std::string>{"SY", "BA"})) << sddl;
    EXPECT_EQ(winsim::DescriptorCount(), 0);
}

// Without its access list the lock is still made (with the default one) and the run goes on; a
// lock that cannot be made at all is said in a line, and the run goes on without it.
TEST_F(WholeRunTest, ALockWithoutItsAccessListOrWithoutALockAtAll) {
    struct Case {
        const char* function;
        const char* line;
        const char* access;
    };
    const Case cases[] = {
        {"ConvertStringSecurityDescriptorToSecurityDescriptorW", TAG_LOCK "the run lock's access list", ""},
        {"CreateMutexW", TAG_LOCK "the run lock could not be made (error 5)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        TearDown();
        SetUp();
        XpAdapterWithProfiles();
        winsim::FailCall(c.function, 1, ERROR_ACCESS_DENIED);
        HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
        EXPECT_EQ(RunTool(std::string("/b /status ") + kPrefix), 0) << winsim::DumpTimeline();
        EXPECT_EQ(LinesStartingWith(viewer, c.line).size(), 1u) << winsim::DumpTimeline();
        EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, kServiceKey).size(), 3u);
        if (c.access != nullptr) {
            EXPECT_EQ(winsim::AccessOf(kGlobalLock), c.access);
        }
        EXPECT_EQ(winsim::DescriptorCount(), 0);
    }
}

}  // namespace
