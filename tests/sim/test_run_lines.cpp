// Every run says in its first trace line what it will do, and a run that ends without doing its
// work says why in its last one. Between them the two lines of each started command stay a pair.
// A viewer that has stopped answering costs a run a bounded wait, never any of its work.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sim_fixture.h"

using namespace simtest;

namespace {

bool IsStartLine(const std::string& line) {
    return line.rfind("[CreateProcess]cmdLine=", 0) == 0 || line.rfind("result=", 0) == 0;
}

struct RunLineCase {
    const char* name;
    DWORD major, minor;
    std::string args;
    std::function<void()> stage;
    std::vector<std::string> said;  // every line but the started commands' pairs, in order
};

void PrintTo(const RunLineCase& c, std::ostream* os) { *os << c.name; }

class RunLines : public WholeRunTest, public ::testing::WithParamInterface<RunLineCase> {};

TEST_P(RunLines, FirstLineSaysWhatTheRunWillDoAndTheLastWhyItDidNot) {
    const RunLineCase& c = GetParam();
    SetWindows(c.major, c.minor);
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    if (c.stage) c.stage();

    RunTool(c.args);

    std::vector<std::string> lines = Lines(viewer);
    std::vector<std::string> said;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!IsStartLine(lines[i])) {
            said.push_back(lines[i]);
            continue;
        }
        if (lines[i].rfind("[CreateProcess]", 0) == 0) {
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1].rfind("result=", 0), 0u)
                << "a line between a start and its result: " << lines[i + 1];
        }
    }
    EXPECT_EQ(said, c.said) << winsim::DumpTimeline();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("[Run]", 0), 0u) << "the run line comes first";
}

const std::string kRun8 = "[Run]backup, version code 8, prefix USB\\VID_AAAA&PID_BBBB";

void XpAdapterWithProfiles() {
    InstallAdapter();
    for (int i = 0; i < 2; ++i) SetBinary(Ifc(), StaticName(i), Profile(i));
}

void ShippedFolder() {
    InstallAdapter();
    winsim::AddDirectory(kBackupFolder);
    ExportWrites({"Home"});
}

