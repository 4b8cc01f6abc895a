// winsim's shared state. One simulated machine per process, reset by winsim::Reset().
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winsim/control.h"

namespace winsim {
namespace detail {

// Counts the call and tells whether an injected fault makes it fail (the error to report, or 0).
// `function` is a string literal naming an entry of the function list in core.cpp.
DWORD Enter(const char* function);
// Set by a wide call just before it hands its work to the ANSI twin: that twin's Enter then
// counts the wide name. A string literal from the function list.
extern const char* g_wideName;
// Whether the timeline is kept: a winsim function skips building an event's text when it is not.
bool Recording();

// Case-insensitive over ASCII letters, as the registry and file system compare names.
std::string Upper(const std::string& s);
bool EqualNoCase(const std::string& a, const std::string& b);

// Wide text and winsim's own texts: names are kept as UTF-8, and the wide calls convert.
std::string Utf8(const wchar_t* text);
std::string Utf8(const wchar_t* text, size_t count);
std::wstring Wide(const std::string& utf8);

// Runs the world's scheduled actions that are due at or before `t` and moves the clock there.
void AdvanceTo(DWORD t);
// Earliest scheduled action time, or false when none is pending.
bool NextActionTime(DWORD* t);

// The WLAN API's function `name` when `module` is a loaded wlanapi.dll (wlan.cpp), else null.
FARPROC WlanExport(const std::string& name);
// What the kernel knows, read without a counted call: whether the program runs under WOW64, and its path.
bool UnderWow64();
std::string ProgramPath();

void ResetRegistry();
void ResetKernel();
void ResetUser();
void ResetWlan();

extern DWORD g_lastError;

}  // namespace detail
}  // namespace winsim
