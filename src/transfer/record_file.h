// The small text records the netsh road keeps beside the exports (the order of the profiles, the
// set of files a backup saved): a file handle closed on every path, whole writes, and lines read
// a piece at a time, so that a record of any length is read through one fixed buffer.
#pragma once
#include <cstddef>

#include "platform/win32.h"

// A name of at most 259 UTF-16 units is at most 777 bytes of UTF-8; with a mark, a hash, two tabs
// and CR LF a line fits in 1024.
enum { RECORD_LINE_BYTES = 1024 };

class ScopedFile {
public:
    explicit ScopedFile(HANDLE file) : m_file(file) {}
    ~ScopedFile() { Close(); }
    void Close() {
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    HANDLE Get() const { return m_file; }

private:
    HANDLE m_file;
};

inline bool WriteAll(HANDLE file, const char* bytes, size_t length) {
    DWORD written = 0;
    return WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) && written == length;
}

// The record's lines, read from the file a piece at a time.
class LineReader {
public:
    explicit LineReader(HANDLE file)
        : m_file(file), m_buffer(), m_used(0), m_at(0), m_error(ERROR_SUCCESS), m_tooLong(false) {}
    // The next line without its CR LF; false at the end, on a read error or on a line too long.
    bool Next(char (&line)[RECORD_LINE_BYTES], int* length) {
        int n = 0;
        for (;;) {
            if (m_at == m_used && !Fill()) {
                if (n == 0) return false;
                break;  // a last line without CR LF
            }
            char c = m_buffer[m_at++];
            if (c == '\n') break;
            if (n + 1 >= RECORD_LINE_BYTES) {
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
