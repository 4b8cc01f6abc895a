// The trace channel: every line goes to the viewer window, if one is running, as one WM_COPYDATA
// message of exactly TRACE_PAYLOAD_BYTES bytes. Nothing of the viewer is kept between lines, so a viewer
// started or closed in the middle of a run simply starts or stops receiving.
#include "report/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/wide_text.h"
#include "platform/win32.h"
#include "report/run_log.h"
#include "report/trace_tags.h"

namespace {
// How long one line may wait for the viewer. A viewer that appends a line to its list or file
// answers within milliseconds, even when busy repainting; a full second without an answer means
// its thread is not taking messages at all. The bound holds the run up by at most this much per
// line, and once the system calls the window hung (5 s of silence) a send gives up at once.
const UINT VIEWER_ANSWER_MS = 1000;
}  // namespace

namespace {
int FormatTraceV(char* out, const char* format, va_list args) TRACE_FORMAT(2, 0);
int FormatTraceV(char* out, const char* format, va_list args) {
    // The size bound is the payload, not the buffer: a longer text is cut to its first 254
    // characters, which is all a trace message carries.
    int written = vsnprintf(out, TRACE_PAYLOAD_BYTES, format, args);
    if (written < 0) {
        // An encoding error leaves the buffer undefined; send an empty line rather than garbage.
        out[0] = '\0';
        return 0;
    }
    if (written > TRACE_PAYLOAD_BYTES - 1) {
        out[TRACE_PAYLOAD_BYTES - 1] = '\0';
        written = TRACE_PAYLOAD_BYTES - 1;
    }
    return written;
}
}  // namespace

int FormatTrace(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = FormatTraceV(out, format, args);
    va_end(args);
    return written;
}

void TraceLine(const char* format, ...) {
    char line[TRACE_TEXT_BYTES];
    va_list args;
    va_start(args, format);
    FormatTraceV(line, format, args);
    va_end(args);
    TraceMessage(line);
}

