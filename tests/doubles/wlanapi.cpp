// A stand-in wlanapi.dll: the five functions the tool looks up, served from the stand-in WLAN
// service's state file (wlan_state.h), which the netsh double's adds change too.
//
// It records to the file named by CORVANE_WLAN_LOG (nothing when unset), one line each, UTF-8:
//
//   loaded<TAB><its own path>                      when a process loads it (DllMain), so that a test
//                                                   sees which copy was loaded, and that a planted one
//                                                   never was
//   list<TAB>{GUID}<TAB><result>                   WlanGetProfileList
//   position<TAB><name><TAB><position><TAB><result> WlanSetProfilePosition
//
// A position is refused (ERROR_INVALID_PARAMETER) for a group-policy profile, above one, or past
// the end of the list, as the service refuses it; a name it does not hold gives ERROR_NOT_FOUND.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wlan_state.h"

#include <wlanapi.h>

#ifndef ERROR_NOT_FOUND
// WlanGetProfileList writes this value into its log line as the text 1168, so the two must stay
// equal.
#define ERROR_NOT_FOUND 1168L
#endif

namespace {

// A negative length means the text ends in a zero, which the conversion then counts: L"ab" gives n
// = 3 and is cut back to 2 characters. With an explicit length no terminator is counted and
// nothing is cut. A failed conversion gives an empty string.
std::string Utf8(const wchar_t* text, int length = -1) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, NULL, 0, NULL, NULL);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, NULL, NULL);
    if (length < 0) out.resize(static_cast<size_t>(n - 1));
    return out;
}

// Opens the file afresh for each line, in append mode and fully shared, so that several processes
// can log to one file. Line and newline go out in a single write. Failures are dropped, so logging
// never changes what a caller gets back.
void Log(const std::string& line) {
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"CORVANE_WLAN_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
    CloseHandle(log);
}

// The text takes 38 characters and a terminator, which fits the 40 bytes. Its hex digits are upper
// case; Find ignores case, so the state file may spell them either way.
std::string GuidText(const GUID* g) {
    char text[40];
    snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
             static_cast<unsigned long>(g->Data1), g->Data2, g->Data3, g->Data4[0], g->Data4[1], g->Data4[2],
             g->Data4[3], g->Data4[4], g->Data4[5], g->Data4[6], g->Data4[7]);
    return text;
}

// Every successful open hands out this same value; no state is kept per client.
const HANDLE CLIENT = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5157));

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t own[MAX_PATH];
        DWORD n = GetModuleFileNameW(instance, own, MAX_PATH);
        // A path cut short comes back with n equal to MAX_PATH, and is not logged.
        if (n > 0 && n < MAX_PATH) Log("loaded\t" + Utf8(own));
    }
    return TRUE;
}

__declspec(dllexport) DWORD WINAPI WlanOpenHandle(DWORD version, PVOID reserved, PDWORD negotiated, PHANDLE client) {
    if (reserved != NULL || negotiated == NULL || client == NULL || version == 0) return ERROR_INVALID_PARAMETER;
    wlanstate::Locked state;
    // Opened only to learn whether the service runs; the destructor releases the file on return.
    if (!state.Open()) return ERROR_SERVICE_NOT_ACTIVE;
    *negotiated = version;
    *client = CLIENT;
    return ERROR_SUCCESS;
}

