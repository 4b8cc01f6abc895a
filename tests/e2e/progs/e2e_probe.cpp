// e2e_probe.exe: the end-to-end scripts' hands inside a Wine prefix. It sets up and reads back
// registry fixtures, waits for and closes windows, and watches the tool's window.
//
//   e2e_probe set-string KEY NAME TEXT        HKLM\KEY, a REG_SZ value (keys created as needed)
//   e2e_probe set-wstring KEY NAME TEXT       the same, written as wide text, so that TEXT keeps
//                                             letters the ANSI code page cannot spell
//   e2e_probe acp                             "acp=N lstroke=0|1": the ANSI code page, and whether
//                                             it spells the letter Ł
//   e2e_probe set-profiles KEY FIRST COUNT SIZE  "Static#nnnn" REG_BINARY values of SIZE bytes
//                                                (12 to 4096) whose content names their index
//                                                and their size
//   e2e_probe make-key KEY                    creates HKLM\KEY
//   e2e_probe delete-tree KEY                 removes HKLM\KEY and everything below it
//   e2e_probe dump KEY                        one line per value: name, type, size, check result
//                                             ("pattern=N": profile N exactly; "pattern=N+zeros":
//                                             profile N, then zeros to exactly 890 bytes; or
//                                             "other"), or
//                                             "missing" when the key does not exist
//   e2e_probe wait-window CLASS TITLE MS      exit 0 once the window exists, 1 after MS
//   e2e_probe wait-ready CLASS TITLE MS       exit 0 once the window exists and its program waits
//                                             in its message loop with nothing left to handle,
//                                             1 after MS or when it ended
//   e2e_probe close-window CLASS TITLE        WM_CLOSE to it and wait until it is gone
//   e2e_probe wait-gone MS NAME...           exit 0 once no process runs whose image is one of the
//                                             NAMEs (e.g. netsh.exe), waiting on each by its
//                                             handle; 1 when one still runs after MS
//   e2e_probe watch-title TITLE MS            samples every 50 ms for MS: how often a top-level
//                                             window with that title existed, how often it was
//                                             visible, and how often late: visible again after
//                                             it had been seen hidden, or still visible 500 ms
//                                             after it was first seen visible
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// After windows.h, whose types they use.
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A profile's bytes name it: a tag, its index and its size as 32-bit little-endian numbers, then
// bytes drawn from both, never zero. No two indexes share a content, and a value cut short, padded
// or shifted no longer reads as any profile.
const size_t kHeadBytes = 12;
// The size of every profile value the tool writes.
const size_t kStoredBytes = 890;

BYTE PatternByte(unsigned index, size_t at) {
    unsigned x = index * 2654435761u ^ static_cast<unsigned>(at) * 2246822519u;
    x ^= x >> 15;
    x *= 2654435761u;
    x ^= x >> 13;
    return static_cast<BYTE>(x | 1);
}

void PutLe(BYTE* at, unsigned v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}

unsigned GetLe(const BYTE* at) {
    unsigned v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}

std::vector<BYTE> ProfileBytes(unsigned index, size_t size) {
    std::vector<BYTE> d(size);
    BYTE head[kHeadBytes] = {'C', 'V', 'P', ':'};
    PutLe(head + 4, index);
    PutLe(head + 8, static_cast<unsigned>(size));
    for (size_t j = 0; j < size; ++j) d[j] = j < kHeadBytes ? head[j] : PatternByte(index, j);
    return d;
}

int SetString(const char* key, const char* name, const char* text) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return 2;
    LONG r = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(h);
    return r == ERROR_SUCCESS ? 0 : 3;
}

int SetProfiles(const char* key, int first, int count, int size) {
    // A profile too short to carry its own name could not be told from another.
    if (first < 0 || count < 0 || size < static_cast<int>(kHeadBytes) || size > 4096) return 64;
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return 2;
    for (int i = first; i < first + count; ++i) {
        std::vector<BYTE> data = ProfileBytes(static_cast<unsigned>(i), static_cast<size_t>(size));
        char name[32];
        std::snprintf(name, sizeof name, "Static#%04d", i);
        if (RegSetValueExA(h, name, 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())) != ERROR_SUCCESS) {
            RegCloseKey(h);
            return 3;
        }
    }
    RegCloseKey(h);
    return 0;
}

int MakeKey(const char* key) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return 2;
    RegCloseKey(h);
    return 0;
}

