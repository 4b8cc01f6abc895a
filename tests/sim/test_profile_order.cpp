// The order a connection prefers its networks in: recorded from the WLAN service at a backup, put
// back after the adds of a restore on an interface with a new GUID; and the service as winsim keeps
// it, which these tests rely on (adds on top below group policy, netsh adds too, positions).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "support/wide.h"
#include "transfer/profile_order.h"

using namespace simtest;

namespace {

const char* const kOldGuid = "{11111111-2222-3333-4444-555555555555}";
const char* const kNewGuid = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
const char* const kConnection = "Wireless Network Connection";
const std::string kSystemDll = std::string(winsim::kSystemFolder) + "\\wlanapi.dll";
const std::string kToolFolderDll = "C:\\Program Files\\Corvane\\wlanapi.dll";
const std::string kRecord = kBackupFolder + "\\Wireless Network Connection.order";
// The user's order, most preferred first, below the one group-policy profile; one name the ANSI
// code page cannot spell.
const std::vector<std::string> kUserOrder{"Home", "Work", "Caf\xC3\xA9 \xE2\x98\x95", "Mobile", "Guest"};

std::wstring W(const std::string& utf8) { return testsupport::Utf8ToWide(utf8); }

// A file with these bytes, written as any program would.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE f =
        CreateFileW(W(path).c_str(), FILE_APPEND_DATA, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(f);
}

class ProfileOrder : public ::testing::Test {
protected:
    void SetUp() override {
        winsim::Reset();
        SetWindows(6, 1);
        viewer_ = winsim::AddWindow("TMainFrame", "TRACE Window");
        winsim::AddDirectory(kBackupFolder);
        winsim::PutWlanApi(kSystemDll);
        winsim::AddWlanInterface(kOldGuid, kConnection);
        // Added last first, as Windows puts each add on top; the policy's profile stays above them.
        for (auto it = kUserOrder.rbegin(); it != kUserOrder.rend(); ++it) winsim::AddWlanProfile(kOldGuid, *it);
        winsim::AddWlanProfile(kOldGuid, "Corp", true);
    }
    void TearDown() override {
        EXPECT_EQ(winsim::LoadedModuleCount(), 0) << "wlanapi.dll left loaded";
        EXPECT_EQ(winsim::WlanHandleCount(), 0) << "WLAN client handle left open";
        EXPECT_EQ(winsim::WlanMemoryCount(), 0) << "profile list never freed";
        EXPECT_EQ(winsim::OpenHandleCount(), 0) << "kernel handle leaked";
    }

    OrderOutcome Record(const char* guid = kOldGuid) {
        return RecordProfileOrder(guid, W(kBackupFolder).c_str(), W(kConnection).c_str());
    }
    OrderOutcome Restore(const char* guid = kNewGuid) {
        return RestoreProfileOrder(guid, W(kBackupFolder).c_str(), W(kConnection).c_str());
    }
    // The adapter reinstalled: the old interface and its profiles gone, a new GUID, policy's
    // profile back, then the restore's adds in the order of the file names (and one profile the
    // backup never saw, which the user added since).
    void Reinstall() {
        winsim::RemoveWlanInterface(kOldGuid);
        winsim::AddWlanInterface(kNewGuid, kConnection);
        winsim::AddWlanProfile(kNewGuid, "Corp", true);
        for (const char* name : {"Mobile", "Neighbour", "Home", "Guest", "Work", "Caf\xC3\xA9 \xE2\x98\x95"})
            winsim::AddWlanProfile(kNewGuid, name);
    }
    std::vector<std::string> OrderLines() { return LinesStartingWith(viewer_, "[Order"); }
    HWND viewer_ = nullptr;
};

TEST_F(ProfileOrder, IsRecordedAsTheServiceGivesItAndPutBackOnTheNewInterface) {
    ASSERT_EQ(Record(), OrderOutcome::Done) << winsim::DumpTimeline();
    EXPECT_EQ(winsim::FileBytes(kRecord),
              "profile-order 1\r\ninterface {11111111-2222-3333-4444-555555555555}\r\nG\tCorp\r\nP\tHome\r\n"
              "P\tWork\r\nP\tCaf\xC3\xA9 \xE2\x98\x95\r\nP\tMobile\r\nP\tGuest\r\nend\r\n");
    EXPECT_EQ(OrderLines(), std::vector<std::string>{"[Order]recorded for Wireless Network Connection: 5 profiles in "
                                                     "order, 1 of group policy kept where policy puts them"});

    Reinstall();
    ASSERT_EQ(Restore(), OrderOutcome::Done) << winsim::DumpTimeline();
    std::vector<std::string> expected{"[gp] Corp"};
    expected.insert(expected.end(), kUserOrder.begin(), kUserOrder.end());
    expected.push_back("Neighbour");  // not in the record: below the recorded ones
    EXPECT_EQ(winsim::WlanProfiles(kNewGuid), expected);
    std::vector<std::string> lines = OrderLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "[Order]Home put at position 1");
    EXPECT_EQ(lines[3], "[Order]Caf\xE9 ? put at position 3");  // as code page 1252 spells it
    EXPECT_EQ(lines[6], "[Order]Wireless Network Connection: 5 profiles put back in their recorded order");
    EXPECT_EQ(winsim::ModuleLoads(), (std::vector<std::string>{kSystemDll, kSystemDll}));
}

