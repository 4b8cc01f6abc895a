// Small text files read and written through fixed buffers: whole writes, and lines read a piece
// at a time, so that a file of any length is read through one buffer of the caller's and a line
// longer than that buffer is refused, never cut.
#pragma once
#include <cstddef>

#include "platform/win32.h"

// True only when every byte was written.
inline bool WriteAll(HANDLE file, const char* bytes, size_t length) {
    DWORD written = 0;
    return WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) && written == length;
}

// The lines of an open file, read a piece at a time.
class LineReader {
public:
    explicit LineReader(HANDLE file)
        : m_file(file), m_buffer(), m_used(0), m_at(0), m_error(ERROR_SUCCESS), m_tooLong(false) {}
    // The next line without its CR LF; false at the end, on a read error or on a line too long for
    // `line` (its terminator included).
    template <size_t N>
    bool Next(char (&line)[N], int* length) {
        int n = 0;
        for (;;) {
            if (m_at == m_used && !Fill()) {
                if (n == 0) return false;
                break;  // a last line without CR LF
            }
            char c = m_buffer[m_at++];
            if (c == '\n') break;
            if (static_cast<size_t>(n) + 1 >= N) {
                m_tooLong = true;
                return false;
            }
            line[n++] = c;
        }
        if (n > 0 && line[n - 1] == '\r') --n;
        line[n] = '\0';
        *length = n;
        return true;
    }
    DWORD Error() const { return m_error; }
    bool TooLong() const { return m_tooLong; }

private:
    bool Fill() {
        if (m_error != ERROR_SUCCESS) return false;
        DWORD got = 0;
        if (!ReadFile(m_file, m_buffer, sizeof m_buffer, &got, nullptr)) {
            m_error = GetLastError();
            if (m_error == ERROR_SUCCESS) m_error = ERROR_GEN_FAILURE;
            return false;
        }
        m_used = got;
        m_at = 0;
        return got > 0;
    }
    HANDLE m_file;
    char m_buffer[4096];
    DWORD m_used;
    DWORD m_at;
    DWORD m_error;
    bool m_tooLong;
};
