// A recording stand-in for devcon.exe and netsh.exe (built once per name, DOUBLE_NAME says which).
//
// Every start appends one line to the file named by CORVANE_DOUBLE_LOG (nothing is recorded when
// it is unset):
//
//   <ms>\t<command line>
//
// <ms> is the wall-clock time of the start in milliseconds since 1970-01-01 UTC, so that a test
// script can set it against its own clock (`date +%s%3N`); <command line> is the whole command
// line exactly as the program received it, as wide text written out in UTF-8, so that a name the
// ANSI code page cannot spell shows in the log as it was passed. The line is written in one append as soon as the
// program starts, before any delay, so it tells when the tool started the command.
//
// The netsh double also acts, after the delay:
//   wlan export profile folder="X" interface="Y"   writes one profile file "Y-<name>.xml" into X
//                                                   for every name in CORVANE_NETSH_PROFILES
//                                                   (';' between names; default CorvaneHome and
//                                                   CorvaneOffice) when X is an existing folder;
//                                                   outcome "exported=N", N the files written;
//                                                   with CORVANE_NETSH_PROFILES "-" it writes none
//                                                   and ends with 0, as netsh does for a connection
//                                                   that has no profile (outcome "exported=none")
//   wlan add profile filename="F" interface="Y"    outcome "file=exists" or "file=missing", or
//                                                   "file=refused" when F holds the text of
//                                                   CORVANE_NETSH_FAIL_ADD
// The outcome goes in a second line, "<ms>\t<command line>\t<outcome>", once the double has acted:
// a line with two fields is a start, a line with three is what that start did. A command that
// could not do its work ("exported=0", "file=missing") ends with exit code 1, as netsh's does.
//
// The end: every start, devcon's and netsh's alike, writes a last line as the program exits,
// "<ms>\t<command line>\texit=<code>\tend" (four fields), after everything else it records. A
// test that finds as many ends as starts knows that every double has done all it will do, and
// judges a finished log instead of one a slow machine has not written yet.
//
// Which file ran: with CORVANE_DOUBLE_MARK set, the program also creates "<its own path>.ran"
// beside itself when it starts, so that a test can tell a planted copy from the real one.
//
// Built with DOUBLE_TAG (the SysWOW64 netsh stand-in), the command line in both lines is preceded by
// "[<tag>] ", so that a test sees which of two copies of a program was started.
//
// Driver work: with CORVANE_DOUBLE_HOLD_DIR set, the devcon double, started as "devcon remove ..."
// or "devcon update ...", records its start, then waits (up to 3 minutes) until the file
// "<dir>\<verb>.go" exists, deletes it and exits. The test watches the log for the start, makes
// the adapter go away or come back, and creates the file: the installer that waits for devcon
// then goes on exactly when the simulated driver work is done.
//
// Failing driver work: with CORVANE_DEVCON_FAIL set to a verb ("disable", "enable", ...), the devcon
// double started with that verb ends with exit code 2, as devcon does when it could not act on the
// device; every other start ends with 0 as before.
//
// Slowness: CORVANE_<NAME>_DELAY_MS (CORVANE_NETSH_DELAY_MS, CORVANE_DEVCON_DELAY_MS), or else
// CORVANE_DOUBLE_DELAY_MS, makes the program wait that many milliseconds before it acts, writes its
// outcome and end, and exits ("0" turns a general delay off for one name). The start line is never
// delayed: it says when the tool started the command.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "wlan_state.h"

#ifndef DOUBLE_NAME
#define DOUBLE_NAME "devcon"
#endif
#ifdef DOUBLE_TAG
#define DOUBLE_TAG_TEXT "[" DOUBLE_TAG "] "
#else
#define DOUBLE_TAG_TEXT ""
#endif

namespace {

unsigned long long EpochMilliseconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // FILETIME counts 100 ns steps from 1601-01-01; 11644473600 s lie between that and 1970.
    return ticks / 10000ULL - 11644473600000ULL;
}

