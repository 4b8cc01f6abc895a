// Reading an exported profile file: hashed whole, its first 4 KiB searched for the profile's name.
#include "transfer/profile_file.h"

#include <cstring>

#include "platform/ascii_case.h"
#include "platform/handles.h"
#include "platform/wide_text.h"
#include "transfer/profile_folder.h"

namespace {

// The five escapes XML has for itself, undone in place; numeric ones stay as they are.
int Unescape(char* text, int length) {
    static const struct {
        const char* escape;
        char c;
    } escapes[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    // `out` never passes `i`, so writing in place cannot overwrite text still to be read. What an
    // escape yields is not scanned again: "&amp;lt;" gives "&", then "lt;" is copied as it is,
    // leaving "&lt;".
    int out = 0;
    for (int i = 0; i < length;) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& e : escapes) {
                int n = static_cast<int>(std::strlen(e.escape));
                if (i + n <= length && std::memcmp(text + i, e.escape, static_cast<size_t>(n)) == 0) {
                    text[out++] = e.c;
                    i += n;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) text[out++] = text[i++];
    }
    return out;
}

// The profile's name in a file's first bytes: its first <name> element, which netsh writes as the
// profile's own name (the SSID's <name> comes after it).
bool ProfileNameIn(char* head, size_t used, wchar_t (&name)[TEXT_CHARS]) {
    const char open[] = "<name>";
    const char close[] = "</name>";
    size_t at = 0;
    while (at + sizeof open - 1 <= used && std::memcmp(head + at, open, sizeof open - 1) != 0) ++at;
    // The search stopped because fewer bytes than the tag has were left, not because it matched.
    if (at + sizeof open - 1 > used) return false;
    size_t start = at + sizeof open - 1;
    size_t end = start;
    while (end + sizeof close - 1 <= used && std::memcmp(head + end, close, sizeof close - 1) != 0) ++end;
    // An empty name, or one whose closing tag lies beyond the bytes kept, counts as no name.
    if (end + sizeof close - 1 > used || end == start) return false;
    int length = Unescape(head + start, static_cast<int>(end - start));
    // One character is held back for the terminator, which a conversion by length does not add. A
    // name too long for the rest makes the call return 0.
    int chars = MultiByteToWideChar(CP_UTF8, 0, head + start, length, name, TEXT_CHARS - 1);
    if (chars <= 0) return false;
    name[chars] = L'\0';
    return true;
}

}  // namespace

bool NamedForConnection(const wchar_t* name, const wchar_t* connectionName) {
    // The prefix test comes first, so the index is at most the name's terminator. The hyphen keeps
    // "Wi-Fi" from claiming "Wi-Fi 2-Home.xml", where a space stands at index 5.
    return MatchesPrefix(name, connectionName) && name[WideLength(connectionName)] == L'-';
}

DWORD ReadProfileFile(const wchar_t* folder, const wchar_t* name, char (&hex)[SHA256_HEX_CHARS + 1],
                      wchar_t (&profile)[TEXT_CHARS], bool* named) {
    *named = false;
    wchar_t path[FILE_PATH_CHARS];
    if (!JoinPath(path, folder, name)) return ERROR_FILENAME_EXCED_RANGE;
    // Sharing for reading only keeps others from opening the file to write while it is hashed.
    ScopedFile file(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) return GetLastError();
    Sha256 hash;
    char head[4096];
    size_t headUsed = 0;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            DWORD error = GetLastError();
            return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
        }
        // A successful read of 0 bytes is the end of the file.
        if (got == 0) break;
        hash.Add(buffer, got);
        // Only what still fits in `head` is kept, while the hash takes every byte. After a first
        // read of 1000 bytes, at most 3096 more are kept; once `head` is full, `keep` is 0.
        size_t keep = sizeof head - headUsed < got ? sizeof head - headUsed : got;
        std::memcpy(head + headUsed, buffer, keep);
        headUsed += keep;
    }
    unsigned char digest[SHA256_BYTES];
    hash.Finish(digest);
    Sha256Hex(digest, hex);
    *named = ProfileNameIn(head, headUsed, profile);
    // A file without a name still succeeds; only `*named` tells the caller.
    return ERROR_SUCCESS;
}

void ProfileFromFileName(const wchar_t* fileName, const wchar_t* connectionName, wchar_t (&profile)[TEXT_CHARS]) {
    const wchar_t* start =
        NamedForConnection(fileName, connectionName) ? fileName + WideLength(connectionName) + 1 : fileName;
    size_t length = WideLength(start);
    // The length test keeps the pointer from falling before `start`. For connection "Wi-Fi",
    // "Wi-Fi-Home.xml" leaves "Home.xml", 8 characters, cut to the 4 of "Home".
    if (length >= 4 && MatchesPrefix(start + length - 4, L".xml")) length -= 4;
    WideLine(profile, TEXT_CHARS).Add(start, length);
}
