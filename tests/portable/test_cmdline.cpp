// The command line is the tool's whole input; these cases pin how it becomes the run request.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "road/device_command.h"
#include "run/cmdline.h"

namespace {

struct Split {
    ModeText m;
    HardwarePrefix p;
    DeviceSubId d;
    char (&mode)[sizeof m.text] = m.text;
    char (&adapter)[sizeof p.text] = p.text;
    char (&subId)[sizeof d.text] = d.text;
    bool newer;
    Split() {
        // Poison, so that "not written" is visible.
        std::memset(mode, 'M', sizeof mode);
        std::memset(adapter, 'A', sizeof adapter);
        std::memset(subId, 'D', sizeof subId);
        newer = true;  // the split must say false itself
    }
    // The sub-ID is made from the prefix of a line the split took, as the restore makes it.
    void Run(const std::string& text) {
        if (SplitCommandLine(text.c_str(), m, p, newer) == LineVerdict::Taken) MakeDeviceSubId(p, d);
    }
    bool AdapterUntouched() const {
        for (char c : adapter)
            if (c != 'A') return false;
        for (char c : subId)
            if (c != 'D') return false;
        return true;
    }
};

struct SplitCase {
    const char* text;
    const char* mode;
    const char* prefix;
    const char* subId;
};

class SplitExamples : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitExamples, FillsTheRunRequest) {
    const SplitCase& c = GetParam();
    Split s;
    s.Run(c.text);
    EXPECT_STREQ(s.mode, c.mode);
    EXPECT_STREQ(s.adapter, c.prefix);
    EXPECT_STREQ(s.subId, c.subId);
    // The sub-ID is always terminated within its nine bytes.
    EXPECT_NE(std::memchr(s.subId, 0, sizeof s.subId), nullptr);
    EXPECT_FALSE(s.newer);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, SplitExamples,
    ::testing::Values(SplitCase{"/b USB\\VID_AAAA&PID_BBBB", "/b", "USB\\VID_AAAA&PID_BBBB", "PID_BBBB"},
                      SplitCase{"/r PCI\\VEN_CCCC&DEV_DDDD", "/r", "PCI\\VEN_CCCC&DEV_DDDD", "DEV_DDDD"},
                      SplitCase{"/r USB\\VID_AAAA", "/r", "USB\\VID_AAAA", ""},
                      SplitCase{"/backup USB\\VID_AAAA&PID_BBBB", "/b", "USB\\VID_AAAA&PID_BBBB", "PID_BBBB"},
                      SplitCase{"/r extra USB\\VID_AAAA&PID_BBBB", "/r", "USB\\VID_AAAA&PID_BBBB", "PID_BBBB"},
                      // A tab is not a blank: it stays inside the prefix.
                      SplitCase{"/b x\tUSB\\VID_AAAA&PID_BBBB", "/b", "x\tUSB\\VID_AAAA&PID_BBBB", "A&PID_BB"},
                      // 14 to 21 characters give the characters from offset 13 on.
                      SplitCase{"/b USB\\VID_AAAA&P", "/b", "USB\\VID_AAAA&P", "P"},
                      SplitCase{"/b USB\\VID_AAAA&", "/b", "USB\\VID_AAAA&", ""},
                      // Longer than 21: offsets 13 to 20 and a terminator.
                      SplitCase{"/b USB\\VID_AAAA&PID_BBBB&REV_0001", "/b", "USB\\VID_AAAA&PID_BBBB&REV_0001",
                                "PID_BBBB"},
                      SplitCase{"/r  USB\\VID_AAAA&PID_BBBB", "/r", "USB\\VID_AAAA&PID_BBBB", "PID_BBBB"},
                      SplitCase{"/x a", "/x", "a", ""}));