// Only the system folder's copy is ever loaded, by its full path: a copy beside the tool, which
// anyone who could write the tool's folder could have put there, never is.
TEST_F(ProfileOrder, LoadsTheLibraryOnlyFromTheSystemFolder) {
    winsim::PutWlanApi(kToolFolderDll);
    winsim::SetCurrentFolder("C:\\Program Files\\Corvane");
    ASSERT_EQ(Record(), OrderOutcome::Done);
    Reinstall();
    ASSERT_EQ(Restore(), OrderOutcome::Done);
    EXPECT_EQ(winsim::ModuleLoads(), (std::vector<std::string>{kSystemDll, kSystemDll}));
}

// Without the WLAN API, its service, the interface or a GUID, the backup keeps nothing, says so in
// one line and removes an older record, so that a restore never puts back another backup's order.
struct UnavailableCase {
    const char* name;
    void (*stage)();
    const char* guid;
    const char* line;
};

class RecordUnavailable : public ProfileOrder, public ::testing::WithParamInterface<UnavailableCase> {};

TEST_P(RecordUnavailable, SaysSoOnceAndLeavesNoRecord) {
    const UnavailableCase& c = GetParam();
    WriteFileBytes(kRecord, "profile-order 1\r\nP\tStale\r\nend\r\n");
    c.stage();
    EXPECT_EQ(Record(c.guid), OrderOutcome::Unavailable);
    EXPECT_EQ(OrderLines(), std::vector<std::string>{c.line});
    EXPECT_FALSE(winsim::FileExists(kRecord));
}

// clang-format off
// A table, a case a row, which the formatter would stretch to a line a field.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordUnavailable,
    ::testing::Values(
        UnavailableCase{"NoLibrary", [] { DeleteFileA(kSystemDll.c_str()); }, kOldGuid,
            "[Order]not kept for Wireless Network Connection: wlanapi.dll could not be loaded from the system folder (error 126); a restore adds its profiles in the order of their files"},
        UnavailableCase{"OnlyAPlantedLibrary", [] { DeleteFileA(kSystemDll.c_str()); winsim::PutWlanApi(kToolFolderDll); }, kOldGuid,
            "[Order]not kept for Wireless Network Connection: wlanapi.dll could not be loaded from the system folder (error 126); a restore adds its profiles in the order of their files"},
        UnavailableCase{"ServiceStopped", [] { winsim::SetWlanServiceRunning(false); }, kOldGuid,
            "[Order]not kept for Wireless Network Connection: the WLAN service did not answer (error 1062); a restore adds its profiles in the order of their files"},
        UnavailableCase{"InterfaceUnknown", [] { winsim::RemoveWlanInterface(kOldGuid); }, kOldGuid,
            "[Order]not kept for Wireless Network Connection: the WLAN service gave no profile list (error 1168); a restore adds its profiles in the order of their files"},
        UnavailableCase{"NoGuid", [] {}, "0007",
            "[Order]not kept for Wireless Network Connection: the instance ID is no interface GUID (error 87); a restore adds its profiles in the order of their files"}),
    [](const ::testing::TestParamInfo<UnavailableCase>& info) { return std::string(info.param.name); });
// clang-format on

