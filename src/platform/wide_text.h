// Wide text built piece by piece into a fixed buffer: paths, names and command lines are held as
// wide text, so that no name is bent by the ANSI code page on its way through the tool.
#pragma once
#include <cstddef>

#include "platform/win32.h"

inline size_t WideLength(const wchar_t* text) {
    size_t n = 0;
    while (text[n] != L'\0') ++n;
    return n;
}

// Appends to a buffer of `capacity` characters, terminator included. Length() counts every
// character asked for, whether or not it fitted, so a text too long for its buffer can be
// refused with its true length, never cut.
class WideLine {
public:
    WideLine(wchar_t* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity), m_length(0) {
        if (m_capacity > 0) m_buffer[0] = L'\0';
    }
    WideLine& Add(const wchar_t* text, size_t count) {
        for (size_t i = 0; i < count; ++i) Put(text[i]);
        Terminate();
        return *this;
    }
    WideLine& Add(const wchar_t* text) { return Add(text, WideLength(text)); }
    // The tool's own words and numbers: ASCII, so each byte is the character.
    WideLine& AddAscii(const char* text) {
        for (size_t i = 0; text[i] != '\0'; ++i) Put(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
        Terminate();
        return *this;
    }
    size_t Length() const { return m_length; }
    bool Fits() const { return m_length < m_capacity; }

private:
    void Put(wchar_t c) {
        if (m_length + 1 < m_capacity) m_buffer[m_length] = c;
        ++m_length;
    }
    void Terminate() {
        if (m_capacity > 0) m_buffer[m_length < m_capacity ? m_length : m_capacity - 1] = L'\0';
    }
    wchar_t* m_buffer;
    size_t m_capacity;
    size_t m_length;
};

// True when `text` holds `c`.
inline bool WideHolds(const wchar_t* text, wchar_t c) {
    for (size_t i = 0; text[i] != L'\0'; ++i)
        if (text[i] == c) return true;
    return false;
}

// The same text, character for character (with case: profile and file names as the tool saved them).
inline bool SameText(const wchar_t* a, const wchar_t* b) {
    size_t i = 0;
    while (a[i] != L'\0' && a[i] == b[i]) ++i;
    return a[i] == b[i];
}
