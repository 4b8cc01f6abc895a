// The netsh road's saved set across runs: what a backup saved is the truth a restore adds from.
// An export that holds nothing never takes the place of the last set that held profiles; an export
// that leaves out a profile the WLAN service lists is said and ends 4; a restore adds only the files
// the adapter's last backup recorded, byte for byte (a file dropped into the folder, or one changed
// since, is named and left alone); and a connection renamed by a reinstall leaves its old files aside
// once the next backup has saved the new ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "support/saved_set.h"

using namespace simtest;

namespace {

const char kConnection[] = "Wireless Network Connection";
const char kRenamed[] = "Wireless Network Connection 2";
const char kNewGuid[] = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
const std::string kSystemDll = std::string(winsim::kSystemFolder) + "\\wlanapi.dll";

std::string ProfileXml(const std::string& name) {
    return "<?xml version=\"1.0\"?>\r\n<WLANProfile><name>" + name + "</name><SSIDConfig><SSID><name>" + name +
           "</name></SSID></SSIDConfig></WLANProfile>\r\n";
}

class SavedSet : public WholeRunTest {
protected:
    void SetUp() override {
        WholeRunTest::SetUp();
        SetWindows(6, 1);
        viewer_ = winsim::AddWindow("TMainFrame", "TRACE Window");
        InstallAdapter(true, kConnection);
        winsim::PutWlanApi(kSystemDll);
        winsim::AddWlanInterface(kGuid, kConnection);
        guid_ = kGuid;
        // netsh's export writes a file per profile of the interface's list, group policy's left out and
        // `leftOut` skipped; its adds go to the service through winsim's own reading of the file.
        winsim::OnProgramStart([this](const std::string& cmd) -> DWORD {
            if (cmd.find("wlan export profile") == std::string::npos) return 0;
            std::string folder = Between(cmd, "folder=\"", "\"");
            std::string connection = Between(cmd, "interface=\"", "\"");
            if (!winsim::FileExists(folder)) return 1;
            for (const std::string& p : winsim::WlanProfiles(guid_)) {
                if (p.compare(0, 5, "[gp] ") == 0 || p == leftOut_) continue;
                winsim::AddFile(folder + "\\" + connection + "-" + p + ".xml", ProfileXml(p));
            }
            return 0;
        });
    }

    void Networks(const std::vector<std::string>& names) {
        for (auto it = names.rbegin(); it != names.rend(); ++it) winsim::AddWlanProfile(guid_, *it);
    }
    int Backup() { return RunTool(std::string("/b /status ") + kPrefix); }
    // The adapter removed and installed again: a new interface GUID, an empty list, and the
    // connection named `connection`.
    void Reinstall(const char* connection = kConnection) {
        winsim::RemoveWlanInterface(guid_);
        guid_ = guid_ == kGuid ? kNewGuid : kGuid;
        SetString(std::string(kClassKey) + "\\0007", "NetCfgInstanceId", guid_);
        SetString(std::string(kNetworkKey) + "\\" + guid_ + "\\Connection", "Name", connection);
        winsim::AddDevice("\\\\.\\" + guid_);
        winsim::AddWlanInterface(guid_, connection);
    }
    int Restore() { return RunTool(std::string("/r /status ") + kPrefix); }
    std::vector<std::string> OnAdapter() {
        std::vector<std::string> names = winsim::WlanProfiles(guid_);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> RunLines(const std::string& head) {
        std::vector<std::string> all = LinesStartingWith(viewer_, head);
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(seen_[head], all.size())), all.end());
    }
    void Mark(const std::string& head) { seen_[head] = LinesStartingWith(viewer_, head).size(); }

    HWND viewer_ = nullptr;
    std::string guid_;
    std::string leftOut_;
    std::map<std::string, size_t> seen_;
};

using Names = std::vector<std::string>;

