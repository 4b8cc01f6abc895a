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

#include "discovery/os_version.h"
#include "platform/win32.h"
#include "support/saved_set.h"
#include "support/viewer_window.h"
#include "transfer/wlan_transfer.h"
#ifndef _WIN32
#include "winsim/control.h"
#endif

namespace {

const char kConnection[] = "Wireless Network Connection";
const wchar_t kConnectionW[] = L"Wireless Network Connection";
const char kStartLine[] = "[CreateProcess]cmdLine=";
const char kPrefix[] = "USB\\VID_AAAA&PID_BBBB";
const char kGuid[] = "{11111111-2222-3333-4444-555555555555}";

// On winsim a pause is an event on the virtual clock, so the tool's own length is used and shows
// in the timeline. Under Wine it would be a real wait with nothing to see, so none is asked for.
#ifdef _WIN32
const DWORD kPause = 0;
#else
const DWORD kPause = 3000;
#endif

class WlanTransferPortable : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        winsim::Reset();
        winsim::SetModuleFileName("D:\\Tools\\setup\\tool.exe");
        winsim::AddDirectory("D:\\Tools\\setup");
#endif
        char path[MAX_PATH] = {};
        DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        ASSERT_TRUE(length > 0 && length < MAX_PATH);
        const char* slash = std::strrchr(path, '\\');
        ASSERT_NE(slash, nullptr);
        dir_.assign(path, static_cast<size_t>(slash - path));
        folder_ = dir_ + "\\ProfileBackup";
        RemoveFolder();  // what an interrupted run may have left
        viewer_.reset(new testsupport::RecordingWindow("TMainFrame", "TRACE Window"));
        ASSERT_TRUE(viewer_->Handle() != nullptr);
    }

    void TearDown() override {
        viewer_.reset();
        RemoveFolder();
    }

    // A restore here adds what a backup saved: every file the test made, as a record vouches for it.
    RunOutcome Run(const char* mode) {
        if (mode[1] == 'r' && !made_.empty()) testsupport::RecordSavedFiles(folder_, kPrefix, kConnection, made_);
        const WlanAdapter adapter = {kPrefix, kGuid, kConnectionW};
        return TransferWlanProfiles(mode[1] == 'b' ? WlanDirection::Export : WlanDirection::Add, adapter, false,
                                    kPause);
    }

    void MakeFolder() { ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << GetLastError(); }
    void MakeFile(const std::string& name) {
        HANDLE file = CreateFileA((folder_ + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
        CloseHandle(file);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) made_.push_back(name);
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
        for (const std::string& line : viewer_->Texts())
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

#ifndef _WIN32
    static std::vector<DWORD> Pauses() {
        std::vector<DWORD> out;
        for (const winsim::Event& e : winsim::Events({"sleep"})) out.push_back(std::stoul(e.detail));
        return out;
    }
#endif

    std::string dir_;
    std::string folder_;
    std::vector<std::string> made_;
    std::unique_ptr<testsupport::RecordingWindow> viewer_;
};

// netsh here exports nothing: the backup says there was no profile, and displaces nothing.
TEST_F(WlanTransferPortable, BackupExportsIntoTheFolderBesideTheExecutable) {
    EXPECT_EQ(Run("/b"), RunOutcome::NoProfiles);

    const std::vector<std::string> expected = {Traced("netsh wlan export profile folder=\"" + folder_ +
                                                      "\\Exporting\" interface=\"Wireless Network Connection\"")};
    EXPECT_EQ(Started(), expected);
#ifndef _WIN32
    EXPECT_TRUE(Pauses().empty());
    EXPECT_EQ(winsim::Processes().at(0).cmdLine,
              "netsh wlan export profile folder=\"D:\\Tools\\setup\\ProfileBackup\\Exporting\" "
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

    EXPECT_EQ(Run("/r"), c.added.empty() ? RunOutcome::NoProfiles : RunOutcome::Done);

    // A directory named like a profile is no file a backup saved: it is named, never handed on.
    std::vector<std::string> expected;
    for (auto it = listing.rbegin(); it != listing.rend(); ++it)
        if (std::find(c.directories.begin(), c.directories.end(), *it) == c.directories.end())
            expected.push_back(Add(*it));
    EXPECT_EQ(Started(), expected);
#ifndef _WIN32
    EXPECT_EQ(Pauses(), std::vector<DWORD>(expected.size(), 3000));
    EXPECT_EQ(winsim::OpenHandleCount(), 0);
#endif
}

// A table, each case on a row or two, which the formatter would stretch to a line a field.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, WlanTransferFolders,
    ::testing::Values(FolderCase{"TwoProfiles", true, {"a.xml", "b.xml"}, {}, {"a.xml", "b.xml"}},
                      FolderCase{"DirectoryNamedLikeAProfile", true, {"a.xml", "notes.txt", "b.xml"}, {"x.xml", "sub"},
                                 {"a.xml", "b.xml", "x.xml"}},
                      FolderCase{"NoFolder", false, {}, {}, {}},
                      FolderCase{"NoMatchingEntry", true, {"notes.txt", "a.xml.bak"}, {"old"}, {}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });
// clang-format on

#ifndef _WIN32
TEST_F(WlanTransferPortable, TwoProfilesOnWinsimGoBackAsBThenA) {
    MakeFolder();
    MakeFile("a.xml");
    MakeFile("b.xml");

    EXPECT_EQ(Run("/r"), RunOutcome::Done);

    ASSERT_EQ(winsim::Processes().size(), 2u);
    EXPECT_EQ(winsim::Processes()[0].cmdLine,
              "netsh wlan add profile filename=\"D:\\Tools\\setup\\ProfileBackup\\b.xml\" "
              "interface=\"Wireless Network Connection\"");
    EXPECT_EQ(winsim::Processes()[1].cmdLine,
              "netsh wlan add profile filename=\"D:\\Tools\\setup\\ProfileBackup\\a.xml\" "
              "interface=\"Wireless Network Connection\"");
}

// The executable's path can only be chosen on winsim, so this case is built there alone: a skip
// on the Windows builds would count as a pass.
TEST_F(WlanTransferPortable, ExecutableInADriveRootUsesTheFolderInThatRoot) {
    winsim::SetModuleFileName("D:\\tool.exe");
    winsim::AddFile("D:\\ProfileBackup\\a.xml");
    testsupport::RecordSavedFiles("D:\\ProfileBackup", kPrefix, kConnection, {"a.xml"});

    EXPECT_EQ(Run("/b"), RunOutcome::NoProfiles);
    EXPECT_EQ(Run("/r"), RunOutcome::Done);

    const std::vector<std::string> expected = {
        "netsh wlan export profile folder=\"D:\\ProfileBackup\\Exporting\" interface=\"Wireless Network Connection\"",
        "netsh wlan add profile filename=\"D:\\ProfileBackup\\a.xml\" interface=\"Wireless Network Connection\""};
    EXPECT_EQ(Started(), expected);
}
#endif

}  // namespace
