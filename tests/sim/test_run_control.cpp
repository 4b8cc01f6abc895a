// Whole runs of the tool on winsim, stated as what happens when on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/corvane_dlg.h"
#include "run/cmdline.h"
#include "sim_fixture.h"
#include "support/saved_set.h"

using namespace simtest;

namespace {

// Runs the tool from its command line to the end of its dialog on a simulated Windows, and checks
// what it did and at which virtual millisecond. A test stages the Windows version, the adapter and
// the registry or files, then runs the tool with RunTool, or with WatchedRun when a timed callback
// has to read the dialog's state in mid-run. Afterwards it compares the recorded events, as text
// lines, with an expected list, and looks at what is left in the registry. Staging and callbacks
// must be in place before the run starts, because the run returns only when the dialog has ended.
const std::string kFind = std::to_string(TIMER_FIND_ADAPTER);
const std::string kProbe = std::to_string(TIMER_PROBE_ADAPTER);
const std::string kWatchdog = std::to_string(TIMER_WATCHDOG);

// "t kind detail" for the events of the given kinds, so a run can be stated in one table.
std::vector<std::string> Story(std::initializer_list<const char*> kinds) {
    std::vector<std::string> out;
    for (const auto& e : RunEvents(kinds)) out.push_back(std::to_string(e.t) + " " + e.kind + " " + e.detail);
    return out;
}

// Matches any part of the event's detail, so keyPath needs no hive name and a subkey counts too.
// Failed opens are recorded as well, with " (not found)" after the path, so a false result means
// that the key was not even tried.
bool Opened(const std::string& keyPath) {
    for (const auto& e : RunEvents({"reg-open"}))
        if (e.detail.find(keyPath) != std::string::npos) return true;
    return false;
}

// A run whose host dialog the test makes itself, with the run request InitInstance would make
// of the same text, so that a timed check can look into the run while it goes.
class WatchedRun {
public:
    // Builds the dialog but starts nothing, so a test can still schedule callbacks that refer to
    // this object before it calls Run.
    explicit WatchedRun(const std::string& args) : m_args(args), m_dlg(RequestOf(m_args)) {}
    void Run() {
        winsim::Record("run-start", m_args);
        // Blocks until the dialog ends; the timed callbacks fire inside this call.
        m_dlg.DoModal();
    }
    CCorvaneDlg& Dialog() { return m_dlg; }

private:
    // Static because it is called while the members are still being initialised, before there is a
    // dialog to work on.
    static RunRequest RequestOf(const std::string& args) {
        RunRequest request;
        ReadRunRequest(args.c_str(), request);
        return request;
    }
    // Must stay declared before m_dlg: members are initialised in this order, and m_dlg's
    // initialiser reads m_args.
    std::string m_args;
    CCorvaneDlg m_dlg;
};

// Adds to every test here the check that exactly one dialog ran. A test that runs the tool several
// times must therefore call winsim::Reset before each run, as the loops below do.
class RunControl : public WholeRunTest {
protected:
    void TearDown() override {
        WholeRunTest::TearDown();
        EXPECT_EQ(winsim::DialogsRun(), 1);
    }
    // Puts Static#0000 to Static#0002 where a Windows XP backup takes profiles from and a restore
    // puts them back.
    void ThreeProfilesInInterfaceKey() {
        for (int i = 0; i < 3; ++i) SetBinary(Ifc(), StaticName(i), Profile(i));
    }
};

TEST_F(RunControl, WindowsXpBackupMovesTheProfilesAndEnds) {
    SetWindows(5, 1);
    InstallAdapter();
    ThreeProfilesInInterfaceKey();
    EXPECT_EQ(RunTool(std::string("/b ") + kPrefix), 0);

    // The leading number is the virtual time in milliseconds. It is 0 down to the dialog's end, so
    // the backup neither waits nor sleeps. The list is compared whole, so an extra devcon command
    // or a fourth value written would fail it too.
    EXPECT_EQ(Story({"process", "reg-set", "end-dialog", "dialog-end"}),
              (std::vector<std::string>{
                  "0 process devcon rescan",
                  "0 reg-set HKLM\\Software\\Microsoft\\WZCSVC : Static#0000 (890 bytes)",
                  "0 reg-set HKLM\\Software\\Microsoft\\WZCSVC : Static#0001 (890 bytes)",
                  "0 reg-set HKLM\\Software\\Microsoft\\WZCSVC : Static#0002 (890 bytes)",
                  "0 end-dialog 0",
                  "0 dialog-end 0",
              }))
        << winsim::DumpTimeline();
    // The profiles are moved, not copied: once they are under the service key, none may remain in
    // the interface key.
    EXPECT_TRUE(winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc()).empty());
    EXPECT_FALSE(Opened(kNetworkKey)) << "no connection name on Windows XP";
    EXPECT_TRUE(Story({"timer-set"}).empty());
    EXPECT_FALSE(winsim::DialogVisible());
}

