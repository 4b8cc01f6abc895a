// The command line is the tool's whole input: "/b" or "/r" and, after the last blank, the
// hardware-ID prefix that names the adapter.
#include "run/cmdline.h"

#include <cstring>

#include "platform/ascii_case.h"

namespace {
const size_t COPY_BYTES = TEXT_BYTES;  // the command-line copy: at most 259 characters

const char NEWER_WORD[] = "/newer";
const size_t NEWER_CHARS = sizeof NEWER_WORD - 1;
const char STATUS_WORD[] = "/status";
const char LOG_WORD[] = "/log";

// Whether the word text[0, length) is `option`: the tool's one rule for comparing texts without
// regard to case, over a word of exactly the option's length.
bool IsWord(const char* text, size_t length, const char* option) {
    return length == std::strlen(option) && MatchesPrefix(text, option);
}

// Appends " <word>" to the list when the whole word fits; otherwise marks the list as cut.
void NoteUnknownWord(OptionWords& words, const char* word, size_t length) {
    size_t used = std::strlen(words.unknown);
    if (words.more || used + 1 + length >= sizeof words.unknown) {
        words.more = true;
        return;
    }
    words.unknown[used] = ' ';
    std::memcpy(words.unknown + used + 1, word, length);
    words.unknown[used + 1 + length] = '\0';
}

// Whether one of the words of copy[from, to) is "/newer". Only a blank separates words, as for
// the prefix: "/newer" with a tab after it is some other word.
bool HoldsNewerWord(const char* copy, size_t from, size_t to) {
    size_t i = from;
    while (i < to) {
        size_t end = i;
        while (end < to && copy[end] != ' ') ++end;
        // Installers write options in whatever case they like: the tool's one rule for comparing
        // texts without regard to case, over a word of exactly the option's length.
        if (end - i == NEWER_CHARS && MatchesPrefix(copy + i, NEWER_WORD)) return true;
        i = end + 1;
    }
    return false;
}
}  // namespace

const char* CommandLineText(const char* fullCommandLine) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(fullCommandLine);
    // The C runtime's rule for WinMain: a name that starts with a double quote ends at the next
    // one; any other name ends at the first character up to a blank.
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p > ' ') ++p;
    }
    while (*p && *p <= ' ') ++p;
    return reinterpret_cast<const char*>(p);
}

LineVerdict SplitCommandLine(const char* text, ModeText& mode, HardwarePrefix& prefix, bool& newer) {
    newer = false;
    char copy[COPY_BYTES];
    std::memset(copy, 0, sizeof copy);
    std::memset(mode.text, 0, sizeof mode.text);

    // A text that does not fit the copy is refused whole rather than cut: a cut one would name a
    // different adapter. The empty mode text then ends the run.
    size_t n = 0;
    while (n < COPY_BYTES && text[n]) ++n;
    if (n >= COPY_BYTES) return LineVerdict::TooLong;
    std::memcpy(copy, text, n);
    if (n == 0) return LineVerdict::Empty;

    // The prefix is what follows the last blank; without a blank there is none, and a run
    // without a prefix would match every adapter, so such a text is refused as well.
    size_t s = n;
    while (s > 0 && copy[s - 1] != ' ') --s;
    if (s == 0) return LineVerdict::NoBlank;
    s -= 1;  // index of the last blank
    // A text that ends in a blank gives an empty prefix, and the empty prefix matches the first
    // adapter listed: the run would save or restore another adapter's profiles. Refused alike.
    if (s + 1 == n) return LineVerdict::EmptyPrefix;

    mode.text[0] = copy[0];
    mode.text[1] = copy[1];
    mode.text[2] = 0;

    // The option sits among the ignored words between the mode's word and the prefix. A line
    // whose last word is "/newer" keeps it as its prefix, as any other last word.
    size_t firstBlank = 0;
    while (copy[firstBlank] != ' ') ++firstBlank;
    newer = HoldsNewerWord(copy, firstBlank + 1, s);

    size_t prefixBytes = n - s;  // the characters after the blank and the terminator
    std::memset(prefix.text, 0, sizeof prefix.text);
    std::memcpy(prefix.text, copy + s + 1, prefixBytes);

    return LineVerdict::Taken;
}

void ReadOptionWords(const char* text, OptionWords& words) {
    std::memset(&words, 0, sizeof words);
    // The text is the process's own command line, terminated: read in place, whatever its length.
    const char* firstBlank = std::strchr(text, ' ');
    if (firstBlank == nullptr) return;
    const char* lastBlank = std::strrchr(text, ' ');
    const char* p = firstBlank + 1;
    while (p < lastBlank) {
        const char* end = p;
        while (end < lastBlank && *end != ' ') ++end;
        size_t length = static_cast<size_t>(end - p);
        // Two blanks in a row make an empty word, which is no word at all.
        if (IsWord(p, length, STATUS_WORD))
            words.status = true;
        else if (IsWord(p, length, LOG_WORD))
            words.log = true;
        else if (length != 0 && !IsWord(p, length, NEWER_WORD))
            NoteUnknownWord(words, p, length);
        p = end + 1;
    }
}

void ReadRunRequest(const char* text, RunRequest& request) {
    request.verdict = SplitCommandLine(text, request.mode, request.prefix, request.newer);
    ReadOptionWords(text, request.options);
}

bool ModeIs(const ModeText& mode, const char* wanted) { return std::memcmp(mode.text, wanted, sizeof mode.text) == 0; }
