// A backup whose ProfileBackup folder was not shipped makes it before the export, and says so; a
// restore never makes it. The export is waited for, and an exit code other than 0 is traced.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "sim_fixture.h"

using namespace simtest;

namespace {

const std::string kExport =
    "netsh wlan export profile folder=\"" + kBackupFolder + "\\Exporting\" interface=\"Wireless Network Connection\"";

class ProfileFolder : public WholeRunTest {
protected:
    void SetUp() override {
        WholeRunTest::SetUp();
        SetWindows(6, 1);
        viewer_ = winsim::AddWindow("TMainFrame", "TRACE Window");
        InstallAdapter();
    }
    HWND viewer_ = nullptr;
};

struct FolderCase {
    const char* name;
    bool shipped;                    // the folder is there before the run
    DWORD createError;               // CreateDirectoryA fails with this (0: it does not fail)
    bool exported;                   // netsh was started
    std::vector<std::string> lines;  // the whole trace after the run line
};

class BackupFolder : public ProfileFolder, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(BackupFolder, IsMadeWhenMissingBeforeTheExport) {
    const FolderCase& c = GetParam();
    if (c.shipped) winsim::AddDirectory(kBackupFolder);
    if (c.createError) winsim::FailCall("CreateDirectoryW", 1, c.createError);

    RunTool(std::string("/b ") + kPrefix);

    std::vector<std::string> lines = Lines(viewer_);
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin());  // the run line
    EXPECT_EQ(lines, c.lines);
    std::vector<std::string> expected{"devcon rescan"};
    if (c.exported) expected.push_back(kExport);
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(winsim::FileExists(kBackupFolder), c.shipped || c.createError == 0);
}