// One WriteFile on a handle opened for appending only: lines from doubles running at the same
// time never interleave mid-line.
void AppendToLog(const char* line, size_t length) {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("CORVANE_DOUBLE_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    HANDLE log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(log, line, static_cast<DWORD>(length), &written, NULL);
    CloseHandle(log);
}

std::string Utf8(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, NULL, NULL);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// The start (no outcome), what it did (outcome) or its end (outcome and "end").
void Record(const wchar_t* commandLine, const char* outcome, bool end = false) {
    static char line[40000];
    std::string text = Utf8(commandLine);
    std::string tail;
    if (outcome != NULL) tail = std::string("\t") + outcome + (end ? "\tend" : "");
    int n =
        snprintf(line, sizeof line, "%llu\t%s%s%s\n", EpochMilliseconds(), DOUBLE_TAG_TEXT, text.c_str(), tail.c_str());
    if (n > 0 && static_cast<size_t>(n) < sizeof line) AppendToLog(line, static_cast<size_t>(n));
}

DWORD DelayMilliseconds() {
    char name[64];
    snprintf(name, sizeof name, "CORVANE_%s_DELAY_MS", DOUBLE_NAME);
    for (char* c = name; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    char value[32];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    if (n == 0 || n >= sizeof value) n = GetEnvironmentVariableA("CORVANE_DOUBLE_DELAY_MS", value, sizeof value);
    if (n == 0 || n >= sizeof value) return 0;
    return static_cast<DWORD>(strtoul(value, NULL, 10));
}

// The quoted value after `key` (e.g. `folder="`), up to the next double quote.
bool QuotedValue(const wchar_t* commandLine, const wchar_t* key, wchar_t* out, size_t size) {
    const wchar_t* start = wcsstr(commandLine, key);
    if (start == NULL) return false;
    start += wcslen(key);
    const wchar_t* end = wcschr(start, L'"');
    if (end == NULL || static_cast<size_t>(end - start) >= size) return false;
    memcpy(out, start, static_cast<size_t>(end - start) * sizeof(wchar_t));
    out[end - start] = L'\0';
    return true;
}

bool IsFolder(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WriteProfile(const wchar_t* folder, const wchar_t* interfaceName, const wchar_t* profile) {
    std::wstring path = folder;
    if (path.empty() || path[path.size() - 1] != L'\\') path += L'\\';
    path += interfaceName;
    path += L'-';
    path += profile;
    path += L".xml";
    if (path.size() >= MAX_PATH) return false;
    std::string name = Utf8(profile);
    char xml[1024];
    int size = snprintf(xml, sizeof xml,
                        "<?xml version=\"1.0\"?>\r\n"
                        "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\r\n"
                        "\t<name>%s</name>\r\n"
                        "\t<SSIDConfig><SSID><name>%s</name></SSID></SSIDConfig>\r\n"
                        "\t<connectionType>ESS</connectionType>\r\n"
                        "</WLANProfile>\r\n",
                        name.c_str(), name.c_str());
    if (size < 0 || static_cast<size_t>(size) >= sizeof xml) return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, xml, static_cast<DWORD>(size), &written, NULL);
    CloseHandle(file);
    return ok && written == static_cast<DWORD>(size);
}

// An added profile joins the stand-in WLAN service's list of the interface (wlan_state.h), on top
// below the group-policy profiles, named by the file's <name> element as netsh names it.
void AddToWlanService(const wchar_t* file, const wchar_t* interfaceName) {
    HANDLE f = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return;
    char bytes[4096];
    DWORD got = 0;
    BOOL read = ReadFile(f, bytes, sizeof bytes - 1, &got, NULL);
    CloseHandle(f);
    if (!read) return;
    std::string xml(bytes, got);
    size_t open = xml.find("<name>");
    size_t close = open == std::string::npos ? open : xml.find("</name>", open);
    if (close == std::string::npos) return;
    wlanstate::Locked state;
    if (!state.Open()) return;
    wlanstate::Interface* ifc = state.Find(Utf8(interfaceName));
    if (ifc == NULL) return;
    wlanstate::AddOnTop(*ifc, xml.substr(open + 6, close - open - 6));
    state.Save();
}

// What the netsh double does with its command line; null when it does nothing.
const char* ActAsNetsh(const wchar_t* commandLine) {
    static char outcome[32];
    wchar_t value[MAX_PATH];
    wchar_t interfaceName[MAX_PATH];
    if (wcsstr(commandLine, L"wlan export profile") != NULL &&
        QuotedValue(commandLine, L"folder=\"", value, MAX_PATH) &&
        QuotedValue(commandLine, L"interface=\"", interfaceName, MAX_PATH)) {
        // The profiles' names: CORVANE_NETSH_PROFILES, names separated by ';' (read as wide text,
        // so any letters survive), or CorvaneHome and CorvaneOffice.
        wchar_t names[1024];
        DWORD n = GetEnvironmentVariableW(L"CORVANE_NETSH_PROFILES", names, 1024);
        if (n == 0 || n >= 1024) wcscpy(names, L"CorvaneHome;CorvaneOffice");
        if (wcscmp(names, L"-") == 0) return "exported=none";
        int written = 0;
        if (IsFolder(value)) {
            wchar_t* name = names;
            for (;;) {
                wchar_t* end = wcschr(name, L';');
                if (end != NULL) *end = L'\0';
                if (*name != L'\0') written += WriteProfile(value, interfaceName, name) ? 1 : 0;
                if (end == NULL) break;
                name = end + 1;
            }
        }
        snprintf(outcome, sizeof outcome, "exported=%d", written);
        return outcome;
    }
    if (wcsstr(commandLine, L"wlan add profile") != NULL && QuotedValue(commandLine, L"filename=\"", value, MAX_PATH)) {
        // CORVANE_NETSH_FAIL_ADD: an add whose file name holds this text fails as netsh's does
        // for a file it cannot take (exit code 1).
        wchar_t failing[MAX_PATH];
        DWORD n = GetEnvironmentVariableW(L"CORVANE_NETSH_FAIL_ADD", failing, MAX_PATH);
        if (n != 0 && n < MAX_PATH && wcsstr(value, failing) != NULL) return "file=refused";
        DWORD attributes = GetFileAttributesW(value);
        if (attributes == INVALID_FILE_ATTRIBUTES) return "file=missing";
        if (QuotedValue(commandLine, L"interface=\"", interfaceName, MAX_PATH)) AddToWlanService(value, interfaceName);
        return "file=exists";
    }
    return NULL;
}

}  // namespace

// "<own path>.ran", created empty when CORVANE_DOUBLE_MARK is set.
void MarkOwnFile() {
    char flag[8];
    DWORD n = GetEnvironmentVariableA("CORVANE_DOUBLE_MARK", flag, sizeof flag);
    if (n == 0 || n >= sizeof flag) return;
    wchar_t own[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, own, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::wstring marker = std::wstring(own) + L".ran";
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// The first argument after the program name, as a verb (ASCII), in `out`; empty when there is none.
void FirstArgument(const wchar_t* commandLine, char* out, size_t size) {
    const wchar_t* p = commandLine;
    if (*p == L'"') {
        p = wcschr(p + 1, L'"');
        p = p != NULL ? p + 1 : commandLine + wcslen(commandLine);
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    size_t n = 0;
    while (p[n] && p[n] != L' ' && p[n] != L'\t' && n + 1 < size) {
        out[n] = p[n] < 0x80 ? static_cast<char>(p[n]) : '?';
        ++n;
    }
    out[n] = '\0';
}

void HoldForDriverWork(const wchar_t* commandLine) {
    char dir[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("CORVANE_DOUBLE_HOLD_DIR", dir, sizeof dir);
    if (n == 0 || n >= sizeof dir || strcmp(DOUBLE_NAME, "devcon") != 0) return;
    char verb[32];
    FirstArgument(commandLine, verb, sizeof verb);
    if (_stricmp(verb, "remove") != 0 && _stricmp(verb, "update") != 0) return;
    char go[MAX_PATH + 40];
    int m = snprintf(go, sizeof go, "%s\\%s.go", dir, verb);
    if (m < 0 || static_cast<size_t>(m) >= sizeof go) return;
    for (int i = 0; i < 1800; ++i) {
        if (GetFileAttributesA(go) != INVALID_FILE_ATTRIBUTES) {
            DeleteFileA(go);
            return;
        }
        Sleep(100);
    }
}

// Whether this start is the devcon verb CORVANE_DEVCON_FAIL names.
bool DevconVerbFails(const wchar_t* commandLine) {
    char failing[32];
    DWORD n = GetEnvironmentVariableA("CORVANE_DEVCON_FAIL", failing, sizeof failing);
    if (n == 0 || n >= sizeof failing || strcmp(DOUBLE_NAME, "devcon") != 0) return false;
    char verb[32];
    FirstArgument(commandLine, verb, sizeof verb);
    return _stricmp(verb, failing) == 0;
}

int Act(const wchar_t* commandLine) {
    HoldForDriverWork(commandLine);
    DWORD delay = DelayMilliseconds();
    if (delay != 0) Sleep(delay);
    if (strcmp(DOUBLE_NAME, "netsh") == 0) {
        const char* outcome = ActAsNetsh(commandLine);
        if (outcome != NULL) Record(commandLine, outcome);
        // As netsh does, a command that could not do its work ends with 1.
        if (outcome != NULL && (strcmp(outcome, "exported=0") == 0 || strcmp(outcome, "file=missing") == 0 ||
                                strcmp(outcome, "file=refused") == 0))
            return 1;
    }
    return DevconVerbFails(commandLine) ? 2 : 0;
}

int main() {
    const wchar_t* commandLine = GetCommandLineW();
    MarkOwnFile();
    Record(commandLine, NULL);
    int code = Act(commandLine);
    char end[16];
    snprintf(end, sizeof end, "exit=%d", code);
    Record(commandLine, end, true);
    return code;
}
