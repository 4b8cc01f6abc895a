// netsh commands as the export and the adds build them, and the lines that refuse one. Every
// name here is wide text: profiles are named after networks ("Café ☕", "東京"), and through the
// ANSI calls such a name would reach netsh bent, naming a file or interface that does not exist.
#include "transfer/netsh_command.h"

#include <cstdio>
#include <cstring>

#include "platform/wide_text.h"
#include "report/trace.h"
#include "report/trace_tags.h"

bool HoldsQuote(const wchar_t* text) { return WideHolds(text, L'"'); }

void TraceRefusal(const char* what, const wchar_t* name, const char* why) {
    char head[TRACE_TEXT_BYTES];
    char tail[TRACE_TEXT_BYTES];
    int h = std::snprintf(head, sizeof head, TAG_REFUSED "%s for ", what);
    int t = std::snprintf(tail, sizeof tail, ": %s", why);
    if (name != nullptr && h > 0 && t > 0 && static_cast<size_t>(h + t) + WideLength(name) < TRACE_PAYLOAD_BYTES) {
        TraceWithName(head, name, tail);
        return;
    }
    TraceLine(TAG_REFUSED "%s: %s", what, why);
}

void TraceTooLong(const char* what, const wchar_t* name, const char* text, size_t length, int limit) {
    char why[128];
    // The texts are the tool's own short words and two numbers: always fits.
    (void)std::snprintf(why, sizeof why, "the %s would be %lu characters, more than %d", text,
                        static_cast<unsigned long>(length), limit);
    TraceRefusal(what, name, why);
}

void TraceAddLine(const char* head, const wchar_t* fileName, const char* tail) {
    if (std::strlen(head) + std::strlen(tail) + WideLength(fileName) < TRACE_PAYLOAD_BYTES) {
        TraceWithName(head, fileName, tail);
        return;
    }
    TraceLine("%sa profile file%s", head, tail);
}

bool BuildNetshCommand(wchar_t (&cmdLine)[COMMAND_CHARS], const char* what, const char* head, const wchar_t* folder,
                       const wchar_t* file, const wchar_t* connectionName, const wchar_t* name) {
    WideLine command(cmdLine, COMMAND_CHARS);
    command.AddAscii(head).AddAscii("=\"").Add(folder);
    if (file[0] != L'\0') command.AddAscii("\\").Add(file);
    command.AddAscii("\" interface=\"").Add(connectionName).AddAscii("\"");
    if (command.Fits()) return true;
    TraceTooLong(what, name, "command line", command.Length(), COMMAND_CHARS - 1);
    return false;
}
