// Runs in sequences on one machine. An installer retries a backup that was killed, runs a backup
// twice before a restore, leaves an old export in the folder, backs up two adapters through one
// tool folder, or starts the tool while another run is going. Each sequence starts from a known
// machine and is judged only after its last run, as the user would judge it: every network is back
// on the adapter after the final restore, or an earlier run's status told the installer to stop
// while every network still stood where a restore finds it. A loss that takes two runs shows only
// here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim_fixture.h"

using namespace simtest;

namespace {

// The second adapter of the machine, for the sequences that back up another adapter in between.
const char kOtherGuid[] = "{66666666-7777-8888-9999-AAAAAAAAAAAA}";
const char kOtherPrefix[] = "USB\\VID_CCCC&PID_DDDD";
const char kConnection[] = "Wireless Network Connection";
const char kOtherConnection[] = "Wireless Network Connection 2";
const char kLockName[] = "Global\\Corvane.ProfileRun";
// A network the user deleted after an earlier backup: its file is still in the folder.
const char kStaleNetwork[] = "Deleted";
// A stranger's network, dropped into the folder under the name netsh would give it.
const char kPlantedNetwork[] = "Stranger";

enum class Road { Xp, Win7 };

enum class Step {
    Backup,        // /b of the adapter
    BackupOther,   // /b of the other adapter, sharing the tool's folder and the service key
    NewNetwork,    // the user saves one more network on the adapter
    Restore,       // the adapter is removed (if no run said stop) and comes back; /r
    BackupBehind,  // /b while another run holds the lock for 20 s: it waits, then works
    BackupBusy,    // /b while another run holds the lock for ever: it must do nothing
    Reinstall,     // the adapter is removed and comes back empty, and no restore runs (a restart came first)
    Plant,         // someone who can write the tool's folder drops a profile of their own there
};

// Where in a sequence the fault goes: none, a failing call, the process killed at a call, or (on
// Windows 7) netsh failing partway: it does the first n pieces of its work (files an export writes,
// adds), then fails every one after and ends with 1.
enum class Harm { None, Fault, Kill, NetshCut };

struct Shape {
    const char* name;
    std::vector<Step> steps;
    int harmed;       // which step is faulted or killed, each call in turn; -1: none
    bool stale;       // the folder holds an earlier export of a network deleted since
    bool failingAdd;  // netsh's add of one profile fails (exit code 1)
};

// clang-format off
// One row per shape; the harmed step is swept over every call it makes, once failing and once killed.
const Shape kShapes[] = {
    {"backup, restore",                          {Step::Backup, Step::Restore}, -1, false, false},
    {"backup harmed, restore",                   {Step::Backup, Step::Restore}, 0, false, false},
    {"backup harmed, backup again, restore",     {Step::Backup, Step::Backup, Step::Restore}, 0, false, false},
    {"backup, new network, backup, restore",     {Step::Backup, Step::NewNetwork, Step::Backup, Step::Restore}, -1, false, false},
    {"backup, other adapter's backup, restore",  {Step::Backup, Step::BackupOther, Step::Restore}, -1, false, false},
    {"backup, restore harmed, restore again",    {Step::Backup, Step::Restore, Step::Restore}, 1, false, false},
    {"backup, restore harmed",                   {Step::Backup, Step::Restore}, 1, false, false},
    {"backup behind another run, restore",       {Step::BackupBehind, Step::Restore}, -1, false, false},
    {"backup while another run goes on",         {Step::BackupBusy, Step::Restore}, -1, false, false},
    {"stale export, backup, restore",            {Step::Backup, Step::Restore}, -1, true, false},
    {"stale export, backup harmed, restore",     {Step::Backup, Step::Restore}, 0, true, false},
    {"backup, restore with a failing add",       {Step::Backup, Step::Restore}, -1, false, true},
    // An earlier export is in the folder when the harmed backup runs: whatever becomes of this one,
    // the earlier files must stay where a restore finds them.
    {"backup, backup harmed, restore",           {Step::Backup, Step::Backup, Step::Restore}, 1, false, false},
    {"other adapter's backup, backup, restore",  {Step::BackupOther, Step::Backup, Step::Restore}, -1, false, false},
    {"backup, reinstall, backup, restore",       {Step::Backup, Step::Reinstall, Step::Backup, Step::Restore}, -1, false, false},
    {"backup, reinstall, backup harmed, restore", {Step::Backup, Step::Reinstall, Step::Backup, Step::Restore}, 2, false, false},
    {"backup, plant, restore",                   {Step::Backup, Step::Plant, Step::Restore}, -1, false, false},
    {"backup, plant, restore harmed",            {Step::Backup, Step::Plant, Step::Restore}, 2, false, false},
};
// clang-format on

// ---- The machine and what the programs the tool starts do on it ---------------------------------

// The networks of each connection as the WLAN service keeps them (Windows 7), by name.
std::map<std::string, std::set<std::string>> g_wlan;
std::string g_failingProfile;  // the add of this profile fails; empty: none
int g_netshCut = -1;           // netsh does this many pieces of work in the run, then fails; -1: no cut
int g_netshDone = 0;           // pieces of work netsh did in the run

// One more piece of netsh's work, unless it is cut before it.
bool NetshWorks() {
    if (g_netshCut >= 0 && g_netshDone >= g_netshCut) return false;
    ++g_netshDone;
    return true;
}

// netsh as the WLAN service answers it: an export writes "<connection>-<network>.xml" into an
// existing folder; an add reads the network's name from the file's and adds it on top.
DWORD Netsh(const std::string& cmdLine) {
    if (cmdLine.compare(0, 6, "netsh ") != 0) return 0;
    std::string connection = Between(cmdLine, "interface=\"", "\"");
    // No interface of that name: netsh says so and ends with 1.
    if (connection != kConnection && connection != kOtherConnection) return 1;
    if (cmdLine.find("wlan export profile") != std::string::npos) {
        std::string folder = Between(cmdLine, "folder=\"", "\"");
        if (!winsim::FileExists(folder)) return 1;
        for (const std::string& network : g_wlan[connection]) {
            if (!NetshWorks()) return 1;
            winsim::AddFile(folder + "\\" + connection + "-" + network + ".xml");
        }
        return 0;
    }
    if (cmdLine.find("wlan add profile") != std::string::npos) {
        std::string file = Between(cmdLine, "filename=\"", "\"");
        if (!winsim::FileExists(file)) return 1;
        std::string name = file.substr(file.rfind('\\') + 1);
        std::string network = name.substr(name.rfind('-') + 1);
        network = network.substr(0, network.size() - 4);
        if (network == g_failingProfile || !NetshWorks()) return 1;
        g_wlan[connection].insert(network);
        return 0;
    }
    return 0;
}

struct Adapter {
    const char* guid;
    const char* classKey;
    const char* matching;
    const char* connection;
};

const Adapter kMine = {kGuid, "0007", "usb\\vid_aaaa&pid_bbbb&rev_0001", kConnection};
const Adapter kOther = {kOtherGuid, "0008", "usb\\vid_cccc&pid_dddd&rev_0001", kOtherConnection};

std::string InterfaceOf(const Adapter& a) { return std::string(kInterfacesKey) + "\\" + a.guid; }

void Install(const Adapter& a) {
    SetString(std::string(kClassKey) + "\\" + a.classKey, "MatchingDeviceId", a.matching);
    SetString(std::string(kClassKey) + "\\" + a.classKey, "NetCfgInstanceId", a.guid);
    SetString(std::string(kNetworkKey) + "\\" + a.guid + "\\Connection", "Name", a.connection);
    testsupport::CreateKey(InterfaceOf(a));
    winsim::AddDevice(std::string("\\\\.\\") + a.guid);
}

// Removing the adapter takes its interface key and, on Windows 7, its networks.
void Uninstall(const Adapter& a) {
    HKEY parent = nullptr;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInterfacesKey, 0, KEY_ALL_ACCESS, &parent);
    RegDeleteKeyA(parent, a.guid);
    RegCloseKey(parent);
    g_wlan[a.connection].clear();
}

