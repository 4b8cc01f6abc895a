// The command line is the tool's whole input and whoever starts it chooses every byte. Whatever it
// holds, the run request must come out of the split with every text terminated inside its own
// buffer, and the lines the split refuses (more than 259 characters, or not empty and without a
// blank) must leave an empty mode and nothing else written. The "/newer" option must be on
// exactly when one of the blank-separated words between the first and the last is "/newer" in
// some case, and never for a refused line.
//
// Input: the process's whole command line, as GetCommandLineA would give it. It is split twice:
// as the tool does it, after CommandLineText has taken the program name off, and as it stands,
// which reaches the texts CommandLineText never yields (leading blanks and control characters).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "road/device_command.h"
#include "run/cmdline.h"

namespace {

// What the split has not written still holds this.
const unsigned char kUnwritten = 0xA5;

// Each field in a block of its own on the heap, so that AddressSanitizer sees a write or read
// one byte past any of them (in the host dialog they lie back to back, where it would not).
template <typename Text>
Text& NewField() {
    auto* field = static_cast<Text*>(std::malloc(sizeof(Text)));
    std::memset(field->text, kUnwritten, sizeof field->text);
    return *field;
}

template <size_t N>
bool Untouched(const char (&field)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (static_cast<unsigned char>(field[i]) != kUnwritten) return false;
    return true;
}

// The oracle for the option, written the other way round from the split: cut the whole text at
// every blank and look at the pieces between the first and the last.
bool NewerExpected(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        size_t blank = text.find(' ', start);
        words.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        std::string w = words[i];
        for (char& c : w)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (w == "/newer") return true;
    }
    return false;
}

template <size_t N>
bool Terminated(const char (&field)[N]) {
    return std::memchr(field, '\0', N) != nullptr;
}

void CheckSplit(const std::string& text) {
    ModeText& modeText = NewField<ModeText>();
    HardwarePrefix& prefixText = NewField<HardwarePrefix>();
    DeviceSubId& subIdText = NewField<DeviceSubId>();
    char(&mode)[3] = modeText.text;
    char(&adapter)[260] = prefixText.text;
    char(&subId)[9] = subIdText.text;

    // A copy of exactly the text's size, so a read past its terminator is seen too.
    char* input = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(input, text.c_str(), text.size() + 1);
    // Both answers must be possible afterwards: the split has to write the flag either way.
    bool newer = (text.size() & 1) != 0;
    // The sub-ID is made from the prefix of a line the split took, as the restore makes it.
    if (SplitCommandLine(input, modeText, prefixText, newer) == LineVerdict::Taken)
        MakeDeviceSubId(prefixText, subIdText);

    size_t n = text.size();
    // Too long, no blank, or nothing after the last blank: no prefix to act on.
    bool refused = n > 259 || (n > 0 && (text.find(' ') == std::string::npos || text.back() == ' '));
    if (n == 0 || refused) {
        // No mode, so no run; and nothing that a later step could read as a prefix.
        FUZZ_CHECK(mode[0] == 0 && mode[1] == 0 && mode[2] == 0);
        FUZZ_CHECK(Untouched(adapter) && Untouched(subId));
        FUZZ_CHECK(!ModeIs(modeText, "/b") && !ModeIs(modeText, "/r"));
        FUZZ_CHECK(!newer);
    } else {
        FUZZ_CHECK(mode[0] == text[0] && mode[1] == (n > 1 ? text[1] : '\0') && mode[2] == '\0');
        FUZZ_CHECK(ModeIs(modeText, "/b") == (n >= 2 && text[0] == '/' && text[1] == 'b'));
        FUZZ_CHECK(ModeIs(modeText, "/r") == (n >= 2 && text[0] == '/' && text[1] == 'r'));

        // The prefix is everything after the last blank, whole.
        std::string prefix = text.substr(text.rfind(' ') + 1);
        FUZZ_CHECK(Terminated(adapter) && Terminated(subId));
        FUZZ_CHECK(prefix == adapter);
        // The sub-ID is the prefix's characters at offsets 13 to 20, however long the prefix is.
        std::string expectedSubId = prefix.size() > 13 ? prefix.substr(13, 8) : std::string();
        FUZZ_CHECK(expectedSubId == subId);
        FUZZ_CHECK(newer == NewerExpected(text));
    }

    std::free(input);
    std::free(&modeText);
    std::free(&prefixText);
    std::free(&subIdText);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;  // four times the longest accepted line is plenty
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\0'));

    char* full = static_cast<char*>(std::malloc(line.size() + 1));
    std::memcpy(full, line.c_str(), line.size() + 1);
    const char* text = CommandLineText(full);
    // The text is a tail of the command line, without the characters 1 to 32 in front.
    FUZZ_CHECK(text >= full && text <= full + line.size());
    FUZZ_CHECK(static_cast<unsigned char>(text[0]) == 0 || static_cast<unsigned char>(text[0]) > ' ');
    CheckSplit(text);
    std::free(full);

    CheckSplit(line);
    return 0;
}
