// One-way trace lines to an optional viewer window.
#pragma once
#include "process/trace_protocol.h"

// printf-style into `out`, never more than 254 characters and the terminator.
int FormatTrace(char* out, const char* format, ...);
// Sends `text` (cut to 254 characters) as one WM_COPYDATA message of 255 bytes.
void TraceMessage(const char* text);
// FormatTrace into a line of its own, then TraceMessage: one call for each line the tool sends.
void TraceLine(const char* format, ...);
