// File-system redirection of a 32-bit process on 64-bit Windows, turned off for as long as one
// holder lives.
#pragma once
#include "platform/win32.h"

// When `wanted`, turns the thread's file-system redirection off, so that System32 is the 64-bit
// system's folder; the destructor turns it back on, and only when it was turned off here.
// kernel32 and both functions are looked up afresh for every holder, never imported: Windows
// XP's kernel32 has neither (and is never asked). When kernel32 or either function cannot be
// reached, or turning redirection off fails, redirection is left as it is and one trace line says
// so; the work goes on, with the 32-bit netsh.
class ScopedRedirectionOff {
public:
    explicit ScopedRedirectionOff(bool wanted);
    ~ScopedRedirectionOff();
    ScopedRedirectionOff(const ScopedRedirectionOff&) = delete;
    ScopedRedirectionOff& operator=(const ScopedRedirectionOff&) = delete;

private:
    typedef BOOL(WINAPI* RevertFn)(PVOID);
    RevertFn m_revert;  // set only once redirection is off
    PVOID m_saved;
};
