// winsim kernel32: conversions between the ANSI code page, UTF-8 and wide text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel_state.h"

namespace winsim {

using namespace kernel;

namespace {

// The ANSI code page's one-byte spellings of the characters 0x80 to 0x9F of Windows-1252.
const wchar_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// The byte Windows-1252 spells `c` with, or -1.
int Cp1252Byte(wchar_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

[[noreturn]] void UnmodelledConversion(const char* function, UINT codePage, DWORD flags) {
    (void)std::fprintf(stderr, "winsim: %s is modelled for CP_ACP without flags (%u, 0x%X)\n", function, codePage,
                       flags);
    std::abort();
}

// UTF-8 bytes to code points; a byte that starts no valid sequence stands for U+FFFD, as Windows
// decodes it.
std::wstring FromUtf8(const unsigned char* p, size_t n) {
    std::wstring out;
    size_t i = 0;
    while (i < n) {
        unsigned c = p[i];
        size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        bool ok = extra < 4 && i + extra < n;
        unsigned long v = c & (0x7F >> extra);
        for (size_t k = 1; ok && k <= extra; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            v = (v << 6) | (p[i + k] & 0x3F);
        }
        out += ok ? static_cast<wchar_t>(v) : static_cast<wchar_t>(0xFFFD);
        i += ok ? extra + 1 : 1;
    }
    return out;
}

}  // namespace

void SetAnsiCodePage(UINT codePage) { k().ansiCodePage = codePage; }

}  // namespace winsim

using namespace winsim;
using namespace winsim::kernel;

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    // The ANSI code page, and UTF-8 by name (the tool reads its own UTF-8 records back), both
    // without flags.
    if ((CodePage != CP_ACP && CodePage != CP_UTF8) || dwFlags != 0)
        UnmodelledConversion("MultiByteToWideChar", CodePage, dwFlags);
    if (DWORD e = detail::Enter("MultiByteToWideChar")) {
        SetLastError(e);
        return 0;
    }
    size_t n = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::wstring wide;
    if (CodePage == CP_UTF8 || k().ansiCodePage == CP_UTF8) {
        wide = FromUtf8(reinterpret_cast<const unsigned char*>(lpMultiByteStr), n);
    } else {
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(lpMultiByteStr[i]);
            wchar_t w = c;
            if (c >= 0x80 && c < 0xA0) w = kCp1252High[c - 0x80];
            wide += w;
        }
    }
    if (cchWideChar == 0) return static_cast<int>(wide.size());
    if (wide.size() > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(wide.begin(), wide.end(), lpWideCharStr);
    return static_cast<int>(wide.size());
}

// The ANSI code page is Windows-1252 unless a test sets another (only 65001 besides), and it has
// no best-fit table: a character it cannot spell becomes the default character, '?' unless the
// caller gives one, with or without WC_NO_BEST_FIT_CHARS. UTF-8 takes no flags, as on Windows.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar) {
    if (DWORD e = detail::Enter("WideCharToMultiByte")) {
        SetLastError(e);
        return 0;
    }
    UINT page = CodePage == CP_ACP ? k().ansiCodePage : CodePage;
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0 || (page != 1252 && page != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((dwFlags & ~static_cast<DWORD>(WC_NO_BEST_FIT_CHARS)) != 0 || (page == CP_UTF8 && dwFlags != 0) ||
        (page == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t count = 0;
    if (cchWideChar < 0) {
        while (lpWideCharStr[count] != 0) ++count;
        ++count;  // the terminator too
    } else {
        count = static_cast<size_t>(cchWideChar);
    }
    std::string out;
    bool usedDefault = false;
    if (page == CP_UTF8) {
        out = detail::Utf8(lpWideCharStr, count);
    } else {
        for (size_t i = 0; i < count; ++i) {
            int b = Cp1252Byte(lpWideCharStr[i]);
            if (b < 0) {
                usedDefault = true;
                out += lpDefaultChar ? *lpDefaultChar : '?';
            } else {
                out += static_cast<char>(b);
            }
        }
    }
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (cbMultiByte == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // As Windows: a terminator only when the text converted had one.
    std::copy(out.begin(), out.end(), lpMultiByteStr);
    return static_cast<int>(out.size());
}
