// The netsh profile transfer against a file system: winsim's here, with the executable at
// D:\Tools\setup\tool.exe, and the real one under wine64, with a "ProfileBackup" folder beside
// this test program that each test makes and removes. The commands are read back from the trace
// lines the runner sends for every start, through a trace viewer window of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/corvane_dlg.h"
#include "discovery/os_version.h"
#include "platform/win32.h"
#include "transfer/wlan_transfer.h"
#ifndef _WIN32
#include "winsim/control.h"
#endif

namespace {

const char kConnection[] = "Wireless Network Connection";
const char kStartLine[] = "[CreateProcess]cmdLine=";

#ifdef _WIN32
std::vector<std::string>* g_received = nullptr;

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA && g_received != nullptr) {
        const COPYDATASTRUCT* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const char* text = static_cast<const char*>(record->lpData);
        g_received->push_back(std::string(text, strnlen(text, record->cbData)));
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Every pause is recorded instead of waited for: the pauses are netsh's time, which a unit test
// has no use for. Calls into kernel32 go through the import slot, so pointing that slot
// elsewhere for the length of a test catches the tool's Sleep without touching its code.
#if defined(_WIN64)
extern "C" void* __imp_Sleep;
#else
// The 32-bit slot's symbol carries the stdcall decoration.
extern "C" void* __imp_Sleep __asm__("__imp__Sleep@4");
#endif
std::vector<DWORD>* g_pauses = nullptr;
void WINAPI RecordPause(DWORD ms) {
    if (g_pauses != nullptr) g_pauses->push_back(ms);
}
#endif

// A trace viewer: a top-level window of class "TMainFrame" titled "TRACE Window".
class TraceViewer {
public:
    TraceViewer() {
#ifdef _WIN32
        g_received = &lines_;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TMainFrame";
        // Another test may have registered the class with a procedure of its own; the window is
        // subclassed below either way, and a class registered here is unregistered again so that
        // a later test can register its own.
        registered_ = RegisterClassA(&wc) != 0;
        window_ = CreateWindowExA(0, "TMainFrame", "TRACE Window", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        if (window_ != nullptr)
            SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ViewerProc));
#else
        window_ = winsim::AddWindow("TMainFrame", "TRACE Window");
#endif
    }
    ~TraceViewer() {
#ifdef _WIN32
        if (window_ != nullptr) DestroyWindow(window_);
        if (registered_) UnregisterClassA("TMainFrame", GetModuleHandleA(nullptr));
        g_received = nullptr;
#endif
    }
    TraceViewer(const TraceViewer&) = delete;
    TraceViewer& operator=(const TraceViewer&) = delete;

    bool Ready() const { return window_ != nullptr; }

    std::vector<std::string> Lines() const {
#ifdef _WIN32
        return lines_;
#else
        std::vector<std::string> out;
        for (const winsim::CopyData& c : winsim::CopyDataReceived(window_))
            out.push_back(std::string(reinterpret_cast<const char*>(c.payload.data()),
                                      strnlen(reinterpret_cast<const char*>(c.payload.data()), c.payload.size())));
        return out;
#endif
    }

private:
    HWND window_ = nullptr;
#ifdef _WIN32
    bool registered_ = false;
    std::vector<std::string> lines_;
#endif
};

class WlanTransferPortable : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        winsim::Reset();
        winsim::SetModuleFileName("D:\\Tools\\setup\\tool.exe");
        winsim::AddDirectory("D:\\Tools\\setup");
#else
        g_pauses = &pauses_;
        Patch(reinterpret_cast<void*>(&RecordPause), &savedSleep_);
#endif
        char path[MAX_PATH] = {};
        DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        ASSERT_TRUE(length > 0 && length < MAX_PATH);
        const char* slash = std::strrchr(path, '\\');
        ASSERT_NE(slash, nullptr);
        dir_.assign(path, static_cast<size_t>(slash - path));
        folder_ = dir_ + "\\ProfileBackup";
        RemoveFolder();  // what an interrupted run may have left
        viewer_.reset(new TraceViewer());
        ASSERT_TRUE(viewer_->Ready());
        dlg_.m_nOsCode = OS_WIN7;
    }

    void TearDown() override {
        viewer_.reset();
        RemoveFolder();
#ifdef _WIN32
        Patch(savedSleep_, nullptr);
        g_pauses = nullptr;
#endif
    }

#ifdef _WIN32
    static void Patch(void* target, void** previous) {
        DWORD protection = 0;
        VirtualProtect(&__imp_Sleep, sizeof(void*), PAGE_READWRITE, &protection);
        if (previous != nullptr) *previous = __imp_Sleep;
        __imp_Sleep = target;
        VirtualProtect(&__imp_Sleep, sizeof(void*), protection, &protection);
    }