std::vector<RunLineCase> Cases() {
    const std::string longLine = "/b " + std::string(300, 'A');
    // A table, each case on a row or two, which the formatter would stretch to a line a field.
    // clang-format off
    return {
        // Runs that do their work say only what they will do.
        {"XpBackup", 5, 1, "/b USB\\VID_AAAA&PID_BBBB", XpAdapterWithProfiles, {kRun8}},
        {"Win7Backup", 6, 1, "/b USB\\VID_AAAA&PID_BBBB", ShippedFolder,
         {"[Run]backup, version code 14, prefix USB\\VID_AAAA&PID_BBBB", NotCheckedLine(), NoOrderLine()}},
        {"Win10BackupWithNewer", 6, 2, "/b /newer USB\\VID_AAAA&PID_BBBB", ShippedFolder,
         {"[Run]backup, version code 16, /newer, prefix USB\\VID_AAAA&PID_BBBB", NotCheckedLine(), NoOrderLine()}},
        {"XpRestore", 5, 1, "/r USB\\VID_AAAA&PID_BBBB",
         [] {
             InstallAdapter();
             SetBinary(kServiceKey, StaticName(0), Profile(0));
         },
         {"[Run]restore, version code 8, prefix USB\\VID_AAAA&PID_BBBB"}},
        // Nothing is saved on a version the tool does not move profiles on.
        {"Win10BackupWithoutNewer", 6, 2, "/b USB\\VID_AAAA&PID_BBBB", [] { InstallAdapter(); },
         {"[Run]backup, version code 16, prefix USB\\VID_AAAA&PID_BBBB",
          "[Unsupported]nothing is saved on version code 16 without /newer"}},
        {"Windows2000Backup", 5, 0, "/b USB\\VID_AAAA&PID_BBBB", [] { InstallAdapter(); },
         {"[Run]backup, version code 7, prefix USB\\VID_AAAA&PID_BBBB",
          "[Unsupported]nothing is saved on version code 7"}},
        {"Win10RestoreWithoutNewer", 6, 2, "/r USB\\VID_AAAA&PID_BBBB", [] { InstallAdapter(); },
         {"[Run]restore, version code 16, prefix USB\\VID_AAAA&PID_BBBB",
          "[Unsupported]nothing is restored on version code 16 without /newer"}},
        // No adapter, or a lookup that could not read the registry.
        {"BackupWithoutAdapter", 5, 1, "/b USB\\VID_AAAA&PID_BBBB", nullptr,
         {kRun8, "[No adapter]no adapter matches USB\\VID_AAAA&PID_BBBB; nothing was saved"}},
        {"BackupOfAnAdapterWithoutInstanceId", 5, 1, "/b USB\\VID_AAAA&PID_BBBB",
         [] { SetString(std::string(kClassKey) + "\\0007", "MatchingDeviceId", "USB\\VID_AAAA&PID_BBBB"); },
         {kRun8, "[No adapter]the adapter matching USB\\VID_AAAA&PID_BBBB has no instance ID yet; nothing was saved"}},
        {"XpBackupWhoseClassKeyCannotBeOpened", 5, 1, "/b USB\\VID_AAAA&PID_BBBB",
         [] {
             XpAdapterWithProfiles();
             winsim::FailCall("RegOpenKeyExA", 1, ERROR_ACCESS_DENIED);
         },
         {kRun8, "[Lookup failed]the adapter lookup failed with error 5; nothing was saved"}},
        {"XpBackupWhoseAdapterSubkeyCannotBeOpened", 5, 1, "/b USB\\VID_AAAA&PID_BBBB",
         [] {
             XpAdapterWithProfiles();
             winsim::FailCall("RegOpenKeyExA", 2, ERROR_ACCESS_DENIED);
         },
         {kRun8, "[Lookup failed]the adapter lookup failed with error 5; nothing was saved"}},
        {"XpBackupWhoseMatchingIdCannotBeRead", 5, 1, "/b USB\\VID_AAAA&PID_BBBB",
         [] {
             XpAdapterWithProfiles();
             winsim::FailCall("RegQueryValueExA", 1, ERROR_NOT_ENOUGH_MEMORY);
         },
         {kRun8, "[Lookup failed]the adapter lookup failed with error 8; nothing was saved"}},
        {"XpBackupWhoseSubkeysCannotBeListed", 5, 1, "/b USB\\VID_AAAA&PID_BBBB",
         [] {
             XpAdapterWithProfiles();
             winsim::FailCall("RegEnumKeyExA", 1, ERROR_ACCESS_DENIED);
         },
         {kRun8, "[Lookup failed]the adapter lookup failed with error 5; nothing was saved"}},
        // A restore that waited its 91 s in vain says what it was still waiting for.
        {"RestoreWhoseAdapterNeverAppears", 5, 1, "/r USB\\VID_AAAA&PID_BBBB", nullptr,
         {"[Run]restore, version code 8, prefix USB\\VID_AAAA&PID_BBBB",
          "[Gave up]no adapter matched USB\\VID_AAAA&PID_BBBB within 91 s; nothing was restored"}},
        {"RestoreWhoseDeviceNeverOpens", 6, 1, "/r USB\\VID_AAAA&PID_BBBB", [] { InstallAdapter(false); },
         {"[Run]restore, version code 14, prefix USB\\VID_AAAA&PID_BBBB",
          "[Gave up]the adapter's device did not open within 91 s; nothing was restored"}},
        // Nothing to put back.
        {"Win7RestoreWithoutProfileFolder", 6, 1, "/r USB\\VID_AAAA&PID_BBBB", [] { InstallAdapter(); },
         {"[Run]restore, version code 14, prefix USB\\VID_AAAA&PID_BBBB",
          "[No profiles]no *.xml file in " + kBackupFolder + "; nothing to add"}},
        {"XpRestoreWithoutProfiles", 5, 1, "/r USB\\VID_AAAA&PID_BBBB", [] { InstallAdapter(); },
         {"[Run]restore, version code 8, prefix USB\\VID_AAAA&PID_BBBB",
          "[No profiles]the service key holds no Static# profile; nothing to restore"}},
        {"XpBackupWithoutProfiles", 5, 1, "/b USB\\VID_AAAA&PID_BBBB", [] { InstallAdapter(); },
         {kRun8, "[No profiles]the interface key holds no Static# profile; nothing to save"}},
        // Refused command lines: the rescan, then the reason.
        {"EmptyCommandLine", 5, 1, "", XpAdapterWithProfiles,
         {"[Run]refused command line, version code 8", "[Refused]command line: it is empty"}},
        {"NoBlank", 5, 1, "/b", XpAdapterWithProfiles,
         {"[Run]refused command line, version code 8",
          "[Refused]command line: it has no blank, so no prefix follows the mode"}},
        {"EndsInABlank", 5, 1, "/r USB\\VID_AAAA&PID_BBBB ", XpAdapterWithProfiles,
         {"[Run]refused command line, version code 8",
          "[Refused]command line: it ends in a blank, so the prefix is empty"}},
        {"TooLong", 5, 1, longLine, XpAdapterWithProfiles,
         {"[Run]refused command line, version code 8",
          "[Refused]command line: it is longer than 259 characters"}},
        {"UnknownMode", 6, 2, "/B /newer USB\\VID_AAAA&PID_BBBB", XpAdapterWithProfiles,
         {"[Run]mode \"/B\", version code 16, /newer, prefix USB\\VID_AAAA&PID_BBBB",
          "[Refused]command line: the mode \"/B\" is neither /b nor /r"}},
    };
    // clang-format on
}

