// Wide text for the tests: command lines and names handed to the tool's wide functions.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A writable, terminated wide copy of `text`, character for character: for the tests' own ASCII
// command lines, and for UTF-8 names (winsim's spelling) through Utf8ToWide.
inline std::vector<wchar_t> WideCommand(const std::string& ascii) {
    std::vector<wchar_t> out;
    for (unsigned char c : ascii) out.push_back(static_cast<wchar_t>(c));
    out.push_back(L'\0');
    return out;
}

// UTF-8 to the host's wide text (UTF-16 on Windows, UTF-32 elsewhere).
inline std::wstring Utf8ToWide(const std::string& utf8) {
    std::wstring out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        unsigned long c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (c >> 10));
            out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

// ASCII as it is, '?' for every other character: what a test compares its ASCII expectations with.
inline std::string AsciiOf(const wchar_t* text) {
    std::string out;
    for (size_t i = 0; text[i] != L'\0'; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

}  // namespace testsupport