// The networks the machine starts with, each a profile the user must find again: XP's as the
// bytes of a Static# value, Windows 7's by name.
struct Network {
    std::string name;
    std::vector<BYTE> bytes;
    bool other;  // the other adapter's
};

std::vector<BYTE> Padded(std::vector<BYTE> b) {
    b.resize(890, 0);
    return b;
}

// ---- One sequence --------------------------------------------------------------------------------

struct Verdict {
    bool loss = false;
    bool wrongStatus = false;
    std::string why;
};

class Sequence {
public:
    Sequence(Road road, const Shape& shape) : road_(road), shape_(shape) {}

    // Plays the shape on a fresh machine; the harm, if any, at call `nth` of the harmed step.
    Verdict Play(Harm harm, int nth) {
        Fresh();
        for (size_t i = 0; i < shape_.steps.size() && !stopped_; ++i) {
            bool harmed = harm != Harm::None && static_cast<int>(i) == shape_.harmed;
            armed_ = harmed ? harm : Harm::None;
            armedAt_ = nth;
            countThisRun_ = static_cast<int>(i) == shape_.harmed;
            std::set<std::string> savedBefore;
            for (const Network& n : networks_)
                if (Saved(n)) savedBefore.insert(n.name);
            Do(shape_.steps[i], harmed ? harm : Harm::None);
            // What a restore could find from here on: a network saved once must stay so until a
            // restore has put it back. A kill between setting the earlier export aside and moving
            // the new one up cannot be undone by the run it killed; the installer then stops with
            // the network still on the adapter.
            for (const Network& n : networks_) {
                if (Saved(n)) everSaved_.insert(n.name);
                if (harmed && harm == Harm::Kill && savedBefore.count(n.name) && !Saved(n))
                    unsavedByKill_.insert(n.name);
            }
            // An installer whose run was killed tries it once more where the shape says so, and
            // otherwise stops: it never goes on as if the run had ended well.
            if (harmed && harm == Harm::Kill) {
                bool retried = i + 1 < shape_.steps.size() && shape_.steps[i + 1] == shape_.steps[i];
                if (!retried) stopped_ = true;
            }
            winsim::ClearFaults();
        }
        Judge();
        return verdict_;
    }

