// Turning WOW64 file-system redirection off and back on around the starts of netsh.
#include "process/redirection.h"

#include <cstdio>

#include "platform/handles.h"
#include "report/trace.h"

namespace {
typedef BOOL(WINAPI* DisableFn)(PVOID*);
}  // namespace

ScopedRedirectionOff::ScopedRedirectionOff(bool wanted) : m_revert(nullptr), m_saved(nullptr) {
    if (!wanted) return;
    // Only a 64-bit Windows asks, and every one has both functions: not reaching them is a fault
    // of the system, and the 32-bit netsh that then runs may not know the wireless service, so the
    // viewer is told, as when turning redirection off fails.
    const char* unreached = "";
    DisableFn disable = LOOK_UP_FUNCTION(DisableFn, "kernel32", Wow64DisableWow64FsRedirection, &unreached);
    // Turning off what could not be turned back on would leave the rest of the run redirected.
    RevertFn revert = disable != nullptr
                          ? LOOK_UP_FUNCTION(RevertFn, "kernel32", Wow64RevertWow64FsRedirection, &unreached)
                          : nullptr;
    if (revert == nullptr) {
        TraceLine("[Redirection]could not reach %s (error %lu); the 32-bit netsh runs", unreached,
                  static_cast<unsigned long>(GetLastError()));
        return;
    }
    if (!disable(&m_saved)) {
        TraceLine("[Redirection]could not turn file-system redirection off (error %lu); the 32-bit netsh runs",
                  static_cast<unsigned long>(GetLastError()));
        return;
    }
    m_revert = revert;
}

ScopedRedirectionOff::~ScopedRedirectionOff() {
    if (m_revert != nullptr) m_revert(m_saved);
}