// Closing only compares the value, so the handle still works afterwards and can be closed again.
__declspec(dllexport) DWORD WINAPI WlanCloseHandle(HANDLE client, PVOID) {
    return client == CLIENT ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Pairs with the calloc in WlanGetProfileList; the two must use the same allocator.
__declspec(dllexport) VOID WINAPI WlanFreeMemory(PVOID memory) { std::free(memory); }

__declspec(dllexport) DWORD WINAPI
    WlanGetProfileList(HANDLE client, const GUID* guid, PVOID, PWLAN_PROFILE_INFO_LIST* list) {
    if (client != CLIENT) return ERROR_INVALID_HANDLE;
    if (guid == NULL || list == NULL) return ERROR_INVALID_PARAMETER;
    wlanstate::Locked state;
    if (!state.Open()) return ERROR_SERVICE_NOT_ACTIVE;
    // Points into state.interfaces, so state must outlive every use of it.
    wlanstate::Interface* ifc = state.Find(GuidText(guid));
    if (ifc == NULL) {
        Log("list\t" + GuidText(guid) + "\t1168");
        return ERROR_NOT_FOUND;
    }
    size_t count = ifc->profiles.size();
    // The list structure already holds one entry: three profiles add room for two more. The test
    // for zero keeps count - 1 from wrapping on an empty list.
    size_t bytes = sizeof(WLAN_PROFILE_INFO_LIST) + (count > 0 ? count - 1 : 0) * sizeof(WLAN_PROFILE_INFO);
    PWLAN_PROFILE_INFO_LIST out = static_cast<PWLAN_PROFILE_INFO_LIST>(std::calloc(1, bytes));
    if (out == NULL) return ERROR_NOT_ENOUGH_MEMORY;
    out->dwNumberOfItems = static_cast<DWORD>(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = ifc->profiles[i].name;
        MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, out->ProfileInfo[i].strProfileName, WLAN_MAX_NAME_LENGTH);
        out->ProfileInfo[i].dwFlags = ifc->profiles[i].groupPolicy ? 1 : 0;  // WLAN_PROFILE_GROUP_POLICY
    }
    *list = out;
    Log("list\t" + GuidText(guid) + "\t0");
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI
    WlanSetProfilePosition(HANDLE client, const GUID* guid, LPCWSTR name, DWORD position, PVOID) {
    if (client != CLIENT) return ERROR_INVALID_HANDLE;
    if (guid == NULL || name == NULL) return ERROR_INVALID_PARAMETER;
    // Compared below byte for byte, so unlike the interface lookup this match heeds case.
    std::string text = Utf8(name);
    wlanstate::Locked state;
    if (!state.Open()) return ERROR_SERVICE_NOT_ACTIVE;
    wlanstate::Interface* ifc = state.Find(GuidText(guid));
    DWORD result = ERROR_SUCCESS;
    if (ifc == NULL) {
        result = ERROR_NOT_FOUND;
    } else {
        size_t at = 0, policies = 0;
        while (at < ifc->profiles.size() && ifc->profiles[at].name != text) ++at;
        // The count of group-policy profiles is also the lowest position open to others: with two
        // of them in a list of five, positions 2 to 4 are accepted.
        for (size_t i = 0; i < ifc->profiles.size(); ++i) policies += ifc->profiles[i].groupPolicy ? 1 : 0;
        if (at == ifc->profiles.size()) {
            result = ERROR_NOT_FOUND;
        } else if (ifc->profiles[at].groupPolicy || position < policies || position >= ifc->profiles.size()) {
            result = ERROR_INVALID_PARAMETER;
        } else {
            // Copied first, as the erase destroys the entry. The position is the final index: in
            // G1 G2 A B C, moving A to 4 leaves G1 G2 B C, and the insert at 4 lands at the end.
            wlanstate::Profile moved = ifc->profiles[at];
            ifc->profiles.erase(ifc->profiles.begin() + static_cast<long>(at));
            ifc->profiles.insert(ifc->profiles.begin() + static_cast<long>(position), moved);
            // The file has been held since Open, so no other double can change the list between
            // that read and this write.
            state.Save();
        }
    }
    char tail[48];
    snprintf(tail, sizeof tail, "\t%lu\t%lu", static_cast<unsigned long>(position), static_cast<unsigned long>(result));
    // Refused moves and unknown names are logged too; the early returns above, for a bad handle, a
    // null argument or a stopped service, leave no line.
    Log("position\t" + text + tail);
    return result;
}

}  // extern "C"
