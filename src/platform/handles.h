// Small owners for what the platform hands out, so that an early return cannot leak it.
#pragma once
#include "platform/texts.h"
#include "platform/wide_text.h"
#include "platform/win32.h"

#ifdef _WIN32
#include <type_traits>
#endif

// One registry key opened by the tool. Closed when the holder goes out of scope; a key whose
// opening failed holds nothing and is never passed to RegCloseKey.
class ScopedKey {
public:
    ScopedKey() : m_hKey(nullptr) {}
    ~ScopedKey() { Close(); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;

    // Closes what was held first, so one holder can walk a list of keys.
    LSTATUS Open(HKEY root, const char* path, REGSAM access) {
        Close();
        HKEY key = nullptr;
        LSTATUS status = RegOpenKeyExA(root, path, 0, access, &key);
        if (status == ERROR_SUCCESS) m_hKey = key;
        return status;
    }
    void Close() {
        if (m_hKey != nullptr) {
            RegCloseKey(m_hKey);
            m_hKey = nullptr;
        }
    }
    HKEY Get() const { return m_hKey; }

private:
    HKEY m_hKey;
};

// One file handle opened by the tool, closed on every path. Close() may come early: a file
// half written is closed before it is removed.
class ScopedFile {
public:
    explicit ScopedFile(HANDLE file) : m_file(file) {}
    ~ScopedFile() { Close(); }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    void Close() {
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    HANDLE Get() const { return m_file; }

private:
    HANDLE m_file;
};

// A function looked up by name at run time, as the type the caller knows it to have.
// GetProcAddress gives every export the one generic type FARPROC; going through void(*)()
// (the type GCC treats as "any function") keeps -Wcast-function-type quiet without hiding a
// cast between two real signatures anywhere else.
template <typename Fn>
inline Fn ProcAs(FARPROC proc) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

// Fails to compile, on the Windows builds, when `Fn` is not the type the SDK declares for the
// export, so that a looked-up function is never called through a signature of our own invention.
// The SDK's function is named only inside decltype, which is never evaluated: no import comes of
// it, and the tool still loads on a system without the export. winsim declares none of the
// functions the tool looks up, so its builds have nothing to check against.
#ifdef _WIN32
template <typename Fn, typename Declared>
struct SdkType {
    static_assert(std::is_same<Fn, Declared>::value, "a looked-up function's type is not the SDK's");
    static constexpr bool checked = true;
};
#define SDK_TYPE_CHECKED(Fn, function) SdkType<Fn, decltype(&::function)>::checked
#else
#define SDK_TYPE_CHECKED(Fn, function) true
#endif

// Looks `function` up in `module`, a module every process of the tool already has mapped (so it is
// neither loaded nor released here), as `Fn`. On failure returns null, GetLastError() says why and
// `*unreached`, when asked for, names what was missing: the module or the function.
template <typename Fn>
inline Fn LookUpFunction(const char* module, const char* function, const char** unreached) {
    HMODULE handle = GetModuleHandleA(module);
    if (handle == nullptr) {
        if (unreached != nullptr) *unreached = module;
        return nullptr;
    }
    Fn found = ProcAs<Fn>(GetProcAddress(handle, function));
    if (found == nullptr && unreached != nullptr) *unreached = function;
    return found;
}

// The same in a module the caller loaded and still holds (a ScopedSystemLibrary's).
template <typename Fn>
inline Fn LookUpFunction(HMODULE module, const char* function, const char** unreached) {
    Fn found = module != nullptr ? ProcAs<Fn>(GetProcAddress(module, function)) : nullptr;
    if (found == nullptr && unreached != nullptr) *unreached = function;
    return found;
}

// The one way the tool looks a function up: by its SDK name, type-checked and found in one step,
// so the check cannot be left out. `module` is either the name GetModuleHandleA takes ("kernel32":
// the ".dll" is understood) or the handle of a library the caller holds.
#define LOOK_UP_FUNCTION(Fn, module, function, unreached) \
    (SDK_TYPE_CHECKED(Fn, function) ? LookUpFunction<Fn>(module, #function, unreached) : nullptr)

// A library of the system's own, loaded from the system folder by its full path and released when
// the holder goes out of scope. Never by its bare name: the search for a bare name starts in the
// program's own folder, which the installer unpacked and anyone may have written to. The
// library's own imports are looked for beside it, in the system folder, for the same reason
// (LOAD_WITH_ALTERED_SEARCH_PATH, which every Windows from XP on knows). Under WOW64 the caller
// loads it with file-system redirection on, so a 32-bit tool gets the 32-bit library.
class ScopedSystemLibrary {
public:
    // `fileName` is ASCII, e.g. "wlanapi.dll". Get() is null when the library could not be loaded;
    // Error() then says why.
    explicit ScopedSystemLibrary(const char* fileName) : m_module(nullptr), m_error(ERROR_SUCCESS) {
        wchar_t path[TEXT_CHARS];
        UINT length = GetSystemDirectoryW(path, TEXT_CHARS);
        if (length == 0 || length >= TEXT_CHARS) {
            m_error = length == 0 ? GetLastError() : static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER);
            return;
        }
        WideLine line(path + length, TEXT_CHARS - length);
        line.AddAscii("\\").AddAscii(fileName);
        if (!line.Fits()) {
            m_error = ERROR_INSUFFICIENT_BUFFER;
            return;
        }
        m_module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (m_module == nullptr) m_error = GetLastError();
    }
    ~ScopedSystemLibrary() {
        if (m_module != nullptr) FreeLibrary(m_module);
    }
    ScopedSystemLibrary(const ScopedSystemLibrary&) = delete;
    ScopedSystemLibrary& operator=(const ScopedSystemLibrary&) = delete;
    HMODULE Get() const { return m_module; }
    DWORD Error() const { return m_error; }

private:
    HMODULE m_module;
    DWORD m_error;
};
