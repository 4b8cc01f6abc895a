// Registry set-up and read-back for the tests, written against the Win32 API only, so that the
// same helpers serve winsim and the real registry under wine64. Every path is under
// HKEY_LOCAL_MACHINE; every key a helper opens is closed before it returns.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"

namespace testsupport {

using Bytes = std::vector<BYTE>;

inline bool KeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Creates the key and any missing parents. With `created`, says whether the key was new.
inline void CreateKey(const std::string& path, bool* created = nullptr) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &key, &disposition))
        << path;
    RegCloseKey(key);
    if (created != nullptr) *created = disposition == REG_CREATED_NEW_KEY;
}

// Writes one value of any type and size, creating the key when it is missing.
inline void SetBytes(const std::string& path, const std::string& name, DWORD type, const void* data, size_t size) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr))
        << path;
    LSTATUS rc = RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, rc) << path << " " << name;
}

// A REG_SZ value with its terminator.
inline void SetString(const std::string& path, const std::string& name, const std::string& text) {
    SetBytes(path, name, REG_SZ, text.c_str(), text.size() + 1);
}

inline void SetBinary(const std::string& path, const std::string& name, const Bytes& data) {
    SetBytes(path, name, REG_BINARY, data.data(), data.size());
}

// The value's bytes (and type), or false when it or its key does not exist.
inline bool GetBytes(const std::string& path, const std::string& name, Bytes* out, DWORD* type = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    Bytes buf(4096);
    DWORD size = static_cast<DWORD>(buf.size());
    LSTATUS rc = RegQueryValueExA(key, name.c_str(), nullptr, type, buf.data(), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
    buf.resize(size);
    if (out != nullptr) *out = buf;
    return true;
}

inline bool HasValue(const std::string& path, const std::string& name) { return GetBytes(path, name, nullptr); }

// The key, its subkeys and their values; nothing when the key is not there.
inline void DeleteTree(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    std::vector<std::string> children;
    char name[MAX_PATH];
    for (DWORD i = 0;; ++i) {
        DWORD chars = sizeof name;
        if (RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.push_back(name);
    }
    RegCloseKey(key);
    for (const std::string& child : children) DeleteTree(path + "\\" + child);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}

}  // namespace testsupport
