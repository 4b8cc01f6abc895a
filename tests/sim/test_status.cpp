// The exit status a run gives when its command line holds "/status", and the log "/log" leaves
// beside the tool. Every status code is staged here as a whole run on winsim.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "report/trace_tags.h"
#include "sim_fixture.h"
#include "support/saved_set.h"

using namespace simtest;

namespace {

const char kLogPath[] = "C:\\Program Files\\Corvane\\corvane.log";
const char kViewerClass[] = "TMainFrame";
const char kViewerTitle[] = "TRACE Window";

void XpAdapterWithProfiles() {
    SetWindows(5, 1);
    InstallAdapter();
    for (int i = 0; i < 3; ++i) SetBinary(Ifc(), StaticName(i), Profile(i));
}

void XpSavedProfilesAdapterBackAt3s() {
    SetWindows(5, 1);
    for (int i = 0; i < 3; ++i) SetBinary(kServiceKey, StaticName(i), Profile(i, 890));
    winsim::At(3000, [] { InstallAdapter(); });
}

void Win7Adapter() {
    SetWindows(6, 1);
    InstallAdapter();
    winsim::AddDirectory(kBackupFolder);
    ExportWrites({"Home"});
}

// As a backup of the tool left them: two files and the record that vouches for them (and for
// `extra`, when given).
void Win7SavedFiles(std::vector<std::string> files) {
    SetWindows(6, 1);
    InstallAdapter();
    for (const std::string& f : files) winsim::AddFile(std::string(kBackupFolder) + "\\" + f);
    testsupport::RecordSavedFiles(kBackupFolder, kPrefix, "Wireless Network Connection", files);
}

void Win7SavedFilesAdapterPresent() { Win7SavedFiles({"home.xml", "office.xml"}); }

struct StatusCase {
    const char* name;
    void (*stage)();
    const char* mode;  // the first word
    std::string rest;  // what follows the options: the prefix, or whatever the case needs
    int status;
    // The line that says why: the run traces a line that begins with it. Empty for a run that
    // did its work, which traces no line of a status tag at all.
    std::string why;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

std::string Prefixed() { return kPrefix; }

const StatusCase kCases[] = {
    {"XP backup moves every profile", XpAdapterWithProfiles, "/b", Prefixed(), 0, ""},
    {"XP restore puts every profile back", XpSavedProfilesAdapterBackAt3s, "/r", Prefixed(), 0, ""},
    {"Windows 7 backup whose export ends", Win7Adapter, "/b", Prefixed(), 0, ""},
    {"Windows 7 backup whose export holds no profile",
     [] {
         Win7Adapter();
         ExportWrites({});
     },
     "/b", Prefixed(), 2, TAG_NO_PROFILES},
    {"Windows 7 restore whose saved file changed since",
     [] {
         Win7SavedFilesAdapterPresent();
         winsim::AddFile(std::string(kBackupFolder) + "\\home.xml", "<WLANProfile/>");
     },
     "/r", Prefixed(), 4, TAG_INCOMPLETE},
    {"Windows 7 restore that starts every add", Win7SavedFilesAdapterPresent, "/r", Prefixed(), 0, ""},
    {"backup with no adapter", [] { SetWindows(5, 1); }, "/b", Prefixed(), 1, TAG_NO_ADAPTER},
    {"backup whose prefix matches no adapter", XpAdapterWithProfiles, "/b", "PCI\\VEN_EEEE", 1, TAG_NO_ADAPTER},
    {"XP backup of an adapter without profiles", [] { SetWindows(5, 1), InstallAdapter(); }, "/b", Prefixed(), 2,
     TAG_NO_PROFILES},
    {"XP restore with nothing saved", [] { SetWindows(5, 1), InstallAdapter(); }, "/r", Prefixed(), 2, TAG_NO_PROFILES},
    {"Windows 7 restore without a profile folder", [] { SetWindows(6, 1), InstallAdapter(); }, "/r", Prefixed(), 2,
     TAG_NO_PROFILES},
    {"Windows 10 backup without /newer", [] { SetWindows(6, 2), InstallAdapter(); }, "/b", Prefixed(), 3,
     TAG_UNSUPPORTED},
    {"Windows 10 restore without /newer", [] { SetWindows(6, 2), InstallAdapter(); }, "/r", Prefixed(), 3,
     TAG_UNSUPPORTED},
    {"XP backup whose move stops at the second profile",
     [] {
         XpAdapterWithProfiles();
         // The second write of the run itself, after the set-up's own.
         winsim::FailCall("RegSetValueExA", winsim::CallCount("RegSetValueExA") + 2, ERROR_ACCESS_DENIED);
     },
     "/b", Prefixed(), 4, TAG_WZC_BACKUP},
    {"XP restore whose enable cannot start",
     [] {
         XpSavedProfilesAdapterBackAt3s();
         winsim::FailCall("CreateProcessW", 3, ERROR_ACCESS_DENIED);
     },
     "/r", Prefixed(), 4, TAG_DEVICE},
    {"XP restore whose disable cannot start",
     [] {
         XpSavedProfilesAdapterBackAt3s();
         winsim::FailCall("CreateProcessW", 2, ERROR_ACCESS_DENIED);
     },
     "/r", Prefixed(), 4, TAG_DEVICE},
    {"Windows 7 backup whose export still runs at the bound",
     [] {
         Win7Adapter();
         winsim::SetProgramRunTime("netsh", INFINITE);
     },
     "/b", Prefixed(), 4, TAG_TIMEOUT},
    {"Windows 7 backup whose netsh cannot start",
     [] {
         Win7Adapter();
         winsim::FailProgram("netsh", ERROR_FILE_NOT_FOUND);
     },
     "/b", Prefixed(), 4, "result=0 "},
    {"Windows 7 restore whose listing is cut short",
     [] {
         Win7SavedFilesAdapterPresent();
         winsim::FailCall("FindNextFileW", 1, ERROR_NOT_ENOUGH_MEMORY);
     },
     "/r", Prefixed(), 4, TAG_INCOMPLETE},
    {"Windows 7 restore whose folder cannot be listed",
     [] {
         Win7SavedFilesAdapterPresent();
         winsim::FailCall("FindFirstFileW", 1, ERROR_ACCESS_DENIED);
     },
     "/r", Prefixed(), 4, TAG_INCOMPLETE},
    {"Windows 7 restore with an add refused",
     [] {
         Win7SavedFiles({"home.xml", "office.xml", "a\"b.xml"});
     },
     "/r", Prefixed(), 4, TAG_REFUSED},
    {"Windows 7 backup whose missing profile folder cannot be made",
     [] {
         SetWindows(6, 1);
         InstallAdapter();
         winsim::FailCall("CreateDirectoryW", 1, ERROR_ACCESS_DENIED);
     },
     "/b", Prefixed(), 4, TAG_NOT_SAVED},
    {"XP backup whose adapter lookup fails",
     [] {
         XpAdapterWithProfiles();
         winsim::FailCall("RegEnumKeyExA", 1, ERROR_ACCESS_DENIED);
     },
     "/b", Prefixed(), 4, TAG_LOOKUP_FAILED},
    {"backup whose hidden window cannot be made",
     [] {
         XpAdapterWithProfiles();
         winsim::FailCall("DialogBoxParamA", 1, ERROR_NOT_ENOUGH_MEMORY);
     },
     "/b", Prefixed(), 4, TAG_GAVE_UP},
    {"XP restore whose adapter never comes back", [] { SetWindows(5, 1); }, "/r", Prefixed(), 5, TAG_GAVE_UP},
    {"XP restore whose timers cannot be set",
     [] {
         SetWindows(5, 1);
         winsim::FailCall("SetTimer", 2, ERROR_NOT_ENOUGH_MEMORY);
     },
     "/r", Prefixed(), 5, TAG_GAVE_UP},
    {"Windows 10 restore without /newer whose adapter never comes back", [] { SetWindows(6, 2); }, "/r", Prefixed(), 3,
     TAG_GAVE_UP},
    {"Windows 7 restore whose device never opens", [] { SetWindows(6, 1), InstallAdapter(false); }, "/r", Prefixed(), 5,
     TAG_GAVE_UP},
    {"Windows 7 restore whose add fails",
     [] {
         Win7SavedFilesAdapterPresent();
         winsim::SetProgramExitCode("netsh", 1);
     },
     "/r", Prefixed(), 4, TAG_EXIT_CODE},
    // Its profiles may not be back when the run ends: a netsh that hangs has not added them.
    {"Windows 7 restore whose adds still run at the end",
     [] {
         Win7SavedFilesAdapterPresent();
         winsim::SetProgramRunTime("netsh", INFINITE);
     },
     "/r", Prefixed(), 4, TAG_TIMEOUT},
    {"backup while another run is still going",
     [] {
         XpAdapterWithProfiles();
         winsim::HoldMutex("Global\\Corvane.ProfileRun", INFINITE);
     },
     "/b", Prefixed(), 7, TAG_BUSY},
    {"backup after a run that was killed holding the lock",
     [] {
         XpAdapterWithProfiles();
         winsim::HoldMutex("Global\\Corvane.ProfileRun", 0, true);
     },
     "/b", Prefixed(), 0, ""},
    {"command line ending in a blank", XpAdapterWithProfiles, "/b", "", 6, TAG_REFUSED "command line"},
    {"unknown mode", XpAdapterWithProfiles, "/x", Prefixed(), 6, TAG_REFUSED "command line"},
    {"mode in capitals", XpAdapterWithProfiles, "/B", Prefixed(), 6, TAG_REFUSED "command line"},
    {"command line too long", XpAdapterWithProfiles, "/b", std::string(250, 'x') + " " + kPrefix, 6,
     TAG_REFUSED "command line"},
};

class StatusTable : public WholeRunTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTable, GivesTheDocumentedCodeOnlyWhenAskedFor) {
    const StatusCase& c = GetParam();
    c.stage();
    HWND viewer = winsim::AddWindow(kViewerClass, kViewerTitle);
    EXPECT_EQ(RunTool(std::string(c.mode) + " /status " + c.rest), c.status) << winsim::DumpTimeline();
    // The run says so too, as its last line.
    const auto& lines = winsim::CopyDataReceived(viewer);
    ASSERT_FALSE(lines.empty());
    std::string last(reinterpret_cast<const char*>(lines.back().payload.data()));
    EXPECT_EQ(last.rfind(TAG_STATUS + std::to_string(c.status) + ": ", 0), 0u) << last;
    // And the line that says why: the one status tag a run that did its work never traces.
    bool why = false;
    std::vector<std::string> tagged;
    for (const std::string& line : Lines(viewer)) {
        why = why || (!c.why.empty() && line.rfind(c.why, 0) == 0);
        for (const char* tag : STATUS_TAGS)
            if (line.rfind(tag, 0) == 0) tagged.push_back(line);
    }
    if (c.why.empty())
        EXPECT_TRUE(tagged.empty()) << tagged.front();
    else
        EXPECT_TRUE(why) << "no line begins with " << c.why;

