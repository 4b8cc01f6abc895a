// run_exact.exe "COMMAND LINE": starts COMMAND LINE exactly as given (a trailing blank included,
// which a shell's argument list cannot carry) and waits up to 60 s for it to end. Exit status:
// the program's, or 1 when it could not be started, 2 when it was still running.
#include <windows.h>

#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    std::vector<char> line(argv[1], argv[1] + std::strlen(argv[1]) + 1);
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return 1;
    CloseHandle(process.hThread);
    DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 2;
    if (waited == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
