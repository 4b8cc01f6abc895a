// Small owners for what the platform hands out, so that an early return cannot leak it.
#pragma once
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

// A function looked up by name at run time, as the type the caller knows it to have.
// GetProcAddress gives every export the one generic type FARPROC; going through void(*)()
// (the type GCC treats as "any function") keeps -Wcast-function-type quiet without hiding a
// cast between two real signatures anywhere else.
template <typename Fn>
inline Fn ProcAs(FARPROC proc) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

// Checks, on the Windows builds, that `Fn` is the type the SDK declares for the export `name`,
// so that a looked-up function is never called through a signature of our own invention. The
// function is named only inside decltype, which is never evaluated: no import comes of it, and
// the tool still loads on a kernel32 without the export. winsim declares none of these, so its
// builds have nothing to check against.
#ifdef _WIN32
#define CHECK_SDK_TYPE(Fn, name) \
    static_assert(std::is_same<Fn, decltype(&::name)>::value, #Fn " is not the SDK's type of " #name)
#else
#define CHECK_SDK_TYPE(Fn, name) static_assert(sizeof(Fn) != 0, #name)
#endif
