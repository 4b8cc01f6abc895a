// The run's log file. It must never change what a run does: every failure here closes the log,
// hands its caller the one line the viewer is owed, and returns to the run as if nothing had
// happened.
#include "report/run_log.h"

#include <cstdio>
#include <cstring>

#include "platform/texts.h"
#include "platform/tool_folder.h"
#include "platform/win32.h"
#include "report/trace_tags.h"

namespace {
const char LOG_NAME[] = "corvane.log";

HANDLE g_log = INVALID_HANDLE_VALUE;

// Date, time, a blank, the text in UTF-8 (at most four bytes for each of its characters), and the
// line end.
enum { STAMP_CHARS = 24, LOG_LINE_BYTES = STAMP_CHARS + 4 * TRACE_TEXT_BYTES + 2 };

// Always false, for the caller to return. The words are fixed and short: the line always fits.
bool Notice(LogNotice& notice, const char* what, DWORD error) {
    (void)std::snprintf(notice.text, sizeof notice.text,
                        TAG_LOG "%s beside the tool %s (error %lu); the run goes on without it", LOG_NAME, what,
                        static_cast<unsigned long>(error));
    return false;
}

bool GiveUpLog(LogNotice& notice, DWORD error) {
    CloseRunLog();
    return Notice(notice, "could not be written", error);
}
}  // namespace

bool OpenRunLog(LogNotice& notice) {
    if (g_log != INVALID_HANDLE_VALUE) return true;
    // Wide: the tool's folder may be named in letters the ANSI code page cannot spell.
    wchar_t path[TEXT_CHARS] = {};
    size_t dirLength = ReadToolFolder(path);
    DWORD error = GetLastError();
    if (dirLength == 0 || dirLength + sizeof LOG_NAME > TEXT_CHARS)
        return Notice(notice, "could not be found", error != 0 ? error : ERROR_INSUFFICIENT_BUFFER);
    for (size_t i = 0; i < sizeof LOG_NAME; ++i) path[dirLength + i] = static_cast<wchar_t>(LOG_NAME[i]);
    // Appending only: no write of this run can land on what earlier runs wrote. Readers may look
    // while the run writes, and so may a second run append, one whole line per write, while it
    // waits for this one to end; a program that holds it open without sharing it for writing keeps
    // it from us.
    g_log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_log == INVALID_HANDLE_VALUE) return Notice(notice, "could not be opened", GetLastError());
    return true;
}

namespace {
// One line: the date and time, a blank, `length` characters of wide text in UTF-8, the line end.
bool WriteLine(const wchar_t* wide, int length, LogNotice& notice) {
    char line[LOG_LINE_BYTES];
    SYSTEMTIME now;
    GetLocalTime(&now);
    int n = std::snprintf(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.wYear, now.wMonth, now.wDay,
                          now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    if (n != STAMP_CHARS) return GiveUpLog(notice, ERROR_INVALID_PARAMETER);  // a clock no calendar has
    size_t used = static_cast<size_t>(n);
    if (length > 0) {
        int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, line + used, static_cast<int>(sizeof line - used - 2),
                                        nullptr, nullptr);
        if (bytes <= 0) return GiveUpLog(notice, GetLastError());
        used += static_cast<size_t>(bytes);
    }
    line[used++] = '\r';
    line[used++] = '\n';

    // One write per line, so that a reader never sees half of one unless the disk is full.
    DWORD written = 0;
    if (!WriteFile(g_log, line, static_cast<DWORD>(used), &written, nullptr)) return GiveUpLog(notice, GetLastError());
    if (written != used) return GiveUpLog(notice, ERROR_DISK_FULL);
    return true;
}
}  // namespace

bool AppendToRunLog(const char* text, LogNotice& notice) {
    if (g_log == INVALID_HANDLE_VALUE) return true;
    // The viewer's text is in the ANSI code page; the log is UTF-8, so that every name shows as
    // it is whatever code page the reader's machine has.
    size_t textLength = strnlen(text, TRACE_PAYLOAD_BYTES - 1);
    WCHAR wide[TRACE_PAYLOAD_BYTES];
    int wideLength = 0;
    if (textLength > 0) {
        wideLength = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(textLength), wide, TRACE_PAYLOAD_BYTES);
        if (wideLength <= 0) return GiveUpLog(notice, GetLastError());
    }
    return WriteLine(wide, wideLength, notice);
}

bool AppendToRunLogW(const wchar_t* text, LogNotice& notice) {
    if (g_log == INVALID_HANDLE_VALUE) return true;
    int length = 0;
    while (length < TRACE_TEXT_BYTES && text[length] != L'\0') ++length;
    // Never half of a surrogate pair at the cut.
    if (length == TRACE_TEXT_BYTES && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    return WriteLine(text, length, notice);
}

void CloseRunLog() {
    if (g_log == INVALID_HANDLE_VALUE) return;
    CloseHandle(g_log);
    g_log = INVALID_HANDLE_VALUE;
}
