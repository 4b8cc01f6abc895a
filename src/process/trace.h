// One-way trace lines to an optional viewer window ("TMainFrame", "TRACE Window").
#pragma once

enum { TRACE_TEXT_BYTES = 256, TRACE_PAYLOAD_BYTES = 255 };

// printf-style into `out`, never more than 254 characters and the terminator.
int FormatTrace(char* out, const char* format, ...);
// Sends `text` (cut to 254 characters) as one WM_COPYDATA message of 255 bytes.
void TraceMessage(const char* text);