    int HarmedCalls() const { return harmedCalls_; }
    // Pieces of work netsh did in the harmed step: files written or profiles added.
    int HarmedNetshWork() const { return harmedNetshWork_; }

private:
    void Fresh() {
        winsim::Reset();
        g_wlan.clear();
        g_failingProfile = shape_.failingAdd ? "Office" : "";
        winsim::OnProgramStart(Netsh);
        winsim::AddWindow("TMainFrame", "TRACE Window");
        if (road_ == Road::Xp)
            SetWindows(5, 1);
        else
            SetWindows(6, 1);
        Install(kMine);
        Install(kOther);
        networks_.clear();
        AddNetwork(kMine, "Home");
        AddNetwork(kMine, "Office");
        AddNetwork(kMine, "Cafe");
        AddNetwork(kOther, "Lab");
        if (shape_.stale) {
            winsim::AddDirectory(kBackupFolder);
            winsim::AddFile(kBackupFolder + "\\" + kConnection + "-" + kStaleNetwork + ".xml");
        }
        removed_ = false;
        stopped_ = false;
        everSaved_.clear();
        unsavedByKill_.clear();
        verdict_ = Verdict();
        lastRestoreStatus_ = -1;
    }

    void AddNetwork(const Adapter& a, const std::string& name) {
        Network n{name, {}, &a == &kOther};
        if (road_ == Road::Xp) {
            n.bytes.resize(300 + 10 * networks_.size());
            for (size_t j = 0; j < n.bytes.size(); ++j) n.bytes[j] = static_cast<BYTE>(name[j % name.size()] + j);
            // The service keeps a new network at the next free index of the adapter's series.
            int index = static_cast<int>(winsim::ValueNames(HKEY_LOCAL_MACHINE, InterfaceOf(a)).size());
            SetBinary(InterfaceOf(a), StaticName(index), n.bytes);
        } else {
            g_wlan[a.connection].insert(name);
        }
        networks_.push_back(n);
    }

