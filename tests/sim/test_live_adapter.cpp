// The class key keeps the subkeys of adapters no longer present: a USB adapter once plugged into
// another port has an instance of its own there, listed before the live one. Backups and restores
// act on the instance whose device opens, on XP and on Windows 7 alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/trace_tags.h"
#include "sim_fixture.h"

using namespace simtest;

namespace {

const char kAbsentGuid[] = "{99999999-8888-7777-6666-555555555555}";
const char kAbsentConnection[] = "Wireless Network Connection 2";

std::string AbsentIfc() { return std::string(kInterfacesKey) + "\\" + kAbsentGuid; }

// An instance of the same adapter whose device is gone: its keys stay, listed before the live one.
void AbsentInstance() {
    SetString(std::string(kClassKey) + "\\0003", "MatchingDeviceId", "usb\\vid_aaaa&pid_bbbb&rev_0001");
    SetString(std::string(kClassKey) + "\\0003", "NetCfgInstanceId", kAbsentGuid);
    SetString(std::string(kNetworkKey) + "\\" + kAbsentGuid + "\\Connection", "Name", kAbsentConnection);
    HKEY key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, AbsentIfc().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
}

class LiveAdapter : public WholeRunTest {
protected:
    void SetUp() override {
        WholeRunTest::SetUp();
        viewer_ = winsim::AddWindow("TMainFrame", "TRACE Window");
    }
    std::vector<std::string> AdapterLines() { return LinesStartingWith(viewer_, TAG_ADAPTERS); }
    HWND viewer_ = nullptr;
};

// XP: the live adapter's profiles are saved; the absent one's empty key would say "nothing to
// save" and leave them to be removed with the adapter.
TEST_F(LiveAdapter, XpBackupSavesTheLiveInstancesProfiles) {
    SetWindows(5, 1);
    AbsentInstance();
    InstallAdapter();
    for (int i = 0; i < 3; ++i) SetBinary(Ifc(), StaticName(i), Profile(i));

    EXPECT_EQ(RunTool(std::string("/b /status ") + kPrefix), 0) << winsim::DumpTimeline();

    EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, kServiceKey).size(), 3u);
    EXPECT_TRUE(winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc()).empty());
    std::vector<std::string> lines = AdapterLines();
    ASSERT_EQ(lines.size(), 1u) << winsim::DumpTimeline();
    EXPECT_NE(lines[0].find(std::string("0003 ") + kAbsentGuid), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(std::string("0007 ") + kGuid), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(std::string("taken: ") + kGuid), std::string::npos) << lines[0];
}

// Windows 7: the reinstalled adapter comes back while the old instance stays listed first. The
// restore adds to the live connection within seconds instead of probing the absent one for 91 s.
TEST_F(LiveAdapter, Win7RestoreAddsToTheInstanceThatComesBack) {
    SetWindows(6, 1);
    AbsentInstance();
    InstallAdapter();
    ExportWrites({"Home", "Office"});
    ASSERT_EQ(RunTool(std::string("/b /status ") + kPrefix), 0) << winsim::DumpTimeline();
    size_t before = Commands().size();
    DWORD restoreStarted = winsim::Now();

    EXPECT_EQ(RunTool(std::string("/r /status ") + kPrefix), 0) << winsim::DumpTimeline();

    std::vector<std::string> adds;
    std::vector<std::string> commands = Commands();
    for (size_t i = before; i < commands.size(); ++i)
        if (commands[i].find("netsh wlan add profile") == 0) adds.push_back(commands[i]);
    ASSERT_EQ(adds.size(), 2u) << winsim::DumpTimeline();
    for (const std::string& add : adds)
        EXPECT_NE(add.find("interface=\"Wireless Network Connection\""), std::string::npos) << add;
    std::vector<winsim::Event> ends = RunEvents({"dialog-end"});
    ASSERT_FALSE(ends.empty()) << winsim::DumpTimeline();
    EXPECT_LT(ends[0].t - restoreStarted, 20000u) << winsim::DumpTimeline();
    // One line for each run, though the restore looked the adapter up on every tick.
    EXPECT_EQ(AdapterLines().size(), 2u) << winsim::DumpTimeline();
}

// XP, as a sequence: backed up on one port, plugged into another, restored. The old instance's
// device is gone but its keys stay, listed first; the profiles go to the new one.
TEST_F(LiveAdapter, XpRestoreAfterTheAdapterMovedPortsPutsTheProfilesOnTheNewInstance) {
    SetWindows(5, 1);
    AbsentInstance();
    winsim::AddDevice(std::string("\\\\.\\") + kAbsentGuid);
    for (int i = 0; i < 3; ++i) SetBinary(AbsentIfc(), StaticName(i), Profile(i));
    ASSERT_EQ(RunTool(std::string("/b /status ") + kPrefix), 0) << winsim::DumpTimeline();
    ASSERT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, kServiceKey).size(), 3u);

    winsim::RemoveDevice(std::string("\\\\.\\") + kAbsentGuid);
    winsim::At(winsim::Now() + 3000, [] { InstallAdapter(); });
    EXPECT_EQ(RunTool(std::string("/r /status ") + kPrefix), 0) << winsim::DumpTimeline();

    EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc()).size(), 3u) << winsim::DumpTimeline();
    EXPECT_TRUE(winsim::ValueNames(HKEY_LOCAL_MACHINE, AbsentIfc()).empty());
    EXPECT_TRUE(winsim::ValueNames(HKEY_LOCAL_MACHINE, kServiceKey).empty());
}

// When no matching device opens, the first match is taken as before (a backup of an adapter
// being set up acts on it); one match alone gives no line.
TEST_F(LiveAdapter, WithoutALiveInstanceTheFirstMatchIsTaken) {
    struct Case {
        const char* name;
        bool absentFirst;
        bool liveOpens;
        const char* connection;  // the export's interface
        size_t adapterLines;
    };
    const Case cases[] = {
        {"two matches, none opens", true, false, kAbsentConnection, 1},
        {"one match that opens", false, true, "Wireless Network Connection", 0},
        {"one match that does not open", false, false, "Wireless Network Connection", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SetWindows(6, 1);
        if (c.absentFirst) AbsentInstance();
        InstallAdapter(c.liveOpens);
        ExportWrites({"Home"});
        EXPECT_EQ(RunTool(std::string("/b /status ") + kPrefix), 0) << winsim::DumpTimeline();
        std::vector<std::string> commands = Commands();
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_NE(commands[1].find(std::string("interface=\"") + c.connection + "\""), std::string::npos)
            << commands[1];
        EXPECT_EQ(AdapterLines().size(), c.adapterLines);
    }
}

}  // namespace