// A restart left the adapter empty before the restore ran, and the installer runs again: its backup
// exports nothing. The two profiles must still come back at the next restore.
TEST_F(SavedSet, AnEmptyExportLeavesTheLastSetThatHeldProfilesInPlace) {
    Networks({"Home", "Office"});
    ASSERT_EQ(Backup(), 0) << winsim::DumpTimeline();
    Reinstall();  // the restore never ran: the adapter is back, empty
    Mark("[No profiles]");

    EXPECT_EQ(Backup(), 2);
    EXPECT_EQ(RunLines("[No profiles]"), Names{"[No profiles]netsh exported no profile of Wireless Network Connection; "
                                               "the files an earlier backup saved stay in place"});
    EXPECT_TRUE(winsim::FileExists(kBackupFolder + "\\Wireless Network Connection-Home.xml"));

    Reinstall();
    EXPECT_EQ(Restore(), 0) << winsim::DumpTimeline();
    EXPECT_EQ(OnAdapter(), (Names{"Home", "Office"}));
}

// The service lists three profiles and netsh exports two: the third is named, the two are saved and
// come back, and the backup tells the installer to look (4). Without the service's list the backup
// says it could not check and ends as before.
TEST_F(SavedSet, AProfileTheExportLeftOutIsNamedAndTheBackupEndsFour) {
    Networks({"Home", "Office", "Cafe"});
    leftOut_ = "Cafe";
    EXPECT_EQ(Backup(), 4);
    EXPECT_EQ(LinesStartingWith(viewer_, "[Not saved]"),
              Names{"[Not saved]Cafe is in the WLAN service's list, and netsh exported no file of it"});
    Reinstall();
    // The two saved come back; the order the backup recorded still names Cafe, which is not back, so
    // the restore too ends 4.
    EXPECT_EQ(Restore(), 4);
    EXPECT_EQ(OnAdapter(), (Names{"Home", "Office"}));

    // The same export on a machine whose service cannot be asked.
    DeleteFileA(kSystemDll.c_str());
    Reinstall();
    Networks({"Home", "Office", "Cafe"});
    Mark("[Not checked]");
    EXPECT_EQ(Backup(), 0);
    EXPECT_EQ(RunLines("[Not checked]"),
              Names{"[Not checked]the export of Wireless Network Connection is not checked against the WLAN "
                    "service's list: wlanapi.dll could not be loaded from the system folder (error 126)"});
}

// Whoever can write into the folder drops a profile of their own there, named as the user's are; or
// changes one the backup saved. Neither is added; each is named; the user's profiles come back.
struct PlantCase {
    const char* name;
    const char* file;      // written between the backup and the restore
    const char* contents;  // its profile
    int status;
    Names back;
    const char* line;
};

class Planted : public SavedSet, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(Planted, OnlyTheFilesTheBackupSavedComeBack) {
    const PlantCase& c = GetParam();
    Networks({"Home", "Office"});
    ASSERT_EQ(Backup(), 0);
    winsim::AddFile(kBackupFolder + "\\" + c.file, ProfileXml(c.contents));
    Reinstall();

    EXPECT_EQ(Restore(), c.status) << winsim::DumpTimeline();
    EXPECT_EQ(OnAdapter(), c.back);
    std::vector<std::string> lines = Lines(viewer_);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << winsim::DumpTimeline();
}

// clang-format off
// A table, a case a row, which the formatter would stretch to a line a field.
INSTANTIATE_TEST_SUITE_P(Cases, Planted, ::testing::Values(
    PlantCase{"StrangersFile", "Wireless Network Connection-Home 5G.xml", "Home 5G", 0, {"Home", "Office"},
              "[Not added]Wireless Network Connection-Home 5G.xml: no backup of this adapter saved it"},
    PlantCase{"SavedFileChanged", "Wireless Network Connection-Office.xml", "Office (open)", 4, {"Home"},
              "[Incomplete]Wireless Network Connection-Office.xml is not the file the backup saved (its SHA-256 "
              "differs); not added"}),
    [](const ::testing::TestParamInfo<PlantCase>& info) { return std::string(info.param.name); });
// clang-format on

