// Names the ANSI code page cannot spell, on winsim: a tool unpacked under a Polish user's
// profile, profiles named after networks with emoji and CJK letters, a connection named in the
// user's language. Every command carries the names exactly; the trace shows them in the ANSI
// code page (Windows-1252 here), where a letter it cannot spell arrives as '?'.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "support/saved_set.h"

using namespace simtest;

namespace {

// Each name beside its readable spelling, which the formatter would part by splitting the literals.
// clang-format off
// UTF-8, as winsim spells every name.
const std::string kToolDir = "C:\\Users\\\xC5\x81ukasz\\\xC5\x81\xC3\xB3" "d\xC5\xBA Treiber";  // Łukasz, Łódź
const std::string kConnectionName = "Drahtlos \xC5\x81\xC4\x85" "cze";                              // Łącze
const std::string kCafe = "Caf\xC3\xA9 \xE2\x98\x95.xml";                                         // Café ☕
const std::string kTokyo = "\xE6\x9D\xB1\xE4\xBA\xAC\xC5\x81\xC3\xB3" "d\xC5\xBA.xml";           // 東京Łódź
// The same names as the trace viewer receives them: é and ó are in Windows-1252, the rest is not.
const std::string kToolDirAnsi = "C:\\Users\\?ukasz\\?\xF3" "d? Treiber";
const std::string kConnectionAnsi = "Drahtlos ??cze";
// clang-format on

class AnyName : public WholeRunTest {
protected:
    void SetUp() override {
        WholeRunTest::SetUp();
        winsim::SetModuleFileName(kToolDir + "\\corvane.exe");
        winsim::AddFile(kToolDir + "\\devcon.exe");
        DeleteFileA("C:\\Program Files\\Corvane\\devcon.exe");
        viewer_ = winsim::AddWindow("TMainFrame", "TRACE Window");
    }
    HWND viewer_ = nullptr;
};

TEST_F(AnyName, BackupIntoAFolderTheCodePageCannotSpellForAConnectionItCannotSpell) {
    SetWindows(6, 1);
    InstallAdapter(true, kConnectionName.c_str());

    RunTool(std::string("/b ") + kPrefix);

    const std::string folder = kToolDir + "\\ProfileBackup";
    ASSERT_EQ(Commands(), (std::vector<std::string>{
                              "devcon rescan",
                              "netsh wlan export profile folder=\"" + folder + "\\Exporting\" interface=\"" +
                                  kConnectionName + "\"",
                          }));
    EXPECT_EQ(winsim::Processes()[0].image, kToolDir + "\\devcon.exe") << "devcon from the tool's own folder";
    EXPECT_TRUE(winsim::FileExists(folder)) << "the missing folder was made where netsh writes";
    EXPECT_EQ(Lines(viewer_), (std::vector<std::string>{
                                  "[Run]backup, version code 14, prefix USB\\VID_AAAA&PID_BBBB",
                                  "[CreateProcess]cmdLine=devcon rescan",
                                  "result=1 ret=0",
                                  "[Created]the profile folder " + kToolDirAnsi + "\\ProfileBackup, which was missing",
                                  "[CreateProcess]cmdLine=netsh wlan export profile folder=\"" + kToolDirAnsi +
                                      "\\ProfileBackup\\Exporting\" interface=\"" + kConnectionAnsi + "\"",
                                  "result=1 ret=0",
                                  NotCheckedLine(kConnectionAnsi),
                                  NothingExportedLine(kConnectionAnsi),
                              }));
}

TEST_F(AnyName, RestoreAddsEveryFileByTheNameThatOpensIt) {
    SetWindows(6, 1);
    InstallAdapter(true, kConnectionName.c_str());
    const std::string folder = kToolDir + "\\ProfileBackup";
    winsim::AddFile(folder + "\\" + kCafe);
    winsim::AddFile(folder + "\\" + kTokyo);
    testsupport::RecordSavedFiles(folder, kPrefix, kConnectionName, {kCafe, kTokyo});

    RunTool(std::string("/r ") + kPrefix);

    std::vector<std::string> adds;
    for (const std::string& c : Commands())
        if (c.rfind("netsh ", 0) == 0) adds.push_back(c);
    const std::string tail = "\" interface=\"" + kConnectionName + "\"";
    EXPECT_EQ(adds, (std::vector<std::string>{
                        "netsh wlan add profile filename=\"" + folder + "\\" + kTokyo + tail,
                        "netsh wlan add profile filename=\"" + folder + "\\" + kCafe + tail,
                    }));
    for (const std::string& c : adds) {
        const std::string head = "netsh wlan add profile filename=\"";
        EXPECT_TRUE(winsim::FileExists(c.substr(head.size(), c.find('"', head.size()) - head.size()))) << c;
    }
}

TEST_F(AnyName, XpRestoreStartsDevconFromTheToolsOwnFolder) {
    SetWindows(5, 1);
    InstallAdapter();
    SetBinary(kServiceKey, StaticName(0), Profile(0));

    RunTool(std::string("/r ") + kPrefix);

    ASSERT_EQ(Commands(),
              (std::vector<std::string>{"devcon rescan", "devcon disable *PID_BBBB*", "devcon enable *PID_BBBB*"}));
    for (const winsim::ProcessStart& p : winsim::Processes()) EXPECT_EQ(p.image, kToolDir + "\\devcon.exe");
    EXPECT_TRUE(winsim::ValueExists(HKEY_LOCAL_MACHINE, Ifc(), StaticName(0)));
}

// The limits count characters: a folder path of 259 characters fits however many bytes its
// letters take, and one of 260 is refused.
TEST_F(AnyName, LimitsCountCharactersNotBytes) {
    const std::string letter = "\xC5\x81";  // Ł: two bytes of UTF-8, one character
    for (size_t chars : {259u, 260u}) {
        SCOPED_TRACE(chars);
        winsim::Reset();
        SetWindows(6, 1);
        InstallAdapter();
        HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
        // "D:\" and the letters and "\ProfileBackup\Exporting\*.xml" make the export's search pattern.
        std::string dir = "D:\\";
        for (size_t i = 0; i < chars - 3 - 30; ++i) dir += letter;
        winsim::AddDirectory(dir);
        winsim::SetModuleFileName(dir + "\\t.exe");
        RunTool(std::string("/b ") + kPrefix);
        bool exported = Commands().size() == 2;
        EXPECT_EQ(exported, chars == 259u);
        bool refused = false;
        for (const std::string& line : Lines(viewer))
            refused = refused || line ==
                                     "[Refused]netsh wlan export profile: the export folder's search pattern "
                                     "would be 260 characters, more than 259";
        EXPECT_EQ(refused, chars == 260u);
    }
}

// Windows 10 with UTF-8 as its ANSI code page takes no conversion flags: the line still arrives,
// every name in its UTF-8 bytes.
TEST_F(AnyName, TraceUnderAUtf8CodePageCarriesTheNamesWhole) {
    winsim::SetAnsiCodePage(CP_UTF8);
    SetWindows(6, 1);
    InstallAdapter(true, kConnectionName.c_str());
    winsim::AddDirectory(kToolDir + "\\ProfileBackup");
    RunTool(std::string("/b ") + kPrefix);
    std::vector<std::string> lines = Lines(viewer_);
    const std::string start = "[CreateProcess]cmdLine=netsh wlan export profile folder=\"" + kToolDir +
                              "\\ProfileBackup\\Exporting\" interface=\"" + kConnectionName + "\"";
    EXPECT_NE(std::find(lines.begin(), lines.end(), start), lines.end());
}

}  // namespace
