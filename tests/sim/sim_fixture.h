// Shared set-up for whole runs of the tool on winsim.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/corvane_app.h"
#include "support/registry.h"
#include "winsim/control.h"

namespace simtest {

const char* const kClassKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char* const kNetworkKey = "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char* const kServiceKey = "Software\\Microsoft\\WZCSVC";
const char* const kInterfacesKey = "Software\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
const char* const kGuid = "{11111111-2222-3333-4444-555555555555}";
const char* const kPrefix = "USB\\VID_AAAA&PID_BBBB";
// Where the tool's netsh profiles go: the folder beside corvane.exe, which RunTool starts from
// C:\Program Files\Corvane.
const std::string kBackupFolder = "C:\\Program Files\\Corvane\\ProfileBackup";

using testsupport::SetBinary;
using testsupport::SetString;

// The installed adapter's interface key, where Windows XP keeps its Static# profiles.
inline std::string Ifc() { return std::string(kInterfacesKey) + "\\" + kGuid; }

// An installed adapter: its class subkey, its connection, its interface key; optionally its device.
inline void InstallAdapter(bool deviceOpens = true, const char* connection = "Wireless Network Connection") {
    SetString(std::string(kClassKey) + "\\0007", "MatchingDeviceId", "usb\\vid_aaaa&pid_bbbb&rev_0001");
    SetString(std::string(kClassKey) + "\\0007", "NetCfgInstanceId", kGuid);
    SetString(std::string(kNetworkKey) + "\\" + kGuid + "\\Connection", "Name", connection);
    HKEY key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, Ifc().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    if (deviceOpens) winsim::AddDevice(std::string("\\\\.\\") + kGuid);
    // As on Windows, the class key holds a subkey that only SYSTEM may open.
    winsim::MakeSystemOnly(HKEY_LOCAL_MACHINE, std::string(kClassKey) + "\\Properties");
}

// The one line of a netsh run on a machine without the WLAN API (winsim's default: a test puts
// wlanapi.dll where it wants one): the order of the profiles is not kept, and nothing else changes.
inline std::string NoOrderLine(const std::string& connection = "Wireless Network Connection") {
    return "[Order]not kept for " + connection +
           ": wlanapi.dll could not be loaded from the system folder (error 126); a restore adds its profiles in the "
           "order of their files";
}

// The line of a netsh backup on a machine without the WLAN API: what netsh exported is not checked
// against the service's list, and the backup ends as the export makes it.
inline std::string NotCheckedLine(const std::string& connection = "Wireless Network Connection") {
    return "[Not checked]the export of " + connection +
           " is not checked against the WLAN service's list: wlanapi.dll could not be loaded from the system folder "
           "(error 126)";
}

// The line of a backup whose export held no profile (winsim's netsh writes nothing unless a test
// says so): the files an earlier backup saved stay where a restore finds them.
inline std::string NothingExportedLine(const std::string& connection = "Wireless Network Connection") {
    return "[No profiles]netsh exported no profile of " + connection +
           "; the files an earlier backup saved stay in place";
}

// netsh's export writes one file for each of `profiles` into the folder it is given, named as netsh
// names them; everything else netsh is asked does nothing.
inline void ExportWrites(std::vector<std::string> profiles) {
    winsim::OnProgramStart([profiles](const std::string& cmd) -> DWORD {
        if (cmd.find("wlan export profile") == std::string::npos) return 0;
        size_t f = cmd.find("folder=\"") + 8;
        size_t i = cmd.find("interface=\"") + 11;
        std::string folder = cmd.substr(f, cmd.find('"', f) - f);
        std::string connection = cmd.substr(i, cmd.find('"', i) - i);
        if (!winsim::FileExists(folder)) return 1;
        for (const std::string& p : profiles)
            winsim::AddFile(folder + "\\" + connection + "-" + p + ".xml",
                            "<WLANProfile><name>" + p + "</name></WLANProfile>");
        return 0;
    });
}

// The text between the first `open` and the `close` after it; empty when either is missing.
inline std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    size_t a = text.find(open);
    if (a == std::string::npos) return std::string();
    a += open.size();
    size_t b = text.find(close, a);
    return b == std::string::npos ? std::string() : text.substr(a, b - a);
}

inline std::string StaticName(int i) {
    char name[24];  // room for any int
    std::snprintf(name, sizeof name, "Static#%04d", i);
    return name;
}

inline std::vector<BYTE> Profile(int i, size_t size = 300) {
    std::vector<BYTE> d(size);
    for (size_t j = 0; j < size; ++j) d[j] = static_cast<BYTE>(i * 31 + j * 7 + 1);
    return d;
}

inline void SetWindows(DWORD major, DWORD minor, bool wow64 = false) {
    winsim::Version v;
    v.platformId = VER_PLATFORM_WIN32_NT;
    v.major = major;
    v.minor = minor;
    v.productType = VER_NT_WORKSTATION;
    winsim::SetVersion(v);
    winsim::SetWow64(wow64);
}

// Runs corvane.exe's whole process with the given command line, from a fresh machine state
// that the caller has prepared.
inline int RunTool(const std::string& args) {
    std::string full = "\"C:\\Program Files\\Corvane\\corvane.exe\" " + args;
    winsim::SetCommandLine(full);
    winsim::Record("run-start", args);
    return CorvaneMain(GetCommandLineA());
}

// The events of the given kinds since the last RunTool, leaving out the test's own set-up.
inline std::vector<winsim::Event> RunEvents(std::initializer_list<const char*> kinds) {
    std::vector<winsim::Event> all = winsim::Events(kinds);
    const auto& tl = winsim::Timeline();
    size_t start = 0;
    for (size_t i = 0; i < tl.size(); ++i)
        if (winsim::IsKind(tl[i], "run-start")) start = i;
    size_t skip = 0;
    for (size_t i = 0; i < start; ++i)
        for (const char* k : kinds)
            if (tl[i].kind == k) {
                ++skip;
                break;
            }
    return std::vector<winsim::Event>(all.begin() + static_cast<long>(skip), all.end());
}

inline std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const auto& p : winsim::Processes()) out.push_back(p.cmdLine);
    return out;
}

// The trace lines `viewer` received, in order, each as a viewer takes it: up to its first zero byte.
inline std::vector<std::string> Lines(HWND viewer) {
    std::vector<std::string> out;
    for (const winsim::CopyData& c : winsim::CopyDataReceived(viewer))
        out.emplace_back(c.payload.begin(), std::find(c.payload.begin(), c.payload.end(), 0));
    return out;
}

inline std::vector<std::string> LinesStartingWith(HWND viewer, const std::string& head) {
    std::vector<std::string> out;
    for (const std::string& line : Lines(viewer))
        if (line.compare(0, head.size(), head) == 0) out.push_back(line);
    return out;
}

inline DWORD EndTime() {
    for (const auto& e : winsim::Timeline())
        if (winsim::IsKind(e, "dialog-end")) return e.t;
    return 0xFFFFFFFF;
}

// A whole run on a clean machine. Whatever a test stages, the run must end on its own and leave no
// registry or kernel handle open; a fixture that needs more checks adds them to its TearDown.
class WholeRunTest : public ::testing::Test {
protected:
    void SetUp() override { winsim::Reset(); }
    void TearDown() override {
        EXPECT_EQ(winsim::OpenKeyCount(), 0) << "registry handle leaked";
        EXPECT_EQ(winsim::OpenHandleCount(), 0) << "kernel handle leaked";
        EXPECT_TRUE(RunEvents({"dialog-stuck"}).empty()) << "the run never ended\n" << winsim::DumpTimeline();
    }
};

}  // namespace simtest