TEST_F(RunControl, Windows7BackupExportsThroughNetshAndEnds) {
    SetWindows(6, 1);
    InstallAdapter();
    EXPECT_EQ(RunTool(std::string("/b ") + kPrefix), 0);
    // Being the complete list of commands, this also shows that a backup never disables or enables
    // the device.
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{
                  "devcon rescan",
                  "netsh wlan export profile folder=\"C:\\Program Files\\Corvane\\ProfileBackup\\Exporting\" "
                  "interface=\"Wireless Network Connection\"",
              }));
    // Lookup, then the connection name, then the export, then the end.
    auto ev = Story({"reg-open", "process", "dialog-end"});
    // Gives the index of the first event containing the needle, or ev.size() if there is none. A
    // step that never happened thus fails the comparison in which it stands on the left, as
    // nothing is greater than ev.size().
    auto at = [&](const std::string& needle) {
        return std::find_if(ev.begin(), ev.end(),
                            [&](const std::string& s) { return s.find(needle) != std::string::npos; }) -
               ev.begin();
    };
    // Both registry paths hold the same class GUID, so the needles keep the parent key's name to
    // tell the adapter lookup from the connection name lookup.
    EXPECT_LT(at("devcon rescan"), at("Class\\{4D36E972"));
    EXPECT_LT(at("Class\\{4D36E972"), at("Network\\{4D36E972"));
    EXPECT_LT(at("Network\\{4D36E972"), at("netsh wlan export"));
    EXPECT_LT(at("netsh wlan export"), at("dialog-end"));
    // On Windows 7 netsh does the whole export, so the registry is only read.
    EXPECT_TRUE(RunEvents({"reg-set", "reg-delete", "sleep"}).empty());
}

// netsh is told the connection's name; an adapter without a connection key is known to it by its
// instance ID, and a connection whose name cannot be read gives an empty name, never the ID.
TEST_F(RunControl, Windows7ExportNamesTheConnectionOrFallsBackToTheInstanceId) {
    struct Case {
        const char* what;
        int connection;  // 0: no connection key, 1: a key without a Name, 2: a named one
        std::string interfaceName;
    };
    const Case cases[] = {{"no connection key", 0, kGuid}, {"unreadable name", 1, ""}, {"named", 2, "Home WLAN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Commands and dialogs of the previous case would otherwise be counted again, and both the
        // size check below and the one in TearDown would fail.
        winsim::Reset();
        SetWindows(6, 1);
        InstallAdapter(true, "Home WLAN");
        const std::string connection = std::string(kNetworkKey) + "\\" + kGuid + "\\Connection";
        if (c.connection == 0) {
            ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, connection.c_str()), ERROR_SUCCESS);
        }
        if (c.connection == 1) {
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, connection.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
            // Only the value goes and the key stays. That is the difference from case 0, where the
            // whole key is missing: here netsh must get interface="", there it gets the GUID.
            RegDeleteValueA(key, "Name");
            RegCloseKey(key);
        }

        RunTool(std::string("/b ") + kPrefix);

        // Asserted rather than expected, because the next check indexes the second command.
        ASSERT_EQ(Commands().size(), 2u);
        EXPECT_EQ(Commands()[1],
                  "netsh wlan export profile folder=\"C:\\Program Files\\Corvane\\ProfileBackup\\Exporting\" "
                  "interface=\"" +
                      c.interfaceName + "\"");
    }
}

