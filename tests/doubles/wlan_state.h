// The stand-in WLAN service's state, shared by the wlanapi.dll double (which serves it) and the netsh
// double (whose "wlan add profile" adds to it), as Windows keeps one service behind both.
//
// The state is a UTF-8 file named by CORVANE_WLAN_STATE (a Windows path); without it, or with the
// variable unset, the service is not running. One line each:
//
//   interface<TAB>{GUID}<TAB><connection name>   an interface; the profile lines below are its list
//   G<TAB><name>                                 a group-policy profile
//   P<TAB><name>                                 any other profile
//
// in the service's order, most preferred first. An add goes on top, below the group-policy
// profiles; a name already in the list keeps its place. Every change is one read and one write of
// the whole file under an exclusive open, so a netsh double and the library never interleave.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "../../src/platform/ascii_case.h"

namespace wlanstate {

struct Profile {
    std::string name;
    bool groupPolicy;
};

struct Interface {
    std::string guid;  // as written, in braces
    std::string connection;
    std::vector<Profile> profiles;
};

// Names as the service compares them: by the tool's own rule, ASCII letters without regard to case.
inline bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && MatchesPrefix(a.c_str(), b.c_str());
}

// The state file held open alone for one change: read at Open, written back at Save.
class Locked {
public:
    Locked() : m_file(INVALID_HANDLE_VALUE) {}
    ~Locked() {
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    }
    // False when the service is not running: no state file, or no variable naming one.
    bool Open() {
        wchar_t path[MAX_PATH];
        DWORD n = GetEnvironmentVariableW(L"CORVANE_WLAN_STATE", path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return false;
        // Another double may hold it for a moment; ten seconds is far more than any change takes.
        for (int i = 0; i < 1000; ++i) {
            m_file =
                CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
            if (m_file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
            Sleep(10);
        }
        if (m_file == INVALID_HANDLE_VALUE) return false;
        std::string text;
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(m_file, chunk, sizeof chunk, &got, NULL) && got > 0) text.append(chunk, got);
        Parse(text);
        return true;
    }
    void Save() {
        std::string text;
        for (const Interface& i : interfaces) {
            text += "interface\t" + i.guid + "\t" + i.connection + "\r\n";
            for (const Profile& p : i.profiles) text += (p.groupPolicy ? "G\t" : "P\t") + p.name + "\r\n";
        }
        SetFilePointer(m_file, 0, NULL, FILE_BEGIN);
        DWORD written = 0;
        WriteFile(m_file, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
        SetEndOfFile(m_file);
    }
    Interface* Find(const std::string& guidOrConnection) {
        for (Interface& i : interfaces)
            if (SameNoCase(i.guid, guidOrConnection) || SameNoCase(i.connection, guidOrConnection)) return &i;
        return NULL;
    }
    std::vector<Interface> interfaces;

private:
    void Parse(const std::string& text) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);
            start = end + 1;
            if (line.compare(0, 10, "interface\t") == 0) {
                size_t tab = line.find('\t', 10);
                Interface i;
                i.guid = line.substr(10, tab == std::string::npos ? std::string::npos : tab - 10);
                if (tab != std::string::npos) i.connection = line.substr(tab + 1);
                interfaces.push_back(i);
            } else if (line.size() > 2 && (line[0] == 'G' || line[0] == 'P') && line[1] == '\t' &&
                       !interfaces.empty()) {
                Profile p = {line.substr(2), line[0] == 'G'};
                interfaces.back().profiles.push_back(p);
            }
        }
    }
    HANDLE m_file;
};

// On top, below the group-policy profiles; a name already there keeps its place.
inline void AddOnTop(Interface& ifc, const std::string& name) {
    for (const Profile& p : ifc.profiles)
        if (p.name == name) return;
    size_t at = 0;
    while (at < ifc.profiles.size() && ifc.profiles[at].groupPolicy) ++at;
    Profile p = {name, false};
    ifc.profiles.insert(ifc.profiles.begin() + static_cast<long>(at), p);
}

}  // namespace wlanstate
