// Heap allocations of whole runs of the tool on winsim: Windows XP backup and restore, Windows 7
// backup, and Windows 7 restores with growing numbers of profile files. Each run is the tool's
// whole process after static initialisation (CorvaneMain), on a machine set up from scratch.
//
// Prints one line per run with the allocations charged to the tool, and for comparison those of
// winsim beneath it (which the count leaves out: see alloc_count.h). It asserts nothing about
// the figures; it fails only when a run did not do its work or the count could not be trusted.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "app/corvane_app.h"
#include "platform_calls.h"
#include "winsim/control.h"

namespace {

const char kClassKey[] = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char kNetworkKey[] = "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char kServiceKey[] = "Software\\Microsoft\\WZCSVC";
const char kInterfacesKey[] = "Software\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
const char kGuid[] = "{11111111-2222-3333-4444-555555555555}";
const char kPrefix[] = "USB\\VID_AAAA&PID_BBBB";
const char kExe[] = "C:\\Program Files\\Corvane\\corvane.exe";
const char kProfileFolder[] = "C:\\Program Files\\Corvane\\ProfileBackup";

int g_failures = 0;

void Fail(const char* what) {
    std::fprintf(stderr, "heap_bench: %s\n", what);
    ++g_failures;
}

HKEY CreateKey(const std::string& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        Fail("set-up: a key could not be created");
        return nullptr;
    }
    return key;
}

void SetText(const std::string& path, const char* name, const char* text) {
    HKEY key = CreateKey(path);
    if (!key) return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
}

std::string StaticName(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "Static#%04d", index);
    return name;
}

void SetProfiles(const std::string& path, int count) {
    HKEY key = CreateKey(path);
    if (!key) return;
    BYTE data[600];
    for (int i = 0; i < count; ++i) {
        for (size_t j = 0; j < sizeof data; ++j) data[j] = static_cast<BYTE>(i * 31 + j * 7 + 1);
        RegSetValueExA(key, StaticName(i).c_str(), 0, REG_BINARY, data, sizeof data);
    }
    RegCloseKey(key);
}

int CountProfiles(const std::string& path, int upTo) {
    int n = 0;
    for (int i = 0; i < upTo; ++i)
        if (winsim::ValueExists(HKEY_LOCAL_MACHINE, path, StaticName(i))) ++n;
    return n;
}

void Machine(DWORD major, DWORD minor) {
    winsim::Reset();
    winsim::Version v;
    v.major = major;
    v.minor = minor;
    winsim::SetVersion(v);
    winsim::SetModuleFileName(kExe);
    std::string sub = std::string(kClassKey) + "\\0007";
    SetText(sub, "MatchingDeviceId", "usb\\vid_aaaa&pid_bbbb&rev_0001");
    SetText(sub, "NetCfgInstanceId", kGuid);
    SetText(std::string(kNetworkKey) + "\\" + kGuid + "\\Connection", "Name", "Wireless Network Connection");
    HKEY key = CreateKey(std::string(kInterfacesKey) + "\\" + kGuid);
    if (key) RegCloseKey(key);
    winsim::AddDevice(std::string("\\\\.\\") + kGuid);
}

heapcount::RunCounts Run(const char* mode) {
    std::string line = std::string("\"") + kExe + "\" " + mode + " " + kPrefix;
    winsim::SetCommandLine(line);
    const char* commandLine = GetCommandLineA();
    heapcount::BeginRun();
    CorvaneMain(commandLine);
    return heapcount::EndRun();
}

size_t ProcessesStarted(const char* program) {
    size_t n = 0;
    for (const auto& p : winsim::Processes())
        if (p.started && p.cmdLine.compare(0, std::strlen(program), program) == 0) ++n;
    return n;
}

void Report(const char* scenario, const heapcount::RunCounts& c, const std::string& work) {
    std::printf("%-40s tool: %3lu allocations, %7llu bytes   winsim (left out): %6lu   %s\n", scenario, c.tool.calls,
                c.tool.bytes, c.platform.calls, work.c_str());
}