namespace {

// The most bytes of text one message carries: the payload less its terminator.
const int PAYLOAD_TEXT_BYTES = TRACE_PAYLOAD_BYTES - 1;

// The last resort when the code page conversion itself fails: ASCII as it is, '?' for the rest.
void AsciiOnly(const wchar_t* text, size_t count, char* out) {
    for (size_t i = 0; i < count; ++i) out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    out[count] = '\0';
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// `text` in the ANSI code page into `out` (zero-filled, TRACE_TEXT_BYTES): whole when it fits in
// 254 bytes, else its longest start that does.
void ToAnsiLine(const wchar_t* text, char* out) {
    size_t length = WideLength(text);
    // No best fit: a name the code page cannot spell must not show as some other name ("Lodz" for
    // "Łódź"); its letters arrive as '?'. A UTF-8 code page takes no such flag.
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    // Every character takes a byte at least, so no more than 254 of them can fit.
    size_t take = length < static_cast<size_t>(PAYLOAD_TEXT_BYTES) ? length : static_cast<size_t>(PAYLOAD_TEXT_BYTES);
    while (take > 0) {
        // A surrogate pair is one character: never send half of one.
        if (take < length && IsHighSurrogate(text[take - 1])) {
            --take;
            continue;
        }
        int bytes = WideCharToMultiByte(CP_ACP, flags, text, static_cast<int>(take), nullptr, 0, nullptr, nullptr);
        if (bytes == 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS) {
            flags = 0;
            continue;
        }
        if (bytes == 0) break;
        if (bytes > PAYLOAD_TEXT_BYTES) {
            // A character takes at most four bytes of any code page: dropping a quarter of the
            // excess never drops more than needed, and the next measure says whether it fits.
            size_t over = static_cast<size_t>(bytes - PAYLOAD_TEXT_BYTES);
            take -= over / 4 > 0 ? over / 4 : 1;
            continue;
        }
        if (WideCharToMultiByte(CP_ACP, flags, text, static_cast<int>(take), out, PAYLOAD_TEXT_BYTES, nullptr,
                                nullptr) != bytes)
            break;
        out[bytes] = '\0';
        return;
    }
    if (take > 0) AsciiOnly(text, take, out);
}

void SendPayload(char* buffer);

const char START_LINE[] = TAG_CREATE_PROCESS;

// The line a log that failed owes the viewer, until it can be sent. Only the viewer gets it: the
// log is closed by then.
LogNotice g_heldNotice = {};
bool g_noticeHeld = false;

// `text` to the viewer alone, as one message. Cleared in full: all 255 bytes go to another
// process, and the bytes after the terminator must not carry whatever this stack held before.
// Always through "%s": a command line with '%' in it must arrive as it was written.
void SendText(const char* text, char (&buffer)[TRACE_TEXT_BYTES]) {
    memset(buffer, 0, sizeof buffer);
    FormatTrace(buffer, "%s", text);
    SendPayload(buffer);
}

void SendNotice(const char* notice) {
    char buffer[TRACE_TEXT_BYTES];
    SendText(notice, buffer);
}

void HoldNotice(bool appended, const LogNotice& notice) {
    if (appended) return;
    g_heldNotice = notice;
    g_noticeHeld = true;
}

// A log that has just failed says so to the viewer, but never between a "[CreateProcess]" line
// (`sent`, the line just sent) and the "result=" line that belongs to it; with no line sent
// (the run's end), at once.
void SendHeldNotice(const char* sent) {
    if (!g_noticeHeld || (sent != nullptr && std::strncmp(sent, START_LINE, sizeof START_LINE - 1) == 0)) return;
    g_noticeHeld = false;
    SendNotice(g_heldNotice.text);
}

}  // namespace

void TraceMessageW(const wchar_t* text) {
    char buffer[TRACE_TEXT_BYTES];
    memset(buffer, 0, sizeof buffer);
    ToAnsiLine(text, buffer);
    SendPayload(buffer);
    // The log keeps the wide text itself, so a name the code page cannot spell shows exactly.
    LogNotice notice;
    HoldNotice(AppendToRunLogW(text, notice), notice);
    SendHeldNotice(buffer);
}

void TraceWithName(const char* before, const wchar_t* name, const char* after) {
    // A message holds 254 characters at most, so the rest of a longer line need not be kept.
    wchar_t line[TRACE_TEXT_BYTES] = {};
    WideLine(line, TRACE_TEXT_BYTES).AddAscii(before).Add(name).AddAscii(after);
    TraceMessageW(line);
}

void TraceMessage(const char* text) {
    char buffer[TRACE_TEXT_BYTES];
    SendText(text, buffer);
    LogNotice notice;
    HoldNotice(AppendToRunLog(buffer, notice), notice);
    SendHeldNotice(buffer);
}

void StartRunLog() {
    LogNotice notice;
    if (!OpenRunLog(notice)) SendNotice(notice.text);
}

void LogOnly(const char* text) {
    LogNotice notice;
    // Its notice waits for the next line the viewer gets.
    HoldNotice(AppendToRunLog(text, notice), notice);
}

void EndRunLog() {
    CloseRunLog();
    SendHeldNotice(nullptr);
}

namespace {
void SendPayload(char* buffer) {
    COPYDATASTRUCT record;
    record.dwData = TRACE_DATA_KIND;
    record.cbData = TRACE_PAYLOAD_BYTES;
    record.lpData = buffer;

    // Looked up for every line: the viewer may have been started or closed since the last one.
    // With no viewer the handle is null and the send delivers nothing.
    HWND viewer = FindWindowA(TRACE_VIEWER_CLASS, TRACE_VIEWER_TITLE);
    // A plain send would wait for ever on a viewer that has stopped (held in a debugger, on a
    // frozen session), and the installer with it; the watchdog cannot help, as it runs on this
    // same thread. SMTO_ABORTIFHUNG gives up at once on a window the system knows is hung.
    // SMTO_BLOCK keeps other programs' sent messages out of the dialog while a run is half done,
    // as a plain send would let them in. Whether the line arrived is not looked at either way.
    DWORD_PTR reply = 0;
    SendMessageTimeoutA(viewer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                        VIEWER_ANSWER_MS, &reply);
}
}  // namespace