    // The same run without the word: 0, as every caller had it before.
    TearDown();
    winsim::Reset();
    c.stage();
    EXPECT_EQ(RunTool(std::string(c.mode) + " " + c.rest), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryCode, StatusTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

// Every status tag has a run in the table that traces it.
TEST(StatusTags, EachHasARunInTheTable) {
    for (const char* tag : STATUS_TAGS) {
        bool found = false;
        for (const StatusCase& c : kCases) found = found || c.why.rfind(tag, 0) == 0;
        // A refused wait for the export, a netsh that says it failed and a restore's stopped move are
        // staged in the transfers' own tests; every other tag ends a whole run here.
        const std::string t = tag;
        // An order step that failed is staged in the order's own tests (test_profile_order.cpp).
        if (t != TAG_WAIT && t != TAG_EXIT_CODE && t != TAG_WZC_RESTORE && t != TAG_ORDER_FAILED) {
            EXPECT_TRUE(found) << tag;
        }
    }
}

// README.txt, shipped with the tool, is what an installer's author reads: its table must pair each
// tag with the codes the runs above give with it, and name every tag the tool sends.
TEST(StatusTags, ReadmeListsEveryTagWithItsCodes) {
    std::ifstream file(CORVANE_README_TXT);
    ASSERT_TRUE(file.good()) << CORVANE_README_TXT;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The table's rows: two blanks, the tag (with any words that complete it), blanks, the code.
    std::set<std::pair<std::string, int>> rows;
    const std::regex row(R"(\n  (\[[^\]\n]+\][a-z ]*?) {2,}([0-7])\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
        rows.insert({(*it)[1].str(), std::stoi((*it)[2].str())});
    for (const StatusCase& c : kCases) {
        if (c.why.empty() || c.why[0] != '[') continue;
        EXPECT_EQ(rows.count({c.why, c.status}), 1u) << c.name << ": " << c.why << " " << c.status;
    }
    for (const char* tag : STATUS_TAGS) {
        bool listed = false;
        for (const auto& r : rows) listed = listed || r.first.rfind(tag, 0) == 0;
        EXPECT_TRUE(listed) << tag << " has no row with its code";
    }
    for (const char* tag : OTHER_TAGS) EXPECT_NE(text.find(tag), std::string::npos) << tag;
}

// ---- The log ------------------------------------------------------------------------------------

std::vector<std::string> LogLines() {
    std::string bytes = winsim::FileBytes(kLogPath);
    std::vector<std::string> out;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(bytes.substr(start) + "<no line end>");
            break;
        }
        out.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

class RunLog : public WholeRunTest {
protected:
    HWND viewer = nullptr;
    void SetUp() override {
        WholeRunTest::SetUp();
        viewer = winsim::AddWindow(kViewerClass, kViewerTitle);
    }
};

TEST_F(RunLog, HoldsEveryViewerLineWithTheLocalTimeToTheMillisecond) {
    SYSTEMTIME start{2026, 12, 4, 31, 23, 59, 58, 999};
    winsim::SetLocalTimeAtStart(start);
    XpSavedProfilesAdapterBackAt3s();
    RunTool(std::string("/r /log ") + kPrefix);

    std::vector<std::string> log = LogLines();
    std::vector<std::string> sent = Lines(viewer);
    ASSERT_EQ(log.size(), sent.size()) << winsim::FileBytes(kLogPath);
    ASSERT_GE(sent.size(), 6u);
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].substr(24), sent[i]) << i;
    // The run line and the rescan at 0 ms, then the disable once the device opened (3 s find, 5 s
    // probe), across midnight and the year's end.
    EXPECT_EQ(log[0].substr(0, 30), "2026-12-31 23:59:58.999 [Run]r");
    EXPECT_EQ(log[1], "2026-12-31 23:59:58.999 [CreateProcess]cmdLine=devcon rescan");
    EXPECT_EQ(log[3], "2027-01-01 00:00:06.999 [CreateProcess]cmdLine=devcon disable *PID_BBBB*");
}

// Shared for appending too: a second run that waits for this one still gets its lines in.
TEST_F(RunLog, IsAppendedToAndSharedForReadingAndAppending) {
    winsim::AddFile(kLogPath);
    Win7Adapter();
    RunTool(std::string("/b /log ") + kPrefix);
    RunTool(std::string("/b /log /status ") + kPrefix);
    std::vector<std::string> log = LogLines();
    // The run line, two starts, the export not checked and the order not kept, then the same and
    // the status.
    ASSERT_EQ(log.size(), 15u) << winsim::FileBytes(kLogPath);
    EXPECT_EQ(log[0].substr(24), log[7].substr(24));
    EXPECT_EQ(log[14].substr(24), "[Status]0: done");
    for (const auto& e : RunEvents({"create-file"})) {
        if (e.detail.find("corvane.log") != std::string::npos) {
            EXPECT_NE(e.detail.find("access=0x00000004 share=0x3 sa=null disp=4"), std::string::npos) << e.detail;
        }
    }
}

TEST_F(RunLog, ShowsAnyNameInUtf8AndTheWordsItDidNotKnow) {
    SetWindows(6, 1);
    // "Drahtlos Łącze 東京 €": the viewer's code page spells only the euro sign; the log all of it.
    InstallAdapter(true, "Drahtlos \xC5\x81\xC4\x85\x63ze \xE6\x9D\xB1\xE4\xBA\xAC \xE2\x82\xAC");
    winsim::AddDirectory(kBackupFolder);
    RunTool(std::string("/b /quiet /LOG x64 ") + kPrefix);
    std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0].substr(24), "[Options]words not known, ignored: /quiet x64");
    EXPECT_EQ(log[1].substr(24, 5), "[Run]");
    EXPECT_NE(log[4].find("interface=\"Drahtlos \xC5\x81\xC4\x85\x63ze \xE6\x9D\xB1\xE4\xBA\xAC \xE2\x82\xAC\""),
              std::string::npos)
        << log[4];
    std::vector<std::string> sent = Lines(viewer);
    ASSERT_GE(sent.size(), 4u);
    EXPECT_NE(sent[3].find("interface=\"Drahtlos ??cze ?? \x80\""), std::string::npos) << sent[3];
    // The viewer never sees the log's own line.
    for (const std::string& line : Lines(viewer)) EXPECT_EQ(line.find("[Options]"), std::string::npos);
}