// A table, each case on a row or two, which the formatter would stretch to a line a field.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupFolder,
    ::testing::Values(
        FolderCase{"Shipped", true, 0, true,
                   {"[CreateProcess]cmdLine=devcon rescan", "result=1 ret=0", "[CreateProcess]cmdLine=" + kExport,
                    "result=1 ret=0", NotCheckedLine(), NothingExportedLine()}},
        FolderCase{"MissingIsMade", false, 0, true,
                   {"[CreateProcess]cmdLine=devcon rescan", "result=1 ret=0",
                    "[Created]the profile folder " + kBackupFolder + ", which was missing",
                    "[CreateProcess]cmdLine=" + kExport, "result=1 ret=0", NotCheckedLine(), NothingExportedLine()}},
        FolderCase{"MissingAndCannotBeMade", false, ERROR_ACCESS_DENIED, false,
                   {"[CreateProcess]cmdLine=devcon rescan", "result=1 ret=0",
                    "[Not saved]the profile folder " + kBackupFolder + " was missing and could not be made: error 5"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The export then writes into the new folder: the folder exists when netsh starts.
TEST_F(ProfileFolder, TheNewFolderIsThereWhenNetshStarts) {
    bool thereAtStart = false;
    winsim::SetProgramRunTime("netsh", 10);
    winsim::At(5, [&] { thereAtStart = winsim::FileExists(kBackupFolder); });
    RunTool(std::string("/b ") + kPrefix);
    EXPECT_TRUE(thereAtStart);
}

// A restore with no folder behaves as before: nothing made, nothing added.
TEST_F(ProfileFolder, RestoreNeverMakesIt) {
    RunTool(std::string("/r ") + kPrefix);
    EXPECT_FALSE(winsim::FileExists(kBackupFolder));
    EXPECT_EQ(Commands(), std::vector<std::string>{"devcon rescan"});
    EXPECT_EQ(winsim::CallCount("CreateDirectoryW"), 0);
}

struct ExitCase {
    const char* name;
    DWORD runs;  // how long netsh runs
    DWORD exitCode;
    DWORD readError;                 // GetExitCodeProcess fails with this (0: it does not fail)
    std::vector<std::string> after;  // the lines after the export's result line
};

class ExportExitCode : public ProfileFolder, public ::testing::WithParamInterface<ExitCase> {};

// The export's two lines stay a pair; a line about its exit code follows them only when netsh
// ended with something other than 0, or its code could not be read.
TEST_P(ExportExitCode, IsTracedWhenNotZero) {
    const ExitCase& c = GetParam();
    winsim::AddDirectory(kBackupFolder);
    winsim::SetProgramRunTime("netsh", c.runs);
    winsim::SetProgramExitCode("netsh", c.exitCode);
    if (c.readError) winsim::FailCall("GetExitCodeProcess", 1, c.readError);

    RunTool(std::string("/b ") + kPrefix);

    std::vector<std::string> lines = Lines(viewer_);
    auto result = std::find(lines.begin(), lines.end(), "[CreateProcess]cmdLine=" + kExport);
    ASSERT_NE(result, lines.end());
    ASSERT_NE(result + 1, lines.end());
    EXPECT_EQ(result[1], "result=1 ret=0");
    std::vector<std::string> after = c.after;
    // Only an export that ended well is read; this one wrote nothing.
    if (after.empty()) after = {NotCheckedLine(), NothingExportedLine()};
    EXPECT_EQ(std::vector<std::string>(result + 2, lines.end()), after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportExitCode,
    ::testing::Values(
        ExitCase{"Zero", 2000, 0, 0, {}},
        ExitCase{"One", 2000, 1, 0, {"[Exit code]netsh ended with exit code 1: it may not have done its work"}},
        ExitCase{"Unreadable",
                 0,
                 0,
                 ERROR_ACCESS_DENIED,
                 {"[Exit code]netsh ended, and its exit code could not be read (error 5)"}},
        // Still running at the bound: its code is not known yet, and the timeout says so.
        ExitCase{"StillRunning", INFINITE, 1, 0, {"[Timeout]still running after 60000 ms; no longer waited for"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What `folder` holds, each entry by its path below `under` (a folder with a trailing backslash),
// as a listing finds it.
void ListEntries(const std::string& folder, const std::string& under, std::vector<std::string>* out) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        bool dir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        out->push_back(under + name + (dir ? "\\" : ""));
        if (dir) ListEntries(folder + "\\" + name, under + name + "\\", out);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// What the profile folder holds after a run, sorted.
std::vector<std::string> FolderEntries() {
    std::vector<std::string> out;
    ListEntries(kBackupFolder, "", &out);
    std::sort(out.begin(), out.end());
    return out;
}

// Two connections share the folder, and one connection's earlier export is in it. Only an export
// that ended well sets that connection's earlier files aside, and only its own: "Wireless Network
// Connection 2" begins with this connection's name, yet its files are another connection's.
struct PublishCase {
    const char* name;
    DWORD exitCode;                    // netsh's, once it has written two files
    int status;                        // the run's exit status
    int failingMove;                   // this MoveFileW of the run fails (0: none)
    std::vector<std::string> entries;  // the folder afterwards
};

void PrintTo(const PublishCase& c, std::ostream* os) { *os << c.name; }

class ExportPublish : public ProfileFolder, public ::testing::WithParamInterface<PublishCase> {};

TEST_P(ExportPublish, SetsAsideOnlyThisConnectionsEarlierFilesAndOnlyWhenTheExportEnded) {
    const PublishCase& c = GetParam();
    for (const char* f : {"Wireless Network Connection-Home.xml", "Wireless Network Connection-Old.xml",
                          "Wireless Network Connection 2-Lab.xml"})
        winsim::AddFile(kBackupFolder + "\\" + f);
    const DWORD exitCode = c.exitCode;
    winsim::OnProgramStart([exitCode](const std::string& cmdLine) -> DWORD {
        if (cmdLine.rfind("netsh wlan export ", 0) != 0) return 0;
        winsim::AddFile(kBackupFolder + "\\Exporting\\Wireless Network Connection-Home.xml");
        winsim::AddFile(kBackupFolder + "\\Exporting\\Wireless Network Connection-Work.xml");
        return exitCode;
    });

    if (c.failingMove > 0) winsim::FailCall("MoveFileW", c.failingMove, ERROR_ACCESS_DENIED);
    EXPECT_EQ(RunTool(std::string("/b /status ") + kPrefix), c.status);
    EXPECT_EQ(FolderEntries(), c.entries) << "the profile folder after the backup";
}

// A table, a case a few rows, which the formatter would stretch to a line a field.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportPublish,
    ::testing::Values(
        PublishCase{"ExportEnds", 0, 0, 0,
                    {"Earlier\\", "Earlier\\1\\", "Earlier\\1\\Wireless Network Connection-Home.xml",
                     "Earlier\\1\\Wireless Network Connection-Old.xml", "USB#VID_AAAA&PID_BBBB.saved",
                     "Wireless Network Connection 2-Lab.xml", "Wireless Network Connection-Home.xml",
                     "Wireless Network Connection-Work.xml"}},
        // The files it wrote stay where it wrote them, for the next export to set aside.
        PublishCase{"ExportFails", 1, 4, 0,
                    {"Exporting\\", "Exporting\\Wireless Network Connection-Home.xml",
                     "Exporting\\Wireless Network Connection-Work.xml", "Wireless Network Connection 2-Lab.xml",
                     "Wireless Network Connection-Home.xml", "Wireless Network Connection-Old.xml"}},
        // A move that fails midway is undone: a restore finds one whole export at the top, never
        // part of the earlier one beside part of the new one.
        PublishCase{"SettingAsideFailsAtTheSecondFile", 0, 4, 2,
                    {"Earlier\\", "Earlier\\1\\", "Exporting\\", "Exporting\\Wireless Network Connection-Home.xml",
                     "Exporting\\Wireless Network Connection-Work.xml", "Wireless Network Connection 2-Lab.xml",
                     "Wireless Network Connection-Home.xml", "Wireless Network Connection-Old.xml"}},
        PublishCase{"MovingUpFailsAtTheSecondFile", 0, 4, 4,
                    {"Earlier\\", "Earlier\\1\\", "Exporting\\", "Exporting\\Wireless Network Connection-Home.xml",
                     "Exporting\\Wireless Network Connection-Work.xml", "Wireless Network Connection 2-Lab.xml",
                     "Wireless Network Connection-Home.xml", "Wireless Network Connection-Old.xml"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
