// What the export and the adds share about a netsh command: its one shape, the quotes it cannot
// carry, and the lines that say why one was not started or how one concerned a file.
#pragma once
#include <cstddef>

#include "platform/texts.h"
#include "platform/win32.h"

// netsh reads each quoted value up to the next quote.
bool HoldsQuote(const wchar_t* text);

// One trace line for a command the tool will not start, so the refusal shows in the viewer.
// `name` says which file it concerned; when the line would be too long to arrive whole it is
// left out rather than the line being cut.
void TraceRefusal(const char* what, const wchar_t* name, const char* why);
// A refusal for a text (`text` names it) of `length` characters, more than `limit`.
void TraceTooLong(const char* what, const wchar_t* name, const char* text, size_t length, int limit);
// One line naming the file an add concerned: "<head><file><tail>", or without the file when the
// line would be too long to arrive whole.
void TraceAddLine(const char* head, const wchar_t* fileName, const char* tail);

// netsh's one shape of command here: <head>="<folder>[\<file>]" interface="<connection>" (a file
// of "" names the folder itself). False, with the refusal traced, when it would be longer than a
// command line may be; `name` is the file the refusal concerns, if any.
bool BuildNetshCommand(wchar_t (&cmdLine)[COMMAND_CHARS], const char* what, const char* head, const wchar_t* folder,
                       const wchar_t* file, const wchar_t* connectionName, const wchar_t* name);
