// A stand-in that ends with a chosen exit code, to play a program an installer reads the status of
// (corvane.exe in the installer examples' tables) without doing any of its work.
//
// The code comes from the environment variable CORVANE_EXIT_<WORD>, where <WORD> is the first
// word of the command line after the program's name, without a leading '/', in capitals:
// "corvane.exe /b /newer ..." reads CORVANE_EXIT_B, "... /r ..." CORVANE_EXIT_R. The value is a
// number in decimal or, with 0x, hexadecimal (0xC0000005 plays a crash); unset or not a number,
// the code is 0. The process ends through ExitProcess with that code, so its parent reads exactly
// what it would read of a program that crashed or failed with it.
//
// Like the devcon and netsh doubles, it records its start and its end in the file named by
// CORVANE_DOUBLE_LOG ("<ms>\t<command line>" and "<ms>\t<command line>\texit=<code>\tend"), so a
// test sees which command lines the installer gave it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

unsigned long long EpochMilliseconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return ticks / 10000ULL - 11644473600000ULL;
}

void Record(const std::string& commandLine, const char* tail) {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("CORVANE_DOUBLE_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    std::string line = std::to_string(EpochMilliseconds()) + "\t" + commandLine + tail + "\n";
    HANDLE log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, NULL);
    CloseHandle(log);
}

// The first word after the program's name (quoted or not), without a leading '/', in capitals.
std::string FirstWord(const char* commandLine) {
    const char* p = commandLine;
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) {}
        if (*p) ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '/') ++p;
    std::string word;
    for (; *p && *p != ' ' && *p != '\t'; ++p)
        word += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
    return word;
}

UINT ChosenCode(const std::string& word) {
    std::string name = "CORVANE_EXIT_" + word;
    char value[32];
    DWORD n = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
    if (n == 0 || n >= sizeof value) return 0;
    char* end = NULL;
    unsigned long code = strtoul(value, &end, 0);
    return (end != value && *end == '\0') ? static_cast<UINT>(code) : 0;
}

}  // namespace

int main() {
    std::string commandLine = GetCommandLineA();
    Record(commandLine, "");
    UINT code = ChosenCode(FirstWord(commandLine.c_str()));
    char tail[40];
    snprintf(tail, sizeof tail, "\texit=%d\tend", static_cast<int>(code));
    Record(commandLine, tail);
    ExitProcess(code);
}
