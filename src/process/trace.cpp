// The trace channel: every line goes to the viewer window, if one is running, as one WM_COPYDATA
// message of exactly TRACE_PAYLOAD_BYTES bytes. Nothing is kept between lines, so a viewer
// started or closed in the middle of a run simply starts or stops receiving.
#include "process/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win32.h"
#include "process/run_log.h"

namespace {
// How long one line may wait for the viewer. A viewer that appends a line to its list or file
// answers within milliseconds, even when busy repainting; a full second without an answer means
// its thread is not taking messages at all. The bound holds the run up by at most this much per
// line, and once the system calls the window hung (5 s of silence) a send gives up at once.
const UINT VIEWER_ANSWER_MS = 1000;
}  // namespace

namespace {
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
void SendToViewer(const char* text) {
    // Cleared in full: all 255 bytes go to another process, and the bytes after the terminator
    // must not carry whatever this stack held before.
    char buffer[TRACE_TEXT_BYTES];
    memset(buffer, 0, sizeof buffer);
    // Always through "%s": a command line with '%' in it must arrive as it was written.
    FormatTrace(buffer, "%s", text);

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

void TraceMessage(const char* text) {
    // The log gets exactly the text the viewer gets, cut where the viewer's line is cut.
    char line[TRACE_TEXT_BYTES];
    FormatTrace(line, "%s", text);
    SendToViewer(line);
    AppendToRunLog(line);
    // A log that has just failed says so to the viewer, but never between a "[CreateProcess]"
    // line and the "result=" line that belongs to it.
    static const char START_LINE[] = "[CreateProcess]";
    if (std::strncmp(text, START_LINE, sizeof START_LINE - 1) == 0) return;
    if (const char* notice = TakeRunLogNotice()) SendToViewer(notice);
}