// A log that cannot be opened or written changes nothing the run does; the viewer hears of it once,
// never between a start line and its result.
struct LogFault {
    const char* name;
    void (*fault)();
};

const LogFault kLogFaults[] = {
    {"held open for writing, and for reading only by others, by another program",
     [] { winsim::HoldOpen(kLogPath, GENERIC_WRITE, FILE_SHARE_READ); }},
    {"folder not writable", [] { winsim::FailCall("CreateFileW", 1, ERROR_ACCESS_DENIED); }},
    {"disk full at the first line", [] { winsim::FailCall("WriteFile", 1, ERROR_DISK_FULL); }},
    {"disk full at the third line", [] { winsim::FailCall("WriteFile", 3, ERROR_DISK_FULL); }},
    {"text that cannot be converted", [] { winsim::FailCall("MultiByteToWideChar", 2, ERROR_INVALID_PARAMETER); }},
};

void PrintTo(const LogFault& f, std::ostream* os) { *os << f.name; }

class LogFaults : public WholeRunTest, public ::testing::WithParamInterface<LogFault> {};

TEST_P(LogFaults, ChangeNothingButOneViewerLine) {
    // The run without /log, as the reference.
    XpSavedProfilesAdapterBackAt3s();
    HWND viewer = winsim::AddWindow(kViewerClass, kViewerTitle);
    EXPECT_EQ(RunTool(std::string("/r /status ") + kPrefix), 0);
    std::vector<std::string> commands = Commands();
    std::vector<std::string> lines = Lines(viewer);
    std::vector<std::string> events;
    for (const auto& e : RunEvents({"process", "reg-set", "reg-delete", "sleep", "dialog-end"}))
        events.push_back(std::to_string(e.t) + " " + e.kind + " " + e.detail);

    TearDown();
    winsim::Reset();
    XpSavedProfilesAdapterBackAt3s();
    viewer = winsim::AddWindow(kViewerClass, kViewerTitle);
    GetParam().fault();
    EXPECT_EQ(RunTool(std::string("/r /log /status ") + kPrefix), 0);
    EXPECT_TRUE(winsim::FaultFired() || GetParam().name[0] == 'h');
    EXPECT_EQ(Commands(), commands);
    std::vector<std::string> after;
    for (const auto& e : RunEvents({"process", "reg-set", "reg-delete", "sleep", "dialog-end"}))
        after.push_back(std::to_string(e.t) + " " + e.kind + " " + e.detail);
    EXPECT_EQ(after, events);

    std::vector<std::string> got = Lines(viewer);
    std::vector<std::string> notices, rest;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].rfind("[Log]corvane.log beside the tool could not be ", 0) == 0) {
            notices.push_back(got[i]);
            if (i > 0) {
                EXPECT_NE(got[i - 1].rfind("[CreateProcess]", 0), 0u) << "between a start and its result";
            }
        } else {
            rest.push_back(got[i]);
        }
    }
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(rest, lines);
}

INSTANTIATE_TEST_SUITE_P(Faults, LogFaults, ::testing::ValuesIn(kLogFaults), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

}  // namespace
