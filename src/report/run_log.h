// corvane.log beside the tool: with "/log", every trace line of a run is appended to it with the
// local date and time, so that an installer can keep what the run did with its own log.
// The log sends nothing to the viewer itself: each call that fails hands its caller the one
// "[Log]" line the viewer is owed, and the log is closed from then on.
#pragma once
#include "report/trace_protocol.h"

// The line a log that failed owes the viewer.
struct LogNotice {
    char text[TRACE_TEXT_BYTES];
};

// Opens the log for appending (it is created when missing, never truncated) and shares it for
// reading while the run writes it. False, with `notice` filled, when it cannot be opened: the
// run goes on unchanged, without a log.
bool OpenRunLog(LogNotice& notice);
// Appends one line, written in UTF-8 after the date and time: `text` as the viewer gets it (ANSI
// code page), or wide text as the tool holds it (at most TRACE_TEXT_BYTES characters are kept).
// Does nothing, and returns true, while no log is open. False, with the log closed and `notice`
// filled, when the write failed.
bool AppendToRunLog(const char* text, LogNotice& notice);
bool AppendToRunLogW(const wchar_t* text, LogNotice& notice);
// Closes the log, if one is open.
void CloseRunLog();