// A Windows version for which the tool has no way of moving profiles. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct NoTransferCase {
    const char* name;
    DWORD platform, major, minor;
};

class BackupWithoutTransfer : public RunControl, public ::testing::WithParamInterface<NoTransferCase> {};

// The version decides only whether profiles are transferred. The rescan and the adapter lookup
// come first in any case, and the three profiles staged in the interface key must still be there
// at the end.
TEST_P(BackupWithoutTransfer, LooksTheAdapterUpAndSavesNothing) {
    const NoTransferCase& c = GetParam();
    winsim::Version v;
    v.platformId = c.platform;
    v.major = c.major;
    v.minor = c.minor;
    winsim::SetVersion(v);
    InstallAdapter();
    ThreeProfilesInInterfaceKey();
    RunTool(std::string("/b ") + kPrefix);
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
    EXPECT_TRUE(Opened(std::string(kClassKey) + "\\0007")) << "the adapter is looked up";
    EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc()).size(), 3u);
    EXPECT_TRUE(RunEvents({"reg-set", "reg-delete"}).empty());
    EXPECT_EQ(Story({"dialog-end"}), std::vector<std::string>{"0 dialog-end 0"});
}

// The versions lie around the supported ones: 6.2 is just above Windows 7 (6.1), 5.0 just below
// Windows XP (5.1), and Win32s is not an NT platform at all.
INSTANTIATE_TEST_SUITE_P(Codes, BackupWithoutTransfer,
                         ::testing::Values(NoTransferCase{"newer", VER_PLATFORM_WIN32_NT, 6, 2},
                                           NoTransferCase{"unknown", VER_PLATFORM_WIN32s, 3, 1},
                                           NoTransferCase{"win2000", VER_PLATFORM_WIN32_NT, 5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// No adapter is installed here. Unlike a restore, which keeps looking for up to 91 seconds, a
// backup tries once and ends at time 0.
TEST_F(RunControl, BackupOfAnAdapterThatIsNotThereEndsAtOnce) {
    SetWindows(5, 1);
    RunTool(std::string("/b ") + kPrefix);
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
    EXPECT_EQ(EndTime(), 0u);
}

TEST_F(RunControl, RestoreArmsTwoTimersAndLooksNothingUpYet) {
    SetWindows(5, 1);
    // Starts at -1 so that a callback that never ran cannot pass for a count of 0.
    int ticksAtStart = -1;
    WatchedRun run(std::string("/r ") + kPrefix);
    winsim::At(1, [&] { ticksAtStart = run.Dialog().m_run.m_ticks; });
    // Closes the dialog at 500 ms, before either timer's first tick at 1000 ms, so the timeline
    // holds nothing but the start-up. That reg-open is among the kinds asked for and missing from
    // the result proves that no lookup has been made yet.
    winsim::PostAt(500, WM_CLOSE, 0, 0);
    run.Run();
    EXPECT_EQ(Story({"process", "timer-set", "seticon", "reg-open"}),
              (std::vector<std::string>{"0 process devcon rescan", "0 timer-set " + kFind + " 1000",
                                        "0 timer-set " + kWatchdog + " 1000", "0 seticon big 0x1280",
                                        "0 seticon small 0x1280"}));
    EXPECT_EQ(ticksAtStart, 0);
}

TEST_F(RunControl, WindowsXpRestoreWithTheAdapterPresentEndsAfterAbout19Seconds) {
    SetWindows(5, 1);
    InstallAdapter();
    // The profiles start under the service key, where a backup would have left them.
    for (int i = 0; i < 3; ++i) SetBinary(kServiceKey, StaticName(i), Profile(i));
    RunTool(std::string("/r ") + kPrefix);

    // How the 19 seconds add up: the find tick at 1000 sees the adapter and arms the probe, which
    // opens the device 5000 later, at 6000. Both remaining timers are killed before the pauses
    // begin. Then come 10000 with the device disabled and 3000 after the profiles are written, and
    // the device is enabled at 19000.
    EXPECT_EQ(Story({"process", "timer-set", "timer-kill", "sleep", "end-dialog"}),
              (std::vector<std::string>{
                  "0 process devcon rescan",
                  "0 timer-set " + kFind + " 1000",
                  "0 timer-set " + kWatchdog + " 1000",
                  "1000 timer-kill " + kFind,
                  "1000 timer-set " + kProbe + " 5000",
                  "6000 timer-kill " + kProbe,
                  "6000 timer-kill " + kWatchdog,
                  "6000 process devcon disable *PID_BBBB*",
                  "6000 sleep 10000",
                  "16000 sleep 3000",
                  "19000 process devcon enable *PID_BBBB*",
                  "19000 end-dialog 0",
              }))
        << winsim::DumpTimeline();
    // The profiles went back between the two pauses.
    for (const auto& e : RunEvents({"reg-set"})) EXPECT_EQ(e.t, 16000u) << e.detail;
    EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc()).size(), 3u);
    // The saved copies are removed once restored, so a restore is a move as well.
    EXPECT_TRUE(winsim::ValueNames(HKEY_LOCAL_MACHINE, kServiceKey).empty());
}

TEST_F(RunControl, AdapterAppearingAfter30SecondsIsRestoredAndTheWatchdogCountGoesOn) {
    SetWindows(5, 1);
    for (int i = 0; i < 2; ++i) SetBinary(kServiceKey, StaticName(i), Profile(i));
    int ticksBeforeRestore = -1;
    // The adapter is there for the find tick at 30 s, so the probe comes at 35 s. The device is
    // disabled then and enabled at 35000 + 10000 + 3000 = 48000.
    winsim::At(30000, [] { InstallAdapter(); });
    WatchedRun run(std::string("/r ") + kPrefix);
    winsim::At(34500, [&] { ticksBeforeRestore = run.Dialog().m_run.m_ticks; });
    run.Run();
    // One tick a second since the start gives 34 at 34.5 s. Finding the adapter at 30 s does not
    // set the count back, so the time limit covers the whole wait and not each stage of it.
    EXPECT_EQ(ticksBeforeRestore, 34);
    auto devcon = Story({"process"});
    ASSERT_EQ(devcon.size(), 3u) << winsim::DumpTimeline();
    EXPECT_EQ(devcon[1], "35000 process devcon disable *PID_BBBB*");
    EXPECT_EQ(devcon[2], "48000 process devcon enable *PID_BBBB*");
    // Every lookup before 30 s failed and started again from the saved prefix; the probe that
    // opened the device at 35 s looked once more.
    const std::string classKey = std::string("HKLM\\") + kClassKey;
    auto opens = RunEvents({"reg-open"});
    // Compares the whole detail, so opens of the numbered subkeys are not counted. The 31 are the
    // find ticks at 1 to 30 s, of which the last succeeds, and the one lookup at 35 s.
    EXPECT_EQ(std::count_if(opens.begin(), opens.end(),
                            [&](const winsim::Event& e) {
                                return e.detail == classKey || e.detail == classKey + " (not found)";
                            }),
              31);
    EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc()).size(), 2u);
}

