// Turning WOW64 file-system redirection off and back on around the starts of netsh.
#include "process/redirection.h"

#include <cstdio>

#include "platform/handles.h"
#include "process/trace.h"

namespace {
typedef BOOL(WINAPI* DisableFn)(PVOID*);
}  // namespace

CHECK_SDK_TYPE(DisableFn, Wow64DisableWow64FsRedirection);

ScopedRedirectionOff::ScopedRedirectionOff(bool wanted) : m_revert(nullptr), m_saved(nullptr) {
    if (!wanted) return;
    CHECK_SDK_TYPE(RevertFn, Wow64RevertWow64FsRedirection);
    // Only a 64-bit Windows asks, and every one has both functions: not reaching them is a fault
    // of the system, and the 32-bit netsh that then runs may not know the wireless service, so the
    // viewer is told, as when turning redirection off fails.
    const char* notReached = "[Redirection]could not reach %s (error %lu); the 32-bit netsh runs";
    // Never released: kernel32 stays mapped for the process's whole life.
    HMODULE kernel32 = LoadLibraryA("kernel32.dll");
    if (kernel32 == nullptr) {
        TraceLine(notReached, "kernel32", static_cast<unsigned long>(GetLastError()));
        return;
    }
    DisableFn disable = ProcAs<DisableFn>(GetProcAddress(kernel32, "Wow64DisableWow64FsRedirection"));
    if (disable == nullptr) {
        TraceLine(notReached, "Wow64DisableWow64FsRedirection", static_cast<unsigned long>(GetLastError()));
        // cppcheck-suppress resourceLeak ; kernel32 is kept on purpose, see above
        return;
    }
    RevertFn revert = ProcAs<RevertFn>(GetProcAddress(kernel32, "Wow64RevertWow64FsRedirection"));
    // Turning off what could not be turned back on would leave the rest of the run redirected.
    if (revert == nullptr) {
        TraceLine(notReached, "Wow64RevertWow64FsRedirection", static_cast<unsigned long>(GetLastError()));
        // cppcheck-suppress resourceLeak ; as above
        return;
    }
    if (!disable(&m_saved)) {
        TraceLine("[Redirection]could not turn file-system redirection off (error %lu); the 32-bit netsh runs",
                  static_cast<unsigned long>(GetLastError()));
        // cppcheck-suppress resourceLeak ; as above
        return;
    }
    m_revert = revert;
    // cppcheck-suppress resourceLeak ; as above
}

ScopedRedirectionOff::~ScopedRedirectionOff() {
    if (m_revert != nullptr) m_revert(m_saved);
}