LONG DeleteTree(HKEY parent, const char* key) {
    HKEY h;
    LONG r = RegOpenKeyExA(parent, key, 0, KEY_ALL_ACCESS, &h);
    if (r != ERROR_SUCCESS) return r;
    for (;;) {
        char child[256];
        DWORD len = sizeof child;
        if (RegEnumKeyExA(h, 0, child, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (DeleteTree(h, child) != ERROR_SUCCESS) break;
    }
    RegCloseKey(h);
    return RegDeleteKeyA(parent, key);
}

// What a value holds, as the scripts check it: one profile exactly, at its own size
// ("pattern=N"), or that profile followed by zeros to exactly the size the tool stores
// ("pattern=N+zeros"); anything else, a cut, a longer padding, bytes of another profile, is
// "other".
std::string Classify(const std::vector<BYTE>& d) {
    if (d.size() < kHeadBytes || std::memcmp(d.data(), "CVP:", 4) != 0) return "other";
    unsigned index = GetLe(d.data() + 4);
    size_t size = GetLe(d.data() + 8);
    if (size < kHeadBytes || size > d.size()) return "other";
    if (ProfileBytes(index, size) != std::vector<BYTE>(d.begin(), d.begin() + static_cast<long>(size))) return "other";
    char out[64];
    if (d.size() == size) {
        std::snprintf(out, sizeof out, "pattern=%u", index);
        return out;
    }
    if (d.size() != kStoredBytes) return "other";
    for (size_t j = size; j < d.size(); ++j)
        if (d[j] != 0) return "other";
    std::snprintf(out, sizeof out, "pattern=%u+zeros", index);
    return out;
}

int Dump(const char* key) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) {
        std::printf("missing\n");
        return 0;
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLen = sizeof name;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueA(h, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::vector<BYTE> data(size ? size : 1);
        DWORD got = size;
        RegQueryValueExA(h, name, nullptr, &type, data.data(), &got);
        data.resize(got);
        std::printf("%s type=%lu size=%lu %s\n", name, static_cast<unsigned long>(type),
                    static_cast<unsigned long>(got), type == REG_SZ ? "text" : Classify(data).c_str());
    }
    RegCloseKey(h);
    return 0;
}

// The window, once it exists; NULL after MS.
HWND FindWindowWithin(const char* cls, const char* title, int ms) {
    for (int waited = 0; waited <= ms; waited += 50) {
        if (HWND window = FindWindowA(cls, title)) return window;
        Sleep(50);
    }
    return NULL;
}

int WaitWindow(const char* cls, const char* title, int ms) { return FindWindowWithin(cls, title, ms) != NULL ? 0 : 1; }

// A window can be found as soon as it is made, before its thread reads a single message; a line
// sent to it then waits in its queue, on a slow machine past the sender's timeout.
int WaitReady(const char* cls, const char* title, int ms) {
    DWORD start = GetTickCount();
    HWND window = FindWindowWithin(cls, title, ms);
    DWORD pid = 0;
    if (window == NULL || GetWindowThreadProcessId(window, &pid) == 0) return 1;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (process == NULL) return 1;
    DWORD spent = GetTickCount() - start;
    DWORD left = spent < static_cast<DWORD>(ms) ? static_cast<DWORD>(ms) - spent : 0;
    // WaitForInputIdle also returns 0 for a program that ended: ready means still running.
    int rc = WaitForInputIdle(process, left) == 0 && WaitForSingleObject(process, 0) == WAIT_TIMEOUT ? 0 : 1;
    CloseHandle(process);
    return rc;
}

int CloseWindow(const char* cls, const char* title) {
    HWND w = FindWindowA(cls, title);
    if (!w) return 0;
    PostMessageA(w, WM_CLOSE, 0, 0);
    for (int waited = 0; waited < 10000; waited += 50) {
        if (!IsWindow(w)) return 0;
        Sleep(50);
    }
    return 1;
}

// One look at the running processes: the id of one whose image is among names, or 0 when none is.
// -1 when the list cannot be taken.
long long RunningOneOf(char** names, int count) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    long long found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && found == 0; more = Process32NextW(snapshot, &entry)) {
        const wchar_t* base = std::wcsrchr(entry.szExeFile, L'\\');
        base = base != nullptr ? base + 1 : entry.szExeFile;
        char name[MAX_PATH];
        if (WideCharToMultiByte(CP_ACP, 0, base, -1, name, sizeof name, nullptr, nullptr) == 0) continue;
        for (int i = 0; i < count; ++i)
            if (lstrcmpiA(name, names[i]) == 0) found = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return found;
}