// The adapter is found on the first find tick but its device cannot be opened, so only the
// watchdog can end this run. The tick at 90 s finds 89, raises it to 90 and lets the run go on;
// the tick at 91 s finds 90 and ends it.
TEST_F(RunControl, DeviceThatNeverOpensEndsOnThe91stWatchdogTick) {
    SetWindows(5, 1);
    InstallAdapter(/*deviceOpens=*/false);
    SetBinary(kServiceKey, StaticName(0), Profile(0));
    int ticksAt89500 = -1, ticksAt90500 = -1;
    WatchedRun run(std::string("/r ") + kPrefix);
    winsim::At(89500, [&] { ticksAt89500 = run.Dialog().m_run.m_ticks; });
    winsim::At(90500, [&] { ticksAt90500 = run.Dialog().m_run.m_ticks; });
    run.Run();
    EXPECT_EQ(ticksAt89500, 89);
    EXPECT_EQ(ticksAt90500, 90) << "the tick that finds 89 raises it and the run goes on";
    EXPECT_EQ(Story({"end-dialog"}), std::vector<std::string>{"91000 end-dialog 0"});
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
    // A restore that gives up must leave the saved profile where it is, so that a later one can
    // still put it back.
    EXPECT_TRUE(winsim::ValueExists(HKEY_LOCAL_MACHINE, kServiceKey, StaticName(0)));
    // The find tick's lookup, then probes every 5 s from 6 s on, each opening nothing and leaving
    // nothing open.
    EXPECT_EQ(RunEvents({"create-file"}).size(), 18u);
}

