// A recording stand-in for devcon.exe and netsh.exe (built once per name, DOUBLE_NAME says which).
//
// Every start appends one line to the file named by CORVANE_DOUBLE_LOG (nothing is recorded when
// it is unset):
//
//   <ms>\t<command line>
//
// <ms> is the wall-clock time of the start in milliseconds since 1970-01-01 UTC, so that a test
// script can set it against its own clock (`date +%s%3N`); <command line> is the whole command
// line exactly as the program received it. The line is written in one append as soon as the
// program starts, before any delay, so it tells when the tool started the command.
//
// The netsh double also acts, after the delay:
//   wlan export profile folder="X" interface="Y"   writes two profile files, "Y-CorvaneHome.xml"
//                                                   and "Y-CorvaneOffice.xml", into X when X is
//                                                   an existing folder; outcome "exported=2", or
//                                                   "exported=0" when X is not a folder
//   wlan add profile filename="F" interface="Y"    outcome "file=exists" or "file=missing"
// The outcome goes in a second line, "<ms>\t<command line>\t<outcome>", once the double has acted:
// a line with two fields is a start, a line with three is what that start did.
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
// Slowness: CORVANE_<NAME>_DELAY_MS (CORVANE_NETSH_DELAY_MS, CORVANE_DEVCON_DELAY_MS), or else
// CORVANE_DOUBLE_DELAY_MS, makes the program wait that many milliseconds before it acts and exits.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void Record(const char* commandLine, const char* outcome) {
    static char line[40000];
    int n = outcome != NULL
                ? snprintf(line, sizeof line, "%llu\t%s%s\t%s\n", EpochMilliseconds(), DOUBLE_TAG_TEXT, commandLine, outcome)
                : snprintf(line, sizeof line, "%llu\t%s%s\n", EpochMilliseconds(), DOUBLE_TAG_TEXT, commandLine);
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
bool QuotedValue(const char* commandLine, const char* key, char* out, size_t size) {
    const char* start = strstr(commandLine, key);
    if (start == NULL) return false;
    start += strlen(key);
    const char* end = strchr(start, '"');
    if (end == NULL || static_cast<size_t>(end - start) >= size) return false;
    memcpy(out, start, static_cast<size_t>(end - start));
    out[end - start] = '\0';
    return true;
}

bool IsFolder(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WriteProfile(const char* folder, const char* interfaceName, const char* profile) {
    char path[MAX_PATH];
    size_t len = strlen(folder);
    const char* separator = len > 0 && folder[len - 1] == '\\' ? "" : "\\";
    int n = snprintf(path, sizeof path, "%s%s%s-%s.xml", folder, separator, interfaceName, profile);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;
    char xml[1024];
    int size = snprintf(xml, sizeof xml,
                        "<?xml version=\"1.0\"?>\r\n"
                        "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\r\n"
                        "\t<name>%s</name>\r\n"
                        "\t<SSIDConfig><SSID><name>%s</name></SSID></SSIDConfig>\r\n"
                        "\t<connectionType>ESS</connectionType>\r\n"
                        "</WLANProfile>\r\n",
                        profile, profile);
    if (size < 0 || static_cast<size_t>(size) >= sizeof xml) return false;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, xml, static_cast<DWORD>(size), &written, NULL);
    CloseHandle(file);
    return ok && written == static_cast<DWORD>(size);
}

// What the netsh double does with its command line; null when it does nothing.
const char* ActAsNetsh(const char* commandLine) {
    static char outcome[32];
    char value[MAX_PATH];
    char interfaceName[MAX_PATH];
    if (strstr(commandLine, "wlan export profile") != NULL && QuotedValue(commandLine, "folder=\"", value, sizeof value) &&
        QuotedValue(commandLine, "interface=\"", interfaceName, sizeof interfaceName)) {
        int written = 0;
        if (IsFolder(value)) {
            written += WriteProfile(value, interfaceName, "CorvaneHome") ? 1 : 0;
            written += WriteProfile(value, interfaceName, "CorvaneOffice") ? 1 : 0;
        }
        snprintf(outcome, sizeof outcome, "exported=%d", written);
        return outcome;
    }
    if (strstr(commandLine, "wlan add profile") != NULL && QuotedValue(commandLine, "filename=\"", value, sizeof value)) {
        DWORD attributes = GetFileAttributesA(value);
        return attributes != INVALID_FILE_ATTRIBUTES ? "file=exists" : "file=missing";
    }
    return NULL;
}

}  // namespace

// "<own path>.ran", created empty when CORVANE_DOUBLE_MARK is set.
void MarkOwnFile() {
    char flag[8];
    DWORD n = GetEnvironmentVariableA("CORVANE_DOUBLE_MARK", flag, sizeof flag);
    if (n == 0 || n >= sizeof flag) return;
    char own[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, own, sizeof own);
    if (length == 0 || length >= sizeof own) return;
    char marker[MAX_PATH + 8];
    int m = snprintf(marker, sizeof marker, "%s.ran", own);
    if (m < 0 || static_cast<size_t>(m) >= sizeof marker) return;
    HANDLE file = CreateFileA(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// The first argument after the program name, as a verb, in `out`; empty when there is none.
void FirstArgument(const char* commandLine, char* out, size_t size) {
    const char* p = commandLine;
    if (*p == '"') {
        p = strchr(p + 1, '"');
        p = p != NULL ? p + 1 : commandLine + strlen(commandLine);
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t' && n + 1 < size) ++n;
    memcpy(out, p, n);
    out[n] = '\0';
}

void HoldForDriverWork(const char* commandLine) {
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

int main() {
    const char* commandLine = GetCommandLineA();
    MarkOwnFile();
    Record(commandLine, NULL);
    HoldForDriverWork(commandLine);
    DWORD delay = DelayMilliseconds();
    if (delay != 0) Sleep(delay);
    if (strcmp(DOUBLE_NAME, "netsh") == 0) {
        const char* outcome = ActAsNetsh(commandLine);
        if (outcome != NULL) Record(commandLine, outcome);
    }
    return 0;
}