// Until no such process is left: each one found is waited for by its handle, then the list is
// taken again, so that one started meanwhile is waited for as well.
int WaitGone(int ms, char** names, int count) {
    DWORD start = GetTickCount();
    for (;;) {
        long long pid = RunningOneOf(names, count);
        if (pid == 0) return 0;
        DWORD spent = GetTickCount() - start;
        if (pid < 0 || spent >= static_cast<DWORD>(ms)) return 1;
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
        if (process == nullptr) {
            Sleep(50);  // ended between the look and the open
            continue;
        }
        DWORD waited = WaitForSingleObject(process, static_cast<DWORD>(ms) - spent);
        CloseHandle(process);
        if (waited != WAIT_OBJECT_0) return 1;
    }
}

int WatchTitle(const char* title, int ms) {
    int existed = 0, visible = 0, visibleLate = 0;
    DWORD start = GetTickCount();
    // A dialog is shown once its initialisation has ended and hides on its first paint; how long
    // the initialisation takes depends on the machine's load, so the clock starts when the
    // window is first seen visible. Late is visible again after it was seen hidden, or still
    // visible 500 ms after it was first seen so.
    bool seenVisible = false, hiddenSince = false;
    DWORD firstVisible = 0;
    while (static_cast<int>(GetTickCount() - start) < ms) {
        HWND w = FindWindowA(nullptr, title);
        if (w) {
            ++existed;
            if (IsWindowVisible(w)) {
                ++visible;
                if (!seenVisible) firstVisible = GetTickCount();
                seenVisible = true;
                if (hiddenSince || GetTickCount() - firstVisible > 500) ++visibleLate;
            } else if (seenVisible) {
                hiddenSince = true;
            }
        }
        Sleep(50);
    }
    std::printf("existed=%d visible=%d visible-late=%d\n", existed, visible, visibleLate);
    return 0;
}

}  // namespace

// The command line's arguments as wide text: argv is in the ANSI code page, which may bend them.
std::wstring WideArgument(int index) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring out = args != nullptr && index < count ? args[index] : L"";
    LocalFree(args);
    return out;
}

int SetWideString(const char* key, int nameIndex, int textIndex) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return 2;
    std::wstring name = WideArgument(nameIndex);
    std::wstring text = WideArgument(textIndex);
    LONG r = RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    return r == ERROR_SUCCESS ? 0 : 3;
}

int ShowCodePage() {
    const wchar_t letter[] = {0x141, 0};
    char out[8] = {};
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, 0, letter, -1, out, sizeof out, nullptr, GetACP() == CP_UTF8 ? nullptr : &usedDefault);
    std::printf("acp=%u lstroke=%d\n", GetACP(), usedDefault || out[0] == '?' || out[0] == 'L' ? 0 : 1);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    std::string cmd = argv[1];
    if (cmd == "set-string" && argc == 5) return SetString(argv[2], argv[3], argv[4]);
    if (cmd == "set-wstring" && argc == 5) return SetWideString(argv[2], 3, 4);
    if (cmd == "acp" && argc == 2) return ShowCodePage();
    if (cmd == "set-profiles" && argc == 6)
        return SetProfiles(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (cmd == "make-key" && argc == 3) return MakeKey(argv[2]);
    if (cmd == "delete-tree" && argc == 3) {
        LONG r = DeleteTree(HKEY_LOCAL_MACHINE, argv[2]);
        return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND ? 0 : 2;
    }
    if (cmd == "dump" && argc == 3) return Dump(argv[2]);
    if (cmd == "wait-window" && argc == 5) return WaitWindow(argv[2], argv[3], std::atoi(argv[4]));
    if (cmd == "wait-ready" && argc == 5) return WaitReady(argv[2], argv[3], std::atoi(argv[4]));
    if (cmd == "close-window" && argc == 4) return CloseWindow(argv[2], argv[3]);
    if (cmd == "wait-gone" && argc >= 4) return WaitGone(std::atoi(argv[2]), argv + 3, argc - 3);
    if (cmd == "watch-title" && argc == 4) return WatchTitle(argv[2], std::atoi(argv[3]));
    return 64;
}
