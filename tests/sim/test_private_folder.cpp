// The profile folder the tool makes lets only Administrators and SYSTEM in: whoever could write
// there could plant a profile that a restore adds with administrator rights. A folder the
// installer made is left as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"

using namespace simtest;

namespace {

TEST_F(WholeRunTest, TheProfileFolderTheToolMakesIsPrivate) {
    for (bool installerMadeIt : {false, true}) {
        SCOPED_TRACE(installerMadeIt ? "installer made it" : "tool made it");
        TearDown();
        SetUp();
        SetWindows(6, 1);
        InstallAdapter();
        if (installerMadeIt) winsim::AddDirectory(kBackupFolder);
        ExportWrites({"Home"});
        EXPECT_EQ(RunTool(std::string("/b /status ") + kPrefix), 0) << winsim::DumpTimeline();
        ASSERT_TRUE(winsim::FileExists(kBackupFolder));
        std::string sddl = winsim::AccessOf(kBackupFolder);
        if (installerMadeIt) {
            EXPECT_EQ(sddl, "");
        } else {
            EXPECT_EQ(winsim::AllowedTrustees(sddl), (std::vector<std::string>{"SY", "BA"})) << sddl;
        }
        EXPECT_EQ(winsim::DescriptorCount(), 0);
    }
}

}  // namespace