// Here even the lookup never succeeds, so the run stays in its find stage: no device is ever
// opened, and the same limit of 91 s applies.
TEST_F(RunControl, AdapterThatNeverAppearsEndsOnThe91stWatchdogTick) {
    SetWindows(6, 1);
    RunTool(std::string("/r ") + kPrefix);
    EXPECT_EQ(EndTime(), 91000u);
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
    EXPECT_TRUE(RunEvents({"create-file"}).empty());
}

// Such a version still goes through the find and probe stages, 1000 + 5000 ms, and ends there. The
// device is not disabled, nothing is written and there is no pause.
TEST_F(RunControl, NewerWindowsEndsOnceTheDeviceOpensWithoutRestoring) {
    SetWindows(6, 2);
    InstallAdapter();
    SetBinary(kServiceKey, StaticName(0), Profile(0));
    RunTool(std::string("/r ") + kPrefix);
    EXPECT_EQ(EndTime(), 6000u);
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
    EXPECT_TRUE(RunEvents({"reg-set", "sleep"}).empty());
}

TEST_F(RunControl, Windows7RestoreAddsEveryFileThenEnds) {
    SetWindows(6, 1);
    InstallAdapter();
    winsim::AddFile("C:\\Program Files\\Corvane\\ProfileBackup\\a.xml");
    winsim::AddFile("C:\\Program Files\\Corvane\\ProfileBackup\\b.xml");
    testsupport::RecordSavedFiles(kBackupFolder, kPrefix, "Wireless Network Connection", {"a.xml", "b.xml"});
    RunTool(std::string("/r ") + kPrefix);
    // Each add is followed by a pause of 3000 ms, so two files take the run from 6000 to 12000.
    // The files go in last name first. No devcon disable or enable surrounds the adds, as it does
    // on Windows XP.
    EXPECT_EQ(Story({"process", "sleep", "end-dialog"}),
              (std::vector<std::string>{
                  "0 process devcon rescan",
                  "6000 process netsh wlan add profile filename=\"C:\\Program Files\\Corvane\\ProfileBackup\\b.xml\" "
                  "interface=\"Wireless Network Connection\"",
                  "6000 sleep 3000",
                  "9000 process netsh wlan add profile filename=\"C:\\Program Files\\Corvane\\ProfileBackup\\a.xml\" "
                  "interface=\"Wireless Network Connection\"",
                  "9000 sleep 3000",
                  "12000 end-dialog 0",
              }));
}

// With no file to add there is no pause either, and the run ends on the probe tick itself.
TEST_F(RunControl, Windows7RestoreWithNoProfileFileStillEnds) {
    SetWindows(6, 1);
    InstallAdapter();
    RunTool(std::string("/r ") + kPrefix);
    EXPECT_EQ(EndTime(), 6000u);
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
}

// The other Windows XP restores hand devcon the pattern *PID_BBBB*. This prefix has no such part,
// so there is nothing to name the device by. Both pauses are still taken and the profile is still
// written, so the run ends at 19000 as usual.
TEST_F(RunControl, ShortSubIdLeavesOutBothDeviceCommandsButRestores) {
    SetWindows(5, 1);
    InstallAdapter();
    SetBinary(kServiceKey, StaticName(0), Profile(0));
    RunTool("/r USB\\VID_AAAA");
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
    EXPECT_EQ(Story({"sleep", "end-dialog"}),
              (std::vector<std::string>{"6000 sleep 10000", "16000 sleep 3000", "19000 end-dialog 0"}));
    EXPECT_TRUE(winsim::ValueExists(HKEY_LOCAL_MACHINE, Ifc(), StaticName(0)));
}

