// winsim's WLAN service, the functions of wlanapi.dll behind it: it keeps a profile list per
// interface as Windows does (an added profile goes on top, below the group-policy profiles, which
// never move). Loading the library is the kernel's (kernel_system.cpp), which hands these out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "internal.h"

namespace winsim {
namespace {

struct WlanEntry {
    std::string name;  // UTF-8
    // Entries with this set form an unbroken run at the front of the list; AddOnTop and
    // SimWlanSetProfilePosition both rely on that and keep it so.
    bool groupPolicy;
};

struct WlanInterface {
    std::string guid;  // upper case, in braces
    std::string connection;
    std::vector<WlanEntry> profiles;
};

struct Wlan {
    bool running = true;
    std::vector<WlanInterface> interfaces;
    std::set<uintptr_t> clients;
    uintptr_t nextClient = 0x7000;
    // Profile lists handed out and not yet freed. SimWlanFreeMemory accepts only pointers found
    // here, and ResetWlan frees what is left.
    std::set<const void*> memory;
    // Index into Processes() of the first start not yet looked at. ResetWlan sets it back to 0, so
    // starts still listed then are read again.
    size_t processesSeen = 0;
};

Wlan& w() {
    static Wlan state;
    return state;
}

std::string Upper(const std::string& s) { return detail::Upper(s); }

// Matches the GUID or the connection name, ignoring case, and the first match wins. The pointer
// goes into the interfaces vector, so it must not be kept across an interface being added or
// removed.
WlanInterface* FindInterface(const std::string& guidOrName) {
    for (WlanInterface& i : w().interfaces)
        if (detail::EqualNoCase(i.guid, guidOrName) || detail::EqualNoCase(i.connection, guidOrName)) return &i;
    return nullptr;
}

std::string GuidText(const GUID* g) {
    // The text is 32 hex digits, 4 hyphens and 2 braces, 38 characters, so it fits with its
    // terminator.
    char text[40];
    (void)std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                        static_cast<unsigned>(g->Data1), g->Data2, g->Data3, g->Data4[0], g->Data4[1], g->Data4[2],
                        g->Data4[3], g->Data4[4], g->Data4[5], g->Data4[6], g->Data4[7]);
    return text;
}

// On top, below the group-policy profiles; a group-policy profile on top of those. A name already
// in the list keeps its place (its contents would be replaced).
void AddOnTop(WlanInterface& ifc, const std::string& name, bool groupPolicy) {
    // Names are compared with case. A repeat leaves the old entry's group-policy flag as it was
    // and records nothing.
    for (const WlanEntry& e : ifc.profiles)
        if (e.name == name) return;
    // With [P1 (policy), A], adding B gives [P1, B, A]; adding policy profile P2 after that gives
    // [P2, P1, B, A].
    auto at = ifc.profiles.begin();
    if (!groupPolicy)
        while (at != ifc.profiles.end() && at->groupPolicy) ++at;
    ifc.profiles.insert(at, WlanEntry{name, groupPolicy});
    if (detail::Recording()) Record("wlan", "add " + ifc.guid + " " + name + (groupPolicy ? " [gp]" : ""));
}

// The quoted value after `key` in a command line, up to the next quote.
bool Quoted(const std::string& cmd, const char* key, std::string* value) {
    size_t start = cmd.find(key);
    if (start == std::string::npos) return false;
    // The key must include the opening quote, so that the value starts right behind it: filename="
    // as key turns filename="C:\a.xml" into C:\a.xml.
    start += std::strlen(key);
    size_t end = cmd.find('"', start);
    if (end == std::string::npos) return false;
    *value = cmd.substr(start, end - start);
    return true;
}

// The profile a file carries: its first <name> element, as netsh reads it; a file written by no
// one (AddFile) is named by its file name, as the netsh export names its files "<interface>-<name>.xml".
std::string ProfileNameOf(const std::string& file, const std::string& connection) {
    std::string bytes = FileBytes(file);
    size_t open = bytes.find("<name>");
    // If there is no opening tag, close becomes npos too, so the one test below covers both tags.
    size_t close = open == std::string::npos ? open : bytes.find("</name>", open);
    if (close != std::string::npos) return bytes.substr(open + 6, close - open - 6);
    // Without a backslash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // string.
    std::string name = file.substr(file.find_last_of('\\') + 1);
    if (name.size() > 4 && detail::EqualNoCase(name.substr(name.size() - 4), ".xml")) name.resize(name.size() - 4);
    std::string head = connection + "-";
    // For connection Wi-Fi, C:\x\Wi-Fi-Home.xml has become Wi-Fi-Home by now and ends as Home. The
    // size test keeps a name that is nothing but the prefix from becoming empty.
    if (name.size() > head.size() && detail::EqualNoCase(name.substr(0, head.size()), head)) name.erase(0, head.size());
    return name;
}

// The netsh adds started since the service was last asked, applied in the order they started.
// While the service is stopped, an add does nothing, as netsh then fails.
void TakeNetshAdds() {
    const std::vector<ProcessStart>& starts = Processes();
    // The counter lives in the shared state and moves on even when a start is skipped, so each
    // start is judged once and not retried later.
    for (; w().processesSeen < starts.size(); ++w().processesSeen) {
        const ProcessStart& p = starts[w().processesSeen];
        if (!p.started || !w().running) continue;
        std::string cmd = p.cmdLine;
        // The command line must begin with netsh and a space, in any case; the subcommand must
        // match in lower case. A shorter command line simply compares unequal.
        if (Upper(cmd).compare(0, 6, "NETSH ") != 0 || cmd.find("wlan add profile") == std::string::npos) continue;
        std::string file, connection;
        // Both arguments are needed; an add that names no interface is skipped.
        if (!Quoted(cmd, "filename=\"", &file) || !Quoted(cmd, "interface=\"", &connection)) continue;
        WlanInterface* ifc = FindInterface(connection);
        if (ifc == nullptr || !FileExists(file)) continue;
        AddOnTop(*ifc, ProfileNameOf(file, connection), false);
    }
}

template <typename F>
FARPROC AsFarProc(F f) {
    // The step through void (*)() is the usual way to keep compilers from warning about a cast
    // between unlike function types. The caller must cast back to the true signature before
    // calling.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

bool IsClient(HANDLE h) { return w().clients.count(reinterpret_cast<uintptr_t>(h)) != 0; }

// ---- wlanapi.dll's functions, as GetProcAddress hands them out ----------------------------------

DWORD WINAPI SimWlanOpenHandle(DWORD version, PVOID reserved, PDWORD negotiated, PHANDLE client) {
    if (DWORD e = detail::Enter("WlanOpenHandle")) return e;
    if (reserved != nullptr || negotiated == nullptr || client == nullptr || version == 0 || version > 2)
        return ERROR_INVALID_PARAMETER;
    // This runs before the service check, so adds pending while the service is stopped are used up
    // here rather than applied after a restart.
    TakeNetshAdds();
    if (!w().running) return ERROR_SERVICE_NOT_ACTIVE;
    // Handles run 0x7000, 0x7004 and so on. A closed one is not given out again before ResetWlan,
    // so its later use is reported as invalid.
    uintptr_t h = w().nextClient;
    w().nextClient += 4;
    w().clients.insert(h);
    *negotiated = version;
    *client = reinterpret_cast<HANDLE>(h);
    return ERROR_SUCCESS;
}

DWORD WINAPI SimWlanCloseHandle(HANDLE client, PVOID reserved) {
    // Unlike in the other calls, the result of Enter is held back until the end: the handle is
    // released even when an error is returned, and argument errors come first.
    DWORD injected = detail::Enter("WlanCloseHandle");
    if (reserved != nullptr) return ERROR_INVALID_PARAMETER;
    if (!IsClient(client)) return ERROR_INVALID_HANDLE;
    w().clients.erase(reinterpret_cast<uintptr_t>(client));
    return injected;
}

DWORD WINAPI SimWlanGetProfileList(HANDLE client, const GUID* guid, PVOID reserved, PWLAN_PROFILE_INFO_LIST* list) {
    if (DWORD e = detail::Enter("WlanGetProfileList")) return e;
    if (guid == nullptr || reserved != nullptr || list == nullptr || client == nullptr) return ERROR_INVALID_PARAMETER;
    if (!IsClient(client)) return ERROR_INVALID_HANDLE;
    TakeNetshAdds();
    WlanInterface* ifc = FindInterface(GuidText(guid));
    if (detail::Recording()) Record("wlan", "list " + GuidText(guid) + (ifc ? "" : " [not found]"));
    if (ifc == nullptr) return ERROR_NOT_FOUND;
    size_t count = ifc->profiles.size();
    // The list structure already holds one entry, so three profiles add room for two more. The
    // test for zero keeps count - 1 from wrapping on an empty list.
    size_t bytes = sizeof(WLAN_PROFILE_INFO_LIST) + (count > 0 ? count - 1 : 0) * sizeof(WLAN_PROFILE_INFO);
    // The zeroed block also ends each name, since at most WLAN_MAX_NAME_LENGTH - 1 characters are
    // copied into it.
    auto* out = static_cast<WLAN_PROFILE_INFO_LIST*>(std::calloc(1, bytes));
    if (out == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    out->dwNumberOfItems = static_cast<DWORD>(count);
    for (size_t i = 0; i < count; ++i) {
        std::wstring wide = detail::Wide(ifc->profiles[i].name);
        size_t n = std::min(wide.size(), static_cast<size_t>(WLAN_MAX_NAME_LENGTH - 1));
        std::copy(wide.begin(), wide.begin() + static_cast<long>(n), out->ProfileInfo[i].strProfileName);
        out->ProfileInfo[i].dwFlags = ifc->profiles[i].groupPolicy ? WLAN_PROFILE_GROUP_POLICY : 0;
    }
    w().memory.insert(out);
    *list = out;
    return ERROR_SUCCESS;
}

// A group-policy profile never moves, and nothing moves above one.
DWORD WINAPI SimWlanSetProfilePosition(HANDLE client, const GUID* guid, LPCWSTR name, DWORD position, PVOID reserved) {
    if (DWORD e = detail::Enter("WlanSetProfilePosition")) return e;
    if (guid == nullptr || name == nullptr || reserved != nullptr || client == nullptr) return ERROR_INVALID_PARAMETER;
    if (!IsClient(client)) return ERROR_INVALID_HANDLE;
    TakeNetshAdds();
    std::string text = detail::Utf8(name);
    WlanInterface* ifc = FindInterface(GuidText(guid));
    DWORD result = ERROR_SUCCESS;
    if (ifc == nullptr) {
        result = ERROR_NOT_FOUND;
    } else {
        auto it = std::find_if(ifc->profiles.begin(), ifc->profiles.end(),
                               [&](const WlanEntry& e) { return e.name == text; });  // names match with case
        // As policy profiles come first, their count is also the lowest index an ordinary profile
        // may take. With [P1 (policy), A, B, C], positions 1 to 3 are accepted, 0 and 4 refused.
        size_t policies = static_cast<size_t>(std::count_if(ifc->profiles.begin(), ifc->profiles.end(),
                                                            [](const WlanEntry& e) { return e.groupPolicy; }));
        if (it == ifc->profiles.end()) {
            result = ERROR_NOT_FOUND;
        } else if (it->groupPolicy || position < policies || position >= ifc->profiles.size()) {
            result = ERROR_INVALID_PARAMETER;
        } else {
            // Copied first, because erase invalidates the iterator. The position counts in the
            // finished list: moving A to 3 in [P1, A, B, C] leaves [P1, B, C], then gives [P1, B,
            // C, A].
            WlanEntry moved = *it;
            ifc->profiles.erase(it);
            ifc->profiles.insert(ifc->profiles.begin() + position, moved);
        }
    }
    if (detail::Recording())
        Record("wlan", "position " + GuidText(guid) + " " + text + " " + std::to_string(position) +
                           (result ? " [failed " + std::to_string(result) + "]" : ""));
    return result;
}

VOID WINAPI SimWlanFreeMemory(PVOID memory) {
    (void)detail::Enter("WlanFreeMemory");
    if (memory == nullptr) return;
    // Nothing is erased for a foreign pointer or one already freed, and the program stops before
    // free can see it.
    if (w().memory.erase(memory) == 0) {
        (void)std::fprintf(stderr, "winsim: WlanFreeMemory of memory the WLAN service did not hand out\n");
        std::abort();
    }
    std::free(memory);
}

}  // namespace

namespace detail {

FARPROC WlanExport(const std::string& name) {
    if (name == "WlanOpenHandle") return AsFarProc(&SimWlanOpenHandle);
    if (name == "WlanCloseHandle") return AsFarProc(&SimWlanCloseHandle);
    if (name == "WlanGetProfileList") return AsFarProc(&SimWlanGetProfileList);
    if (name == "WlanSetProfilePosition") return AsFarProc(&SimWlanSetProfilePosition);
    if (name == "WlanFreeMemory") return AsFarProc(&SimWlanFreeMemory);
    return nullptr;
}

void ResetWlan() {
    // The blocks must be freed before the state is replaced, as the set holds the only record of
    // them. Lists and handles callers still hold are invalid afterwards.
    for (const void* m : w().memory) std::free(const_cast<void*>(m));
    w() = Wlan();
}

}  // namespace detail

int WlanHandleCount() { return static_cast<int>(w().clients.size()); }
int WlanMemoryCount() { return static_cast<int>(w().memory.size()); }

void SetWlanServiceRunning(bool running) {
    // Starts still pending are judged under the old state, so an add begun before a stop still
    // counts.
    TakeNetshAdds();
    w().running = running;
}
void AddWlanInterface(const std::string& guid, const std::string& connectionName) {
    // Taken before the interface exists, so an earlier netsh add naming it finds nothing and is
    // dropped.
    TakeNetshAdds();
    w().interfaces.push_back(WlanInterface{Upper(guid), connectionName, {}});
}
// Goes by GUID alone, not by connection name, and the interface's profiles go with it. Client
// handles stay open.
void RemoveWlanInterface(const std::string& guid) {
    TakeNetshAdds();
    auto& all = w().interfaces;
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const WlanInterface& i) { return detail::EqualNoCase(i.guid, guid); }),
              all.end());
}
void AddWlanProfile(const std::string& guid, const std::string& name, bool groupPolicy) {
    // Earlier netsh adds go in first, so that this newer profile lands above them.
    TakeNetshAdds();
    WlanInterface* ifc = FindInterface(guid);
    if (ifc == nullptr) {
        (void)std::fprintf(stderr, "winsim: AddWlanProfile on an interface the service does not know: %s\n",
                           guid.c_str());
        std::abort();
    }
    AddOnTop(*ifc, name, groupPolicy);
}
// An unknown interface gives an empty list, just like one without profiles. Reading also applies
// pending netsh adds, so the call can change the state.
std::vector<std::string> WlanProfiles(const std::string& guid) {
    TakeNetshAdds();
    std::vector<std::string> out;
    if (WlanInterface* ifc = FindInterface(guid))
        for (const WlanEntry& e : ifc->profiles) out.push_back(e.groupPolicy ? "[gp] " + e.name : e.name);
    return out;
}

}  // namespace winsim