    int Run(const std::string& args) {
        // The harm lands on the tool's own calls, counted from the start of its run.
        int before = winsim::CallCount();
        if (armed_ == Harm::Fault) winsim::FailNthCall(before + armedAt_, ERROR_ACCESS_DENIED);
        if (armed_ == Harm::Kill) winsim::KillFromCall(before + armedAt_);
        g_netshCut = armed_ == Harm::NetshCut ? armedAt_ : -1;
        g_netshDone = 0;
        // The mode first, then the word that asks for the status.
        int status = RunTool(args.substr(0, 3) + "/status " + args.substr(3));
        if (countThisRun_) harmedCalls_ = winsim::CallCount() - before;
        if (countThisRun_) harmedNetshWork_ = g_netshDone;
        if (armed_ == Harm::Fault || armed_ == Harm::Kill)
            verdict_.why += "(" + winsim::NameOfCall(before + armedAt_) + ") ";
        g_netshCut = -1;
        winsim::ClearFaults();
        if (getenv("SEQ_DEBUG")) {
            std::printf("%s -> %d\n", args.c_str(), status);
            for (const auto& e : RunEvents({"copydata", "process", "reg-set", "reg-delete"}))
                std::printf("  %u %s %s\n", static_cast<unsigned>(e.t), e.kind.c_str(), e.detail.c_str());
        }
        return status;
    }

    // The installer reads the status of a run it did not see killed; one of 4 and up stops it.
    void Heed(int status, Harm harm) {
        if (harm != Harm::Kill && status >= 4) stopped_ = true;
    }

    void Do(Step step, Harm harm) {
        switch (step) {
        case Step::Backup: {
            bool had = Holds(kMine);
            int status = Run(std::string("/b ") + kPrefix);
            if (harm != Harm::Kill) CheckBackupStatus(status, had, harm);
            Heed(status, harm);
            break;
        }
        case Step::BackupOther: {
            int status = Run(std::string("/b ") + kOtherPrefix);
            Heed(status, harm);
            break;
        }
        case Step::NewNetwork:
            AddNetwork(kMine, "Library");
            break;
        case Step::BackupBehind: {
            winsim::HoldMutex(kLockName, winsim::Now() + 20000);
            bool had = Holds(kMine);
            int status = Run(std::string("/b ") + kPrefix);
            CheckBackupStatus(status, had, harm);
            Heed(status, harm);
            break;
        }
        case Step::BackupBusy: {
            // The other run is still going when this one gives up waiting; it touches nothing.
            winsim::HoldMutex(kLockName, INFINITE);
            std::string before = winsim::RegistryDump();
            int status = Run(std::string("/b ") + kPrefix);
            if (status != 7) Wrong("a backup while another run went on ended with " + std::to_string(status));
            if (winsim::RegistryDump() != before) Lost("a backup that waited in vain changed the registry");
            Heed(status, harm);
            break;
        }
        case Step::Reinstall:
            if (!removed_) Uninstall(kMine);
            removed_ = true;
            testsupport::CreateKey(InterfaceOf(kMine));
            break;
        case Step::Plant:
            winsim::AddDirectory(kBackupFolder);
            winsim::AddFile(kBackupFolder + "\\" + kConnection + "-" + kPlantedNetwork + ".xml");
            break;
        case Step::Restore: {
            if (!removed_) {
                Uninstall(kMine);
                removed_ = true;
            }
            testsupport::CreateKey(InterfaceOf(kMine));
            int status = Run(std::string("/r ") + kPrefix);
            if (harm != Harm::Kill) lastRestoreStatus_ = status;
            if (harm == Harm::None) lastRestoreClean_ = true;
            if (harm != Harm::None) lastRestoreClean_ = false;
            break;
        }
        }
    }