// A restore without a record or without the service leaves the adds' order as it is, in one line.
TEST_F(ProfileOrder, RestoreWithoutRecordOrServiceKeepsTheAddsOrder) {
    Reinstall();
    std::vector<std::string> asAdded = winsim::WlanProfiles(kNewGuid);
    const std::vector<std::pair<std::string, void (*)()>> cases{
        {"no record", [] {}},
        {"service stopped",
         [] {
             WriteFileBytes(kRecord, "profile-order 1\r\nP\tHome\r\nend\r\n");
             winsim::SetWlanServiceRunning(false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        int before = static_cast<int>(OrderLines().size());
        c.second();
        EXPECT_EQ(Restore(), OrderOutcome::Unavailable);
        EXPECT_EQ(static_cast<int>(OrderLines().size()), before + 1);
        winsim::SetWlanServiceRunning(true);
        EXPECT_EQ(winsim::WlanProfiles(kNewGuid), asAdded);
    }
}

// A step that fails is traced and the restore is incomplete, but every profile is still on the
// interface, and the steps after it are still taken.
TEST_F(ProfileOrder, AFailedStepIsTracedAndLosesNothing) {
    ASSERT_EQ(Record(), OrderOutcome::Done);
    Reinstall();
    winsim::FailCall("WlanSetProfilePosition", 2, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Restore(), OrderOutcome::Failed);
    std::vector<std::string> lines = OrderLines();
    EXPECT_EQ(lines[2], "[Order failed]Work could not be put at position 2: error 5");
    EXPECT_EQ(lines.back(),
              "[Order]Wireless Network Connection: 4 profiles put back in their recorded order, not "
              "all of them");
    EXPECT_EQ(winsim::WlanProfiles(kNewGuid).size(), 7u);
    EXPECT_EQ(winsim::WlanProfiles(kNewGuid)[1], "Home");
}

// A record cut short (a backup killed while writing), or naming a profile whose add did not take:
// what it names is placed, the rest stays below, and the restore reports itself incomplete.
TEST_F(ProfileOrder, AnIncompleteRecordOrAMissingProfileIsAFailure) {
    Reinstall();
    const std::vector<std::pair<std::string, std::string>> cases{
        {"cut short", "profile-order 1\r\ninterface {x}\r\nG\tCorp\r\nP\tWork\r\nP\tGue"},
        // Killed after its last name: every name it holds is on the interface, and only the missing
        // end says that the names after them were never written.
        {"cut before its end", "profile-order 1\r\ninterface {x}\r\nG\tCorp\r\nP\tWork\r\nP\tGuest\r\n"},
        {"profile missing", "profile-order 1\r\nP\tWork\r\nP\tGone\r\nend\r\n"},
        // Named as any name is: in the viewer's code page (Windows-1252 here), not as raw UTF-8.
        {"profile missing, not ASCII", "profile-order 1\r\nP\tWork\r\nP\tG\xC3\xA4ste\r\nend\r\n"},
        {"not a record", "<WLANProfile/>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        WriteFileBytes(kRecord, c.second);
        EXPECT_EQ(Restore(), OrderOutcome::Failed) << "a record that is not whole was taken as one";
        EXPECT_EQ(winsim::WlanProfiles(kNewGuid).size(), 7u);
        if (c.first != "not a record") {
            EXPECT_EQ(winsim::WlanProfiles(kNewGuid)[1], "Work");
        }
        if (c.first == "cut before its end") {
            EXPECT_EQ(OrderLines().end()[-2],
                      "[Order failed]the record of Wireless Network Connection ends early (cut short, error 0); the "
                      "profiles it did not name stay below");
        }
        if (c.first == "profile missing, not ASCII") {
            std::vector<std::string> lines = OrderLines();
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                "[Order failed]G\xE4ste is in the record but not on the interface; not placed"),
                      lines.end());
        }
    }
}

// A name holding a line break cannot be found again in a record of lines: it is left out and said
// so, and the others are still recorded.
TEST_F(ProfileOrder, ANameThatWouldBreakTheRecordIsLeftOut) {
    winsim::AddWlanProfile(kOldGuid, "Two\nLines");
    EXPECT_EQ(Record(), OrderOutcome::Failed);
    EXPECT_NE(winsim::FileBytes(kRecord).find("P\tGuest\r\nend\r\n"), std::string::npos);
    EXPECT_EQ(winsim::FileBytes(kRecord).find("Lines"), std::string::npos);
}

// The service as Windows keeps it: an add goes on top below the group-policy profiles, a netsh add
// too (named by the file's <name>), and positions never move a profile above group policy.
TEST(WlanService, KeepsTheListAsWindowsDoes) {
    winsim::Reset();
    winsim::AddWlanInterface(kNewGuid, kConnection);
    winsim::AddWlanProfile(kNewGuid, "A");
    winsim::AddWlanProfile(kNewGuid, "P", true);
    winsim::AddWlanProfile(kNewGuid, "B");
    winsim::AddDirectory(kBackupFolder);
    WriteFileBytes(kBackupFolder + "\\x.xml", "<WLANProfile><name>C</name></WLANProfile>");
    std::vector<wchar_t> cmd = testsupport::WideCommand("netsh wlan add profile filename=\"" + kBackupFolder +
                                                        "\\x.xml\" interface=\"Wireless Network Connection\"");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(winsim::WlanProfiles(kNewGuid), (std::vector<std::string>{"[gp] P", "C", "B", "A"}));
}

// Whole runs: a backup, the adapter reinstalled under a new interface GUID, a restore whose adds
// come in the order the files are found; the user's order comes back. Under WOW64 the adds run with
// redirection off, and the order is read and set with it on again, or the 32-bit tool could not
// load the library at all.
class OrderRun : public WholeRunTest {
protected:
    void Backup(bool wow64, const std::string& options = "") {
        SetWindows(6, 1, wow64);
        viewer_ = winsim::AddWindow("TMainFrame", "TRACE Window");
        InstallAdapter();
        winsim::AddDirectory(kBackupFolder);
        winsim::PutWlanApi(kSystemDll);
        winsim::AddWlanInterface(kGuid, kConnection);
        for (auto it = kUserOrder.rbegin(); it != kUserOrder.rend(); ++it) winsim::AddWlanProfile(kGuid, *it);
        winsim::AddWlanProfile(kGuid, "Corp", true);
        // The export writes a file per profile, named as netsh names them; the policy's is not
        // exported. Listed in the order of their names, as NTFS lists them: adds alone give that order.
        ExportWrites(kUserOrder);
        RunTool("/b " + options + kPrefix);
        std::vector<std::string> files;
        for (const std::string& name : kUserOrder) files.push_back(std::string(kConnection) + "-" + name + ".xml");
        std::sort(files.begin(), files.end());
        winsim::SetListingOrder(kBackupFolder, files);
    }
    int ReinstallAndRestore(const std::string& options = "") {
        winsim::RemoveWlanInterface(kGuid);
        SetString(std::string(kClassKey) + "\\0007", "NetCfgInstanceId", kNewGuid);
        SetString(std::string(kNetworkKey) + "\\" + kNewGuid + "\\Connection", "Name", kConnection);
        winsim::AddDevice(std::string("\\\\.\\") + kNewGuid);
        winsim::AddWlanInterface(kNewGuid, kConnection);
        winsim::AddWlanProfile(kNewGuid, "Corp", true);
        return RunTool("/r " + options + kPrefix);
    }
    void TearDown() override {
        for (const std::string& load : winsim::ModuleLoads()) EXPECT_EQ(load, kSystemDll);
        EXPECT_EQ(winsim::LoadedModuleCount(), 0);
        EXPECT_EQ(winsim::WlanHandleCount(), 0);
        EXPECT_EQ(winsim::WlanMemoryCount(), 0);
        WholeRunTest::TearDown();
    }
    HWND viewer_ = nullptr;
};

class OrderAcrossReinstall : public OrderRun, public ::testing::WithParamInterface<bool> {};

TEST_P(OrderAcrossReinstall, KeepsTheUsersOrder) {
    Backup(GetParam());
    ReinstallAndRestore();
    std::vector<std::string> expected{"[gp] Corp"};
    expected.insert(expected.end(), kUserOrder.begin(), kUserOrder.end());
    EXPECT_EQ(winsim::WlanProfiles(kNewGuid), expected) << winsim::DumpTimeline();
    EXPECT_EQ(LinesStartingWith(viewer_, "[Order]").size(), 7u);
}

// The exit status counts what became of the profiles: an order that could not be kept for want of
// the library is today's restore (done, 0), a step that failed is work left undone (4).
TEST_F(OrderRun, StatusIsIncompleteOnlyWhenAStepFails) {
    Backup(false, "/status ");
    const std::string lib = kSystemDll;
    winsim::FailCall("WlanSetProfilePosition", 3, ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReinstallAndRestore("/status "), 4);
    EXPECT_EQ(LinesStartingWith(viewer_, "[Order failed]Caf").size(), 1u);

    // Once more without the library: the adds' order, one line, and the adds' own status.
    DeleteFileA(lib.c_str());
    size_t before = LinesStartingWith(viewer_, "[Order]").size();
    EXPECT_EQ(RunTool("/r /status " + std::string(kPrefix)), 0);
    EXPECT_EQ(LinesStartingWith(viewer_, "[Order]").size(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Images, OrderAcrossReinstall, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Wow64" : "Native");
                         });
}  // namespace
