// The record a netsh backup leaves of the files it saved ("<PREFIX>.saved" beside them, each file
// with its SHA-256), written here for the tests that stage a folder of profiles by hand and then
// test what a restore does with them: a restore adds only what such a record vouches for. Written
// through the Win32 API, so that the same helper serves winsim and Wine.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"
#include "support/wide.h"
#include "transfer/sha256.h"

namespace testsupport {

// The file's bytes, or "" when it cannot be read.
inline std::string ReadAllBytes(const std::string& path) {
    std::wstring wide = Utf8ToWide(path);
    HANDLE f = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(f);
    return bytes;
}

inline std::string Sha256Of(const std::string& bytes) {
    Sha256 hash;
    hash.Add(bytes.data(), bytes.size());
    unsigned char digest[SHA256_BYTES];
    hash.Finish(digest);
    char hex[SHA256_HEX_CHARS + 1];
    Sha256Hex(digest, hex);
    return hex;
}

// The record's name for a prefix: in capitals, '\' and every other character a file name may
// not hold as '#'.
inline std::string SavedRecordName(const std::string& prefix) {
    std::string name;
    for (char c : prefix) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '&' || c == '-' || c == '.';
        name += plain ? c : '#';
    }
    return name + ".saved";
}

// Records `files` of `folder` (UTF-8 names) as a backup of `prefix` from `connection` saved them,
// with the hashes of their bytes now.
// The record's text for files of the given names and bytes.
inline std::string SavedRecordText(const std::string& prefix, const std::string& connection,
                                   const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text = "profile-set 1\r\nadapter " + prefix + "\r\nconnection " + connection + "\r\n";
    for (const auto& f : files) text += "F\t" + Sha256Of(f.second) + "\t" + f.first + "\r\n";
    return text + "end\r\n";
}

inline void RecordSavedFiles(const std::string& folder, const std::string& prefix, const std::string& connection,
                             const std::vector<std::string>& files) {
    std::vector<std::pair<std::string, std::string>> named;
    for (const std::string& f : files) named.push_back({f, ReadAllBytes(folder + "\\" + f)});
    const std::string text = SavedRecordText(prefix, connection, named);
    std::wstring path = Utf8ToWide(folder + "\\" + SavedRecordName(prefix));
    HANDLE out = CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(out);
}

}  // namespace testsupport