    // Whether the adapter holds any network now.
    bool Holds(const Adapter& a) const {
        if (road_ == Road::Xp) return !winsim::ValueNames(HKEY_LOCAL_MACHINE, InterfaceOf(a)).empty();
        return !g_wlan[a.connection].empty();
    }

    // A backup that said "go on" (below 4) while a network would go with the adapter told the
    // installer a falsehood; so did "nothing to save" when there was something.
    void CheckBackupStatus(int status, bool had, Harm harm) {
        if (status >= 4) {
            if (harm == Harm::None)
                Wrong("a backup that lost nothing and met no fault ended with " + std::to_string(status));
            return;
        }
        for (const Network& n : networks_) {
            if (n.other) continue;
            if (!Saved(n))
                Wrong("a backup ended with " + std::to_string(status) + " while " + n.name + " was not saved");
        }
        if (status == 2 && had) Wrong("a backup said there was nothing to save while the adapter held networks");
    }

    // Where a restore finds a network: the service key, or a profile file at the folder's top.
    bool Saved(const Network& n) const {
        if (road_ == Road::Xp) return HoldsCopy(kServiceKey, n.bytes);
        return winsim::FileExists(kBackupFolder + "\\" + (n.other ? kOtherConnection : kConnection) + "-" + n.name +
                                  ".xml");
    }

    bool OnAdapter(const Network& n, const Adapter& a) const {
        if (road_ == Road::Xp) return HoldsCopy(InterfaceOf(a), n.bytes);
        return g_wlan[a.connection].count(n.name) > 0;
    }

    static bool HoldsCopy(const std::string& key, const std::vector<BYTE>& bytes) {
        bool found = false;
        std::vector<BYTE> padded = Padded(bytes);
        winsim::VisitValues(HKEY_LOCAL_MACHINE, key, [&](const std::string&, DWORD, const BYTE* d, size_t size) {
            std::vector<BYTE> got(d, d + size);
            if (got == bytes || got == padded) found = true;
        });
        return found;
    }

    void Wrong(const std::string& why) {
        verdict_.wrongStatus = true;
        verdict_.why += why + "; ";
    }
    void Lost(const std::string& why) {
        verdict_.loss = true;
        verdict_.why += why + "; ";
    }

    void Judge() {
        bool everyBack = true;
        for (const Network& n : networks_) {
            if (n.other) {
                // The other adapter was backed up, never removed: its network is on it, or saved,
                // or (Windows XP keeps one store for every adapter) on the adapter restored.
                if (!OnAdapter(n, kOther) && !Saved(n) && !OnAdapter(n, kMine))
                    Lost(n.name + " of the other adapter is gone");
                else if (everSaved_.count(n.name) && !Saved(n) && !OnAdapter(n, kMine))
                    Lost(n.name + " of the other adapter was saved, and a restore no longer finds it");
                continue;
            }
            // Only a restore puts a network back: one still on an adapter that was never removed
            // stays there only because the installer stopped.
            bool back = removed_ && OnAdapter(n, kMine);
            everyBack = everyBack && back;
            if (back) continue;
            bool toldToStop = stopped_ || (lastRestoreStatus_ >= 4);
            if (!toldToStop)
                Lost(n.name + " is not back, and no run told the installer to stop");
            else if (Saved(n))
                continue;
            else if (everSaved_.count(n.name) && !(unsavedByKill_.count(n.name) && !removed_ && OnAdapter(n, kMine)))
                Lost(n.name + " was saved, and is now neither back nor where a restore finds it");
            else if (removed_ || !OnAdapter(n, kMine))
                Lost(n.name + " is neither back nor where a restore finds it");
        }
        if (road_ == Road::Win7 && g_wlan[kConnection].count(kStaleNetwork))
            Lost("the network deleted since an earlier backup came back");
        if (road_ == Road::Win7 && g_wlan[kConnection].count(kPlantedNetwork))
            Lost("a profile dropped into the folder was added");
        if (road_ == Road::Xp && removed_) {
            // The service reads the series from Static#0000 up to the first gap.
            std::vector<std::string> names = winsim::ValueNames(HKEY_LOCAL_MACHINE, InterfaceOf(kMine));
            std::set<std::string> set(names.begin(), names.end());
            for (size_t i = 0; i < names.size(); ++i)
                if (!set.count(StaticName(static_cast<int>(i))))
                    Lost("the adapter's series is cut at " + StaticName(static_cast<int>(i)));
        }
        if (lastRestoreStatus_ == 0 && !everyBack) Wrong("the restore said done, and not every network is back");
        if (lastRestoreStatus_ >= 4 && everyBack && lastRestoreClean_ && !stopped_)
            Wrong("a clean restore that put every network back ended with " + std::to_string(lastRestoreStatus_));
    }

