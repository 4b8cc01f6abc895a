// corvane.log beside the tool: with "/log", every trace line of a run is appended to it with the
// local date and time, so that an installer can keep what the run did with its own log.
#pragma once

// Opens the log for appending (it is created when missing, never truncated) and shares it for
// reading while the run writes it. When it cannot be opened the viewer gets one "[Log]" line and
// the run goes on unchanged, without a log.
void OpenRunLog();
// Appends one line, written in UTF-8 after the date and time: `text` as the viewer gets it (ANSI
// code page), or wide text as the tool holds it (at most TRACE_TEXT_BYTES characters are kept).
// Does nothing while no log is open. A write that fails closes the log; the "[Log]" line that
// says so is owed to the viewer (see TakeRunLogNotice).
void AppendToRunLog(const char* text);
void AppendToRunLogW(const wchar_t* text);
// The "[Log]" line a failed write left for the viewer, once; null when none is owed.
const char* TakeRunLogNotice();
// Closes the log. A notice still owed goes to the viewer first.
void CloseRunLog();