INSTANTIATE_TEST_SUITE_P(Cases, RunLines, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A trace viewer that has stopped answering ------------------------------------------------

enum class ViewerState { Answers, StopsNow, StoppedLongAgo };

struct ViewerCase {
    const char* name;
    DWORD major, minor;
    const char* mode;
    ViewerState viewer;
    DWORD end;     // virtual time of the run's end
    size_t lines;  // trace lines the viewer received
};

class HungViewer : public WholeRunTest, public ::testing::WithParamInterface<ViewerCase> {};

// Each line waits at most a second for a viewer whose thread has stopped; once the system calls
// the window hung (5 s of silence) the sends give up at once. The run's work is the same in every
// case: the profiles are moved, the commands started.
TEST_P(HungViewer, RunEndsWithinTheBoundAndDoesItsWholeJob) {
    const ViewerCase& c = GetParam();
    SetWindows(c.major, c.minor);
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    if (c.viewer != ViewerState::Answers) winsim::HangWindow(viewer, c.viewer == ViewerState::StoppedLongAgo);
    InstallAdapter();
    bool xp = c.major == 5;
    bool backup = std::string(c.mode) == "/b";
    if (xp && backup)
        for (int i = 0; i < 3; ++i) SetBinary(Ifc(), StaticName(i), Profile(i));
    if (xp && !backup)
        for (int i = 0; i < 3; ++i) SetBinary(kServiceKey, StaticName(i), Profile(i));

    RunTool(std::string(c.mode) + " " + kPrefix);

    EXPECT_EQ(EndTime(), c.end) << winsim::DumpTimeline();
    EXPECT_EQ(Lines(viewer).size(), c.lines);
    if (xp) {
        const std::string done = backup ? std::string(kServiceKey) : Ifc();
        EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, done).size(), 3u) << "every profile moved";
    }
    std::vector<std::string> expected{"devcon rescan"};
    if (!xp)
        expected.push_back("netsh wlan export profile folder=\"" + kBackupFolder +
                           "\\Exporting\" interface=\"Wireless Network Connection\"");
    if (xp && !backup) {
        expected.push_back("devcon disable *PID_BBBB*");
        expected.push_back("devcon enable *PID_BBBB*");
    }
    EXPECT_EQ(Commands(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HungViewer,
    ::testing::Values(
        // A viewer that answers gets every line (the run line, then two per command), and nothing waits.
        ViewerCase{"XpBackupViewerAnswers", 5, 1, "/b", ViewerState::Answers, 0, 3},
        ViewerCase{"XpRestoreViewerAnswers", 5, 1, "/r", ViewerState::Answers, 19000, 7},
        // Three lines, a second each.
        ViewerCase{"XpBackupViewerStops", 5, 1, "/b", ViewerState::StopsNow, 3000, 0},
        ViewerCase{"Win7BackupViewerStops", 6, 1, "/b", ViewerState::StopsNow, 5000, 0},
        // The run line and the rescan's two lines cost 3 s; by the device commands the window is
        // known hung.
        ViewerCase{"XpRestoreViewerStops", 5, 1, "/r", ViewerState::StopsNow, 22000, 0},
        ViewerCase{"XpBackupViewerStoppedLongAgo", 5, 1, "/b", ViewerState::StoppedLongAgo, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