    Road road_;
    const Shape& shape_;
    std::vector<Network> networks_;
    bool removed_ = false;
    bool stopped_ = false;
    bool lastRestoreClean_ = true;
    int lastRestoreStatus_ = -1;
    int harmedCalls_ = 0;
    int harmedNetshWork_ = 0;
    std::set<std::string> everSaved_;
    std::set<std::string> unsavedByKill_;
    Harm armed_ = Harm::None;
    int armedAt_ = 0;
    bool countThisRun_ = false;
    Verdict verdict_;
};

TEST(Sequences, EveryNetworkIsBackOrTheInstallerWasToldToStop) {
    int sequences = 0;
    int shapes = 0;
    int losses = 0;
    int wrong = 0;
    int faultedRestores = 0;
    int partialExports = 0;
    int partialAdds = 0;
    std::string firstFailures;
    int reported = 0;
    for (Road road : {Road::Xp, Road::Win7}) {
        for (const Shape& shape : kShapes) {
            ++shapes;
            std::vector<std::pair<Harm, int>> plays = {{Harm::None, 0}};
            if (shape.harmed >= 0) {
                // A rehearsal counts the harmed step's calls; each is then failed, and killed, in turn.
                Sequence rehearsal(road, shape);
                rehearsal.Play(Harm::None, 0);
                for (int n = 1; n <= rehearsal.HarmedCalls(); ++n) {
                    plays.push_back({Harm::Fault, n});
                    plays.push_back({Harm::Kill, n});
                }
                // netsh failing after each piece of its work in turn, from before the first on.
                for (int n = 0; road == Road::Win7 && n < rehearsal.HarmedNetshWork(); ++n)
                    plays.push_back({Harm::NetshCut, n});
            }
            for (const auto& play : plays) {
                Sequence sequence(road, shape);
                Verdict v = sequence.Play(play.first, play.second);
                ++sequences;
                if (play.first != Harm::None) {
                    bool restore = shape.steps[static_cast<size_t>(shape.harmed)] == Step::Restore;
                    faultedRestores += restore ? 1 : 0;
                    partialExports += !restore && play.first == Harm::NetshCut ? 1 : 0;
                    partialAdds += restore && play.first == Harm::NetshCut ? 1 : 0;
                }
                losses += v.loss ? 1 : 0;
                wrong += v.wrongStatus ? 1 : 0;
                if ((v.loss || v.wrongStatus) && reported++ < 8) {
                    firstFailures += std::string(road == Road::Xp ? "XP" : "Windows 7") + ", " + shape.name + ", " +
                                     (play.first == Harm::None    ? "unharmed"
                                      : play.first == Harm::Fault ? "call " + std::to_string(play.second) + " failing"
                                      : play.first == Harm::Kill
                                          ? "killed at call " + std::to_string(play.second)
                                          : "netsh failing after " + std::to_string(play.second) + " pieces of work") +
                                     ": " + v.why + "\n";
                }
            }
        }
    }
    std::printf(
        "[ sequences ] %d sequences over %d shapes, %d losses, %d wrong statuses (%d faulted restores, %d of them with "
        "netsh failing partway through the adds; %d partial exports)\n",
        sequences, shapes, losses, wrong, faultedRestores, partialAdds, partialExports);
    EXPECT_EQ(losses, 0) << firstFailures;
    EXPECT_EQ(wrong, 0) << firstFailures;
}

}  // namespace