// A folder a backup of an older version filled has no record: nothing in it can be vouched for, so
// nothing is added, every file is named, and the restore tells the installer to look (4); the files
// stay for the next backup or for the user. A record cut short (a backup killed while writing it)
// vouches for what it names and no more.
TEST_F(SavedSet, WithoutAWholeRecordOnlyWhatARecordNamesIsAdded) {
    Networks({"Home", "Office"});
    ASSERT_EQ(Backup(), 0);
    const std::string record = kBackupFolder + "\\" + testsupport::SavedRecordName(kPrefix);
    std::string whole = winsim::FileBytes(record);
    ASSERT_NE(whole.find("\r\nend\r\n"), std::string::npos) << whole;

    DeleteFileA(record.c_str());
    Reinstall();
    Mark("[Not added]");
    EXPECT_EQ(Restore(), 4);
    EXPECT_TRUE(OnAdapter().empty());
    EXPECT_EQ(RunLines("[Not added]").size(), 2u);

    // Cut after the first file's line.
    size_t first = whole.find("\r\nF\t");
    winsim::AddFile(record, whole.substr(0, whole.find("\r\n", first + 2) + 2));
    Reinstall();
    Mark("[Incomplete]");
    EXPECT_EQ(Restore(), 4);
    EXPECT_EQ(OnAdapter().size(), 1u);
    std::vector<std::string> incomplete = RunLines("[Incomplete]");
    ASSERT_FALSE(incomplete.empty());
    EXPECT_EQ(incomplete[0],
              "[Incomplete]the record of the saved files ends early (error 0); only the files it names "
              "are added");
}

// The reinstall named the connection "... 2": the restore still adds what the backup saved under the
// old name. The user deletes a network; the next backup saves the rest under the new name and sets
// the old connection's files aside, so the deleted network never comes back.
TEST_F(SavedSet, ARenamedConnectionsOldFilesAreSetAsideByTheNextBackup) {
    Networks({"Home", "Deleted"});
    ASSERT_EQ(Backup(), 0);
    Reinstall(kRenamed);
    EXPECT_EQ(Restore(), 0) << winsim::DumpTimeline();
    EXPECT_EQ(OnAdapter(), (Names{"Deleted", "Home"}));

    // The user deletes "Deleted": the service forgets it.
    winsim::RemoveWlanInterface(guid_);
    winsim::AddWlanInterface(guid_, kRenamed);
    Networks({"Home"});
    EXPECT_EQ(Backup(), 0);
    EXPECT_FALSE(winsim::FileExists(kBackupFolder + "\\Wireless Network Connection-Deleted.xml"));
    EXPECT_TRUE(winsim::FileExists(kBackupFolder + "\\Earlier\\1\\Wireless Network Connection-Deleted.xml"));

    Reinstall(kRenamed);
    EXPECT_EQ(Restore(), 0) << winsim::DumpTimeline();
    EXPECT_EQ(OnAdapter(), Names{"Home"});
}

// The order the user prefers comes back across the rename too: the backup filed it under the
// connection's old name, which the record of the saved set still holds.
TEST_F(SavedSet, ARenamedConnectionGetsItsOrderBack) {
    const Names preferred = {"Home", "Office", "Cafe"};  // neither the files' order nor its reverse
    Networks(preferred);
    ASSERT_EQ(Backup(), 0);
    // As NTFS lists them, by name: the adds alone would leave Cafe on top.
    winsim::SetListingOrder(kBackupFolder,
                            {"Wireless Network Connection-Cafe.xml", "Wireless Network Connection-Home.xml",
                             "Wireless Network Connection-Office.xml"});
    Reinstall(kRenamed);
    Mark("[Order]");
    EXPECT_EQ(Restore(), 0) << winsim::DumpTimeline();
    EXPECT_EQ(winsim::WlanProfiles(guid_), preferred);
    std::vector<std::string> order = RunLines("[Order]");
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "[Order]Wireless Network Connection: 3 profiles put back in their recorded order");
}

// Two adapters back up through one folder: each restore adds its own adapter's files only.
TEST_F(SavedSet, EachAdapterAddsOnlyItsOwnFiles) {
    Networks({"Home"});
    ASSERT_EQ(Backup(), 0);
    winsim::AddFile(kBackupFolder + "\\Wireless Network Connection 3-Lab.xml", ProfileXml("Lab"));
    testsupport::RecordSavedFiles(kBackupFolder, "USB\\VID_CCCC&PID_DDDD", "Wireless Network Connection 3",
                                  {"Wireless Network Connection 3-Lab.xml"});
    Reinstall();
    Mark("[Not added]");
    EXPECT_EQ(Restore(), 0);
    EXPECT_EQ(OnAdapter(), Names{"Home"});
    EXPECT_EQ(RunLines("[Not added]"),
              Names{"[Not added]Wireless Network Connection 3-Lab.xml: no backup of this adapter saved it"});
}

}  // namespace
