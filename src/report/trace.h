// One-way trace lines to an optional viewer window.
#pragma once
#include <cstdio>

#include "report/trace_protocol.h"

// Every format is checked against its arguments as printf's are (-Wformat), and as the printf that
// formats it: MinGW's own, which its <cstdio> names, on Windows; the C library's on Linux.
#ifdef __MINGW_PRINTF_FORMAT
#define TRACE_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#else
#define TRACE_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif

// printf-style into `out`, never more than 254 characters and the terminator.
int FormatTrace(char* out, const char* format, ...) TRACE_FORMAT(2, 3);
// Sends `text` (cut to 254 characters) as one WM_COPYDATA message of 255 bytes.
void TraceMessage(const char* text);
// FormatTrace into a line of its own, then TraceMessage: one call for each line the tool sends.
void TraceLine(const char* format, ...) TRACE_FORMAT(1, 2);
// Sends wide text as one message of 255 bytes: converted to the ANSI code page, which is what
// every viewer reads, and cut to the longest start that fits 254 bytes, never inside a character.
// A line the code page can spell arrives byte for byte as its ANSI text would; a character it
// cannot spell arrives as its default character, '?'.
void TraceMessageW(const wchar_t* text);
// One line of the tool's own ASCII words around a name or command line of wide text.
void TraceWithName(const char* before, const wchar_t* name, const char* after);

// With "/log": from now on every line also goes to corvane.log beside the tool. A log that cannot
// be opened, or later cannot be written, is said to the viewer in one "[Log]" line, and the run
// goes on without it.
void StartRunLog();
// One line for the log alone (the viewer's lines stay what they were before the log existed).
void LogOnly(const char* text);
// Closes the log; a "[Log]" line still owed goes to the viewer first.
void EndRunLog();
