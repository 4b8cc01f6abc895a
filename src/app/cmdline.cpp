// The command line is the tool's whole input: "/b" or "/r" and, after the last blank, the
// hardware-ID prefix that names the adapter.
#include "app/cmdline.h"

#include <cstring>

namespace {
const size_t kCopyBytes = 260;  // the command-line copy: at most 259 characters
const size_t kSubIdOffset = 13; // the sub-ID starts at this offset of the prefix
const size_t kSubIdChars = 8;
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

void SplitCommandLine(const char* text, char (&mode)[3], char (&adapter)[260], char (&savedDeviceId)[260],
                      char (&deviceSubId)[9]) {
    char copy[kCopyBytes];
    std::memset(copy, 0, sizeof copy);
    std::memset(mode, 0, sizeof mode);

    // A text that does not fit the copy is refused whole rather than cut: a cut one would name a
    // different adapter. The empty mode text then ends the run.
    size_t n = 0;
    while (n < kCopyBytes && text[n]) ++n;
    if (n >= kCopyBytes) return;
    std::memcpy(copy, text, n);
    if (n == 0) return;

    // The prefix is what follows the last blank; without a blank there is none, and a run
    // without a prefix would match every adapter, so such a text is refused as well.
    size_t s = n;
    while (s > 0 && copy[s - 1] != ' ') --s;
    if (s == 0) return;
    s -= 1;  // index of the last blank
    // A text that ends in a blank gives an empty prefix, and the empty prefix matches the first
    // adapter listed: the run would save or restore another adapter's profiles. Refused alike.
    if (s + 1 == n) return;

    mode[0] = copy[0];
    mode[1] = copy[1];
    mode[2] = 0;

    size_t prefixBytes = n - s;  // the characters after the blank and the terminator
    std::memset(adapter, 0, sizeof adapter);
    std::memset(savedDeviceId, 0, sizeof savedDeviceId);
    std::memcpy(adapter, copy + s + 1, prefixBytes);
    std::memcpy(savedDeviceId, copy + s + 1, prefixBytes);

    // The sub-ID is the prefix's characters at offsets 13 to 20, always followed by a
    // terminator: a longer prefix (a further &SUBSYS_ part) must not leave it unterminated,
    // and a prefix near the end of the copy must not take bytes from beyond it.
    std::memset(deviceSubId, 0, sizeof deviceSubId);
    for (size_t i = 0; i < kSubIdChars; ++i) {
        size_t at = s + 1 + kSubIdOffset + i;
        if (at >= kCopyBytes || copy[at] == 0) break;
        deviceSubId[i] = copy[at];
    }
}

bool ModeIs(const char* mode, const char* wanted) { return std::memcmp(mode, wanted, 3) == 0; }