#endif

    bool Run(const char* mode) { return TransferWlanProfiles(kConnection, mode, &dlg_); }

    void MakeFolder() { ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << GetLastError(); }
    void MakeFile(const std::string& name) {
        HANDLE file = CreateFileA((folder_ + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
        CloseHandle(file);
    }
    void MakeDirectory(const std::string& name) {
        ASSERT_TRUE(CreateDirectoryA((folder_ + "\\" + name).c_str(), nullptr)) << GetLastError();
    }

    // The entries of the folder matching `mask`, in the order the search yields them.
    std::vector<std::string> Listing(const char* mask) const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder_ + "\\" + mask).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return names;
    }

    void RemoveFolder() {
        for (const std::string& name : Listing("*")) {
            const std::string path = folder_ + "\\" + name;
            DWORD attributes = GetFileAttributesA(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                RemoveDirectoryA(path.c_str());
            else
                DeleteFileA(path.c_str());
        }
        RemoveDirectoryA(folder_.c_str());
    }

    // The command lines started, as their trace lines carry them.
    std::vector<std::string> Started() const {
        std::vector<std::string> out;
        const size_t prefix = std::strlen(kStartLine);
        for (const std::string& line : viewer_->Lines())
            if (line.compare(0, prefix, kStartLine) == 0) out.push_back(line.substr(prefix));
        return out;
    }

    // As a trace line carries it: a command line longer than the line holds arrives cut.
    static std::string Traced(const std::string& cmdLine) {
        return (kStartLine + cmdLine).substr(0, 254).substr(std::strlen(kStartLine));
    }

    std::string Add(const std::string& file) const {
        return Traced("netsh wlan add profile filename=\"" + folder_ + "\\" + file + "\" interface=\"" + kConnection +
                      "\"");
    }

    std::vector<DWORD> Pauses() const {
#ifndef _WIN32
        std::vector<DWORD> out;
        for (const winsim::Event& e : winsim::Events({"sleep"})) out.push_back(std::stoul(e.detail));
        return out;
#else
        return pauses_;
#endif
    }

    CCorvaneDlg dlg_;
    std::string dir_;
    std::string folder_;
    std::unique_ptr<TraceViewer> viewer_;
#ifdef _WIN32
    std::vector<DWORD> pauses_;
    void* savedSleep_ = nullptr;
#endif
};

TEST_F(WlanTransferPortable, BackupExportsIntoTheFolderBesideTheExecutable) {
    EXPECT_TRUE(Run("/b"));

    const std::vector<std::string> expected = {Traced("netsh wlan export profile folder=\"" + folder_ +
                                                      "\" interface=\"Wireless Network Connection\"")};
    EXPECT_EQ(Started(), expected);
    EXPECT_TRUE(Pauses().empty());
#ifndef _WIN32
    EXPECT_EQ(winsim::Processes().at(0).cmdLine,
              "netsh wlan export profile folder=\"D:\\Tools\\setup\\ProfileBackup\" "
              "interface=\"Wireless Network Connection\"");
#endif
}

struct FolderCase {
    const char* name;
    bool folder;
    std::vector<std::string> files;
    std::vector<std::string> directories;
    std::vector<std::string> added;  // the names that must be handed on, in any order
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class WlanTransferFolders : public WlanTransferPortable, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(WlanTransferFolders, RestoreAddsEveryXmlEntryLastFoundFirst) {
    const FolderCase& c = GetParam();
    if (c.folder) MakeFolder();
    for (const std::string& f : c.files) MakeFile(f);
    for (const std::string& d : c.directories) MakeDirectory(d);
    std::vector<std::string> listing = Listing("*.xml");
    std::vector<std::string> sorted = listing;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, c.added);

    EXPECT_EQ(Run("/r"), !c.added.empty());

    std::vector<std::string> expected;
    for (auto it = listing.rbegin(); it != listing.rend(); ++it) expected.push_back(Add(*it));
    EXPECT_EQ(Started(), expected);
    EXPECT_EQ(Pauses(), std::vector<DWORD>(expected.size(), 3000));
#ifndef _WIN32
    EXPECT_EQ(winsim::OpenHandleCount(), 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WlanTransferFolders,
    ::testing::Values(FolderCase{"TwoProfiles", true, {"a.xml", "b.xml"}, {}, {"a.xml", "b.xml"}},
                      FolderCase{"DirectoryNamedLikeAProfile", true, {"a.xml", "notes.txt", "b.xml"}, {"x.xml", "sub"},
                                 {"a.xml", "b.xml", "x.xml"}},
                      FolderCase{"NoFolder", false, {}, {}, {}},
                      FolderCase{"NoMatchingEntry", true, {"notes.txt", "a.xml.bak"}, {"old"}, {}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

#ifndef _WIN32
TEST_F(WlanTransferPortable, TwoProfilesOnWinsimGoBackAsBThenA) {
    MakeFolder();
    MakeFile("a.xml");
    MakeFile("b.xml");

    EXPECT_TRUE(Run("/r"));

    ASSERT_EQ(winsim::Processes().size(), 2u);
    EXPECT_EQ(winsim::Processes()[0].cmdLine,
              "netsh wlan add profile filename=\"D:\\Tools\\setup\\ProfileBackup\\b.xml\" "
              "interface=\"Wireless Network Connection\"");
    EXPECT_EQ(winsim::Processes()[1].cmdLine,
              "netsh wlan add profile filename=\"D:\\Tools\\setup\\ProfileBackup\\a.xml\" "
              "interface=\"Wireless Network Connection\"");
}
#endif

TEST_F(WlanTransferPortable, ExecutableInADriveRootUsesTheFolderInThatRoot) {
#ifdef _WIN32
    GTEST_SKIP() << "the executable's path can only be chosen on winsim";
#else
    winsim::SetModuleFileName("D:\\tool.exe");
    winsim::AddFile("D:\\ProfileBackup\\a.xml");

    EXPECT_TRUE(Run("/b"));
    EXPECT_TRUE(Run("/r"));

    const std::vector<std::string> expected = {
        "netsh wlan export profile folder=\"D:\\ProfileBackup\" interface=\"Wireless Network Connection\"",
        "netsh wlan add profile filename=\"D:\\ProfileBackup\\a.xml\" interface=\"Wireless Network Connection\""};
    EXPECT_EQ(Started(), expected);
#endif
}

}  // namespace
