// winsim kernel32: the executable's path, the system and Windows folders and the environment.
#include <algorithm>

#include "kernel_state.h"

namespace winsim {

const char* const kSystemFolder = "C:\\Windows\\system32";
const char* const kWindowsFolder = "C:\\Windows";

using namespace kernel;

void SetModuleFileName(const std::string& path) { k().moduleFileName = path; }
void SetModuleFileNameResult(DWORD length, DWORD error) {
    k().forcedModuleLength = length;
    k().forcedModuleError = error;
}
void SetEnvironment(const std::string& name, const std::string& value) { k().environment[detail::Upper(name)] = value; }
void RemoveEnvironment(const std::string& name) { k().environment.erase(detail::Upper(name)); }

}  // namespace winsim

using namespace winsim;
using namespace winsim::kernel;

// The ANSI and the wide form of each call below share one body, whose `function` names the form
// called (it is what the call is counted and faulted under). winsim keeps its texts as UTF-8: an
// ANSI call gives them as they are, a wide one converted, and counts in its own characters.
namespace {

const std::string& InCallerChars(const std::string& utf8, LPSTR) { return utf8; }
std::wstring InCallerChars(const std::string& utf8, LPWSTR) { return detail::Wide(utf8); }

// Up to `size` characters of `text` into `out`, and a terminator after them where `size` leaves
// room: the way GetModuleFileName fills a buffer.
template <typename Char>
void FillBuffer(const std::basic_string<Char>& text, Char* out, DWORD size) {
    size_t n = std::min<size_t>(text.size(), size);
    std::copy(text.begin(), text.begin() + static_cast<long>(n), out);
    if (n < size) out[n] = 0;
}

// The length without the terminator, or the size needed (terminator included) when the buffer
// is too small: the way the folder and environment calls answer.
template <typename Char>
DWORD GiveText(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    DWORD length = static_cast<DWORD>(text.size());
    if (buffer == nullptr || size <= length) return length + 1;
    FillBuffer(text, buffer, size);
    return length;
}

// The length without the terminator, or the buffer filled to its size without a terminator (as
// XP does) and ERROR_INSUFFICIENT_BUFFER.
template <typename Char>
DWORD ModuleFileName(const char* function, Char* buffer, DWORD size) {
    if (DWORD e = detail::Enter(function)) {
        SetLastError(e);
        return 0;
    }
    const auto& path = InCallerChars(k().moduleFileName, buffer);
    if (k().forcedModuleError || k().forcedModuleLength) {
        SetLastError(k().forcedModuleError);
        DWORD n = std::min(k().forcedModuleLength, size);
        if (n && buffer) FillBuffer(path.substr(0, n), buffer, size);
        return n;
    }
    if (size == 0) return 0;
    FillBuffer(path, buffer, size);
    if (path.size() >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(path.size());
}

template <typename Char>
UINT Folder(const char* function, const char* folder, Char* buffer, UINT size) {
    if (DWORD e = detail::Enter(function)) {
        SetLastError(e);
        return 0;
    }
    return GiveText(InCallerChars(folder, buffer), buffer, size);
}

template <typename Char>
DWORD Environment(const char* function, const std::string& name, Char* buffer, DWORD size) {
    if (DWORD e = detail::Enter(function)) {
        SetLastError(e);
        return 0;
    }
    auto it = k().environment.find(detail::Upper(name));
    if (it == k().environment.end()) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return GiveText(InCallerChars(it->second, buffer), buffer, size);
}

}  // namespace

DWORD WINAPI GetModuleFileNameA(HMODULE, LPSTR lpFilename, DWORD nSize) {
    return ModuleFileName("GetModuleFileNameA", lpFilename, nSize);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return Folder("GetSystemDirectoryA", kSystemFolder, lpBuffer, uSize);
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return Folder("GetWindowsDirectoryA", kWindowsFolder, lpBuffer, uSize);
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    return Environment("GetEnvironmentVariableA", lpName ? lpName : "", lpBuffer, nSize);
}

DWORD WINAPI GetModuleFileNameW(HMODULE, LPWSTR lpFilename, DWORD nSize) {
    return ModuleFileName("GetModuleFileNameW", lpFilename, nSize);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return Folder("GetSystemDirectoryW", kSystemFolder, lpBuffer, uSize);
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return Folder("GetWindowsDirectoryW", kWindowsFolder, lpBuffer, uSize);
}

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    return Environment("GetEnvironmentVariableW", detail::Utf8(lpName), lpBuffer, nSize);
}