// The "/newer" option: any word between the mode's word and the prefix, in any case. The mode
// and the prefix come out as they would without it.
struct NewerCase {
    const char* text;
    bool newer;
    const char* mode;
    const char* prefix;
};
void PrintTo(const NewerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NewerOption : public ::testing::TestWithParam<NewerCase> {};

TEST_P(NewerOption, IsSeenOnlyAsAWordBetweenTheModeAndThePrefix) {
    const NewerCase& c = GetParam();
    Split s;
    s.Run(c.text);
    EXPECT_EQ(s.newer, c.newer);
    EXPECT_STREQ(s.mode, c.mode);
    EXPECT_STREQ(s.adapter, c.prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Words, NewerOption,
    ::testing::Values(NewerCase{"/b /newer USB\\VID_AAAA&PID_BBBB", true, "/b", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/r /NEWER USB\\VID_AAAA&PID_BBBB", true, "/r", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/r /NeWeR PCI\\VEN_CCCC&DEV_DDDD", true, "/r", "PCI\\VEN_CCCC&DEV_DDDD"},
                      NewerCase{"/backup /newer USB\\VID_AAAA&PID_BBBB", true, "/b", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/b /newer /NEWER USB\\VID_AAAA&PID_BBBB", true, "/b", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/b silent /newer x64 USB\\VID_AAAA&PID_BBBB", true, "/b", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/r  /newer  USB\\VID_AAAA&PID_BBBB", true, "/r", "USB\\VID_AAAA&PID_BBBB"},
                      // Ending in a blank leaves the prefix empty, as without the option; the option still counts.
                      // The last word is always the prefix, even when it reads "/newer".
                      NewerCase{"/b /newer", false, "/b", "/newer"},
                      NewerCase{"/r USB\\VID_AAAA&PID_BBBB /NEWER", false, "/r", "/NEWER"},
                      // The first word is the mode's, whatever follows its two characters.
                      NewerCase{"/newer USB\\VID_AAAA&PID_BBBB", false, "/n", "USB\\VID_AAAA&PID_BBBB"},
                      // Only the whole word, and only a blank separates words.
                      NewerCase{"/b /newerx USB\\VID_AAAA&PID_BBBB", false, "/b", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/b /newe USB\\VID_AAAA&PID_BBBB", false, "/b", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/b newer USB\\VID_AAAA&PID_BBBB", false, "/b", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/b -newer USB\\VID_AAAA&PID_BBBB", false, "/b", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/b x/newer USB\\VID_AAAA&PID_BBBB", false, "/b", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/b\t/newer USB\\VID_AAAA&PID_BBBB", false, "/b", "USB\\VID_AAAA&PID_BBBB"},
                      NewerCase{"/b /newer\tUSB\\VID_AAAA&PID_BBBB", false, "/b", "/newer\tUSB\\VID_AAAA&PID_BBBB"}));

// "/status" and "/log": words between the mode's word and the prefix, in any case and order with
// "/newer"; every other such word is listed as unknown. The split itself is unchanged by them.
struct OptionCase {
    const char* text;
    bool status;
    bool log;
    const char* unknown;
    const char* prefix;  // what the split makes of the same text ("" when refused)
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class OptionWordsTable : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionWordsTable, ReadsTheWordsBetweenTheModeAndThePrefix) {
    const OptionCase& c = GetParam();
    OptionWords w;
    std::memset(&w, 'P', sizeof w);  // poison: every field must be written
    ReadOptionWords(c.text, w);
    EXPECT_EQ(w.status, c.status);
    EXPECT_EQ(w.log, c.log);
    EXPECT_STREQ(w.unknown, c.unknown);
    EXPECT_FALSE(w.more);
    Split s;
    s.Run(c.text);
    EXPECT_STREQ(s.adapter[0] == 'A' ? "" : s.adapter, c.prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Words, OptionWordsTable,
    ::testing::Values(
        OptionCase{"/b USB\\VID_AAAA&PID_BBBB", false, false, "", "USB\\VID_AAAA&PID_BBBB"},
        OptionCase{"/b /status /log USB\\VID_AAAA&PID_BBBB", true, true, "", "USB\\VID_AAAA&PID_BBBB"},
        OptionCase{"/r /LOG /newer /Status USB\\VID_AAAA&PID_BBBB", true, true, "", "USB\\VID_AAAA&PID_BBBB"},
        OptionCase{"/r  /status   /log  USB\\VID_AAAA&PID_BBBB", true, true, "", "USB\\VID_AAAA&PID_BBBB"},
        // Unknown words are listed as they stood, in their order; they change nothing else.
        OptionCase{"/b /quiet /status x64 /loggy USB\\VID_AAAA&PID_BBBB", true, false, " /quiet x64 /loggy",
                   "USB\\VID_AAAA&PID_BBBB"},
        // The last word is the prefix and the first the mode's, whatever they read.
        OptionCase{"/b USB\\VID_AAAA&PID_BBBB /status", false, false, " USB\\VID_AAAA&PID_BBBB", "/status"},
        OptionCase{"/status /log USB\\VID_AAAA&PID_BBBB", false, true, "", "USB\\VID_AAAA&PID_BBBB"},
        OptionCase{"/b /status\tUSB\\VID_AAAA&PID_BBBB", false, false, "", "/status\tUSB\\VID_AAAA&PID_BBBB"},
        // Refused lines still carry their options, so a caller that asked learns of the refusal.
        OptionCase{"/b /status /log ", true, true, "", ""}, OptionCase{"/b", false, false, "", ""}));

TEST(OptionWordsLimits, ATextTooLongForTheSplitStillHasItsOptionsAndListsWholeWordsOnly) {
    std::string text = "/b /status /log";
    for (int i = 0; i < 30; ++i) text += " /unknown" + std::to_string(i);
    text += " USB\\VID_AAAA&PID_BBBB";
    ASSERT_GT(text.size(), 259u);
    OptionWords w;
    ReadOptionWords(text.c_str(), w);
    EXPECT_TRUE(w.status);
    EXPECT_TRUE(w.log);
    EXPECT_TRUE(w.more);
    std::string listed = w.unknown;
    ASSERT_LT(listed.size(), sizeof w.unknown);
    // Whole words only: the list ends with a complete word of the line.
    std::string last = listed.substr(listed.rfind(' ') + 1);
    EXPECT_NE(text.find(" " + last + " "), std::string::npos) << listed;
    EXPECT_EQ(listed.compare(0, 10, " /unknown0"), 0);
    Split s;
    s.Run(text);
    EXPECT_STREQ(s.mode, "") << "the split refuses it";
}

TEST(SplitRefusals, EmptyTextLeavesAnEmptyModeAndWritesNothingElse) {
    Split s;
    s.Run("");
    EXPECT_STREQ(s.mode, "");
    EXPECT_TRUE(s.AdapterUntouched());
}

// No blank, or nothing after the last one: an empty prefix would match the first adapter listed,
// another adapter than the one meant.
TEST(SplitRefusals, TextWithoutAPrefixIsRefused) {
    for (const char* text : {"/b", "/r", "/bUSB\\VID_AAAA&PID_BBBB", "x", "/b ", "/r ", "/b    ", "/r \t ",
                             "/b USB\\VID_AAAA&PID_BBBB ", "/r extra  ", "/newer", "/b /newer "}) {
        Split s;
        s.Run(text);
        EXPECT_STREQ(s.mode, "") << text;
        EXPECT_TRUE(s.AdapterUntouched()) << text;
        EXPECT_FALSE(s.newer) << text;
    }
}

TEST(SplitRefusals, TextOf259CharactersIsTakenAnd260IsRefused) {
    std::string fits = "/b " + std::string(256, 'X');
    ASSERT_EQ(fits.size(), 259u);
    Split s;
    s.Run(fits);
    EXPECT_STREQ(s.mode, "/b");
    EXPECT_EQ(std::string(s.adapter), std::string(256, 'X'));
    EXPECT_STREQ(s.subId, "XXXXXXXX");

    Split t;
    t.Run(fits + "X");
    EXPECT_STREQ(t.mode, "");
    EXPECT_TRUE(t.AdapterUntouched());

    // The option does not rescue a line too long to take: the whole line is refused.
    std::string withOption = "/b /newer " + std::string(250, 'X');
    ASSERT_EQ(withOption.size(), 260u);
    Split u;
    u.Run(withOption);
    EXPECT_STREQ(u.mode, "");
    EXPECT_FALSE(u.newer);
    EXPECT_TRUE(u.AdapterUntouched());
}

TEST(SplitBounds, PrefixEndingAtTheLastByteOfTheCopyTakesNothingBeyondIt) {
    // The last blank at index 250: offsets 13 onward of the prefix would lie past the copy.
    std::string text = "/r " + std::string(247, 'y') + " ABCDEFGH";
    ASSERT_EQ(text.size(), 259u);
    Split s;
    s.Run(text);
    EXPECT_STREQ(s.adapter, "ABCDEFGH");
    EXPECT_STREQ(s.subId, "");
}

struct ModeCase {
    const char* text;
    bool backup;
    bool restore;
};

TEST(ModeTest, OnlyTheExactFirstTwoCharactersCount) {
    const ModeCase cases[] = {{"/b a", true, false},      {"/r a", false, true},  {"/B a", false, false},
                              {"/R a", false, false},     {"-b a", false, false}, {"b a", false, false},
                              {"/backup a", true, false}, {"/bx a", true, false}, {"/ a", false, false}};
    for (const ModeCase& c : cases) {
        Split s;
        s.Run(c.text);
        EXPECT_EQ(ModeIs(s.m, "/b"), c.backup) << c.text;
        EXPECT_EQ(ModeIs(s.m, "/r"), c.restore) << c.text;
    }
}

struct TextCase {
    const char* full;
    const char* text;
};

TEST(CommandLineText, DropsTheProgramNameAndTheBlanksAfterIt) {
    const TextCase cases[] = {
        {"corvane.exe /b USB\\VID_AAAA&PID_BBBB", "/b USB\\VID_AAAA&PID_BBBB"},
        {"\"D:\\Setup Files\\tool.exe\" /r USB\\X", "/r USB\\X"},
        {"\"D:\\Setup Files\\tool.exe\"/r USB\\X", "/r USB\\X"},
        {"tool.exe \t\x01  /b a  ", "/b a  "},
        {"tool.exe", ""},
        {"\"C:\\a b\\tool.exe\"", ""},
        {"", ""},
    };
    for (const TextCase& c : cases) EXPECT_STREQ(CommandLineText(c.full), c.text) << c.full;
}

}  // namespace