void XpBackup(int profiles) {
    Machine(5, 1);
    std::string iface = std::string(kInterfacesKey) + "\\" + kGuid;
    SetProfiles(iface, profiles);
    heapcount::RunCounts c = Run("/b");
    int moved = CountProfiles(kServiceKey, profiles);
    if (moved != profiles || CountProfiles(iface, profiles) != 0) Fail("XP backup did not move every profile");
    char scenario[64];
    std::snprintf(scenario, sizeof scenario, "XP backup, %d profiles", profiles);
    Report(scenario, c, std::to_string(moved) + " profiles moved");
}

void XpRestore(int profiles) {
    Machine(5, 1);
    std::string iface = std::string(kInterfacesKey) + "\\" + kGuid;
    SetProfiles(kServiceKey, profiles);
    heapcount::RunCounts c = Run("/r");
    int moved = CountProfiles(iface, profiles);
    if (moved != profiles || ProcessesStarted("devcon enable") != 1) Fail("XP restore did not restore");
    char scenario[64];
    std::snprintf(scenario, sizeof scenario, "XP restore, %d profiles", profiles);
    Report(scenario, c, std::to_string(moved) + " profiles moved, devcon disable/enable started");
}

void Win7Backup() {
    Machine(6, 1);
    heapcount::RunCounts c = Run("/b");
    if (ProcessesStarted("netsh wlan export") != 1) Fail("7 backup started no export");
    Report("Windows 7 backup", c, "1 export started");
}

// Names of the length netsh gives them (the connection name and the profile's), or of the
// longest a file name can be, 255 characters.
void Win7Restore(int files, bool longNames = false) {
    Machine(6, 1);
    winsim::AddDirectory(kProfileFolder);
    std::string record = std::string("profile-set 1\r\nadapter ") + kPrefix + "\r\nconnection Wireless Network Connection\r\n";
    for (int i = 0; i < files; ++i) {
        char name[MAX_PATH];
        if (longNames)
            std::snprintf(name, sizeof name, "%03d%s.xml", i, std::string(255 - 3 - 4, 'n').c_str());
        else
            std::snprintf(name, sizeof name, "Wireless Network Connection-Office network %03d.xml", i);
        winsim::AddFile(std::string(kProfileFolder) + "\\" + name);
        record += std::string("F\te3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\t") + name + "\r\n";
    }
    // The record a backup leaves, naming each file with the SHA-256 of its bytes (none here): a
    // restore adds only what it names.
    winsim::AddFile(std::string(kProfileFolder) + "\\USB#VID_AAAA&PID_BBBB.saved", record + "end\r\n");
    heapcount::RunCounts c = Run("/r");
    size_t added = ProcessesStarted("netsh wlan add");
    if (added != static_cast<size_t>(files)) Fail("7 restore did not add every file");
    char scenario[64];
    std::snprintf(scenario, sizeof scenario, "Windows 7 restore, %d files%s", files, longNames ? " (255-char)" : "");
    Report(scenario, c, std::to_string(added) + " adds started");
}

// The count itself: an allocation made at depth zero is the tool's, one made inside a platform
// call is winsim's.
void Calibrate() {
    heapcount::BeginRun();
    void* volatile mine = std::malloc(24);
    std::free(mine);
    ++heapcount::PlatformDepth();
    void* volatile theirs = std::malloc(24);
    std::free(theirs);
    --heapcount::PlatformDepth();
    heapcount::RunCounts c = heapcount::EndRun();
    if (c.tool.calls != 1 || c.platform.calls != 1) Fail("the counting allocator does not see malloc");
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    Calibrate();
    std::printf("Heap allocations per whole run on winsim (tool's code only)\n");
    XpBackup(10);
    if (!quick) XpBackup(1000);
    XpRestore(10);
    Win7Backup();
    for (int files : {0, 1, 8, 64, 65, 200}) {
        if (quick && files > 65) continue;
        Win7Restore(files);
    }
    for (int files : {64, 65, 200}) {
        if (quick && files > 65) continue;
        Win7Restore(files, true);
    }
    if (UnguardedCallbacks() != 0) Fail("a callback into the tool was not guarded; the sides cannot be told apart");
    return g_failures == 0 ? 0 : 1;
}