TEST_F(RunControl, EveryFindTickStartsFromTheSavedPrefix) {
    SetWindows(5, 1);
    InstallAdapter();
    // Something scribbles over the instance ID between ticks; the next lookup must not care.
    WatchedRun run(std::string("/r ") + kPrefix);
    // At 500 ms the first find tick is still to come, so that tick would be the first to search
    // for the wrong ID.
    winsim::At(500, [&] { std::strcpy(run.Dialog().m_run.m_instanceId.text, "PCI\\NOTHING"); });
    run.Run();
    // The find timer is killed only when the adapter is found. Its being killed at 1000 shows that
    // the first lookup already used the right prefix.
    EXPECT_EQ(Story({"timer-kill"}).front(), "1000 timer-kill " + kFind);
}

struct UnknownCase {
    const char* args;
};

class NoRun : public RunControl, public ::testing::WithParamInterface<UnknownCase> {};

// A line that asks for neither a backup nor a restore still gets the rescan and the dialog's
// icons, but no adapter lookup and no timers to wait for.
TEST_P(NoRun, EndsAtOnceAfterTheRescan) {
    SetWindows(5, 1);
    InstallAdapter();
    RunTool(GetParam().args);
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
    EXPECT_EQ(Story({"seticon", "end-dialog", "dialog-end"}),
              (std::vector<std::string>{"0 seticon big 0x1280", "0 seticon small 0x1280", "0 end-dialog 0",
                                        "0 dialog-end 0"}));
    EXPECT_FALSE(Opened(kClassKey));
}

// The option letter is case-sensitive and needs its slash, and /b or /r alone, without a blank and
// a prefix, is no request.
INSTANTIATE_TEST_SUITE_P(CommandLines, NoRun,
                         ::testing::Values(UnknownCase{""}, UnknownCase{"/x USB\\VID_AAAA&PID_BBBB"},
                                           UnknownCase{"/B USB\\VID_AAAA&PID_BBBB"},
                                           UnknownCase{"/R USB\\VID_AAAA&PID_BBBB"},
                                           UnknownCase{"-r USB\\VID_AAAA&PID_BBBB"},
                                           UnknownCase{"b USB\\VID_AAAA&PID_BBBB"}, UnknownCase{"/b"},
                                           UnknownCase{"/r"}));

// A command line that ends in a blank would look up the first adapter listed, another one than
// meant. It is refused like a line without a blank: the rescan, then the end, nothing looked up.
TEST_F(RunControl, EmptyPrefixEndsAtOnceWithNothingLookedUpOrMoved) {
    // The last line does hold a full prefix; the blank after it is enough to have it refused.
    for (const char* args : {"/b ", "/r ", "/b    ", "/r USB\\VID_AAAA&PID_BBBB "}) {
        SCOPED_TRACE(args);
        winsim::Reset();
        SetWindows(5, 1);
        InstallAdapter();
        for (int i = 0; i < 2; ++i) SetBinary(Ifc(), StaticName(i), Profile(i));
        // Gives a restore something to move, as the two values above do for a backup. Number 5
        // keeps it apart from 0 and 1, so a move in either direction would show in the checks
        // below.
        SetBinary(kServiceKey, StaticName(5), Profile(5));
        RunTool(args);
        EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
        EXPECT_EQ(EndTime(), 0u);
        EXPECT_TRUE(RunEvents({"reg-open", "reg-set", "reg-delete", "timer-set"}).empty()) << winsim::DumpTimeline();
        EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc()).size(), 2u);
        EXPECT_TRUE(winsim::ValueExists(HKEY_LOCAL_MACHINE, kServiceKey, StaticName(5)));
    }
}

TEST_F(RunControl, RestoreWhoseTimersCannotBeArmedEndsInsteadOfWaitingForEver) {
    SetWindows(5, 1);
    InstallAdapter();
    // Fails the second SetTimer call, which is the watchdog's, as the find timer is armed first.
    // Without the watchdog nothing would limit the wait for an adapter.
    winsim::FailCall("SetTimer", 2, ERROR_NOT_ENOUGH_MEMORY);
    RunTool(std::string("/r ") + kPrefix);
    EXPECT_EQ(EndTime(), 0u);
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
    // The find timer had been armed by then, so the run must also have killed it on its way out.
    EXPECT_TRUE(winsim::ActiveTimers().empty());
}

}  // namespace
