// The WLAN service, reached through wlanapi.dll loaded from the system folder by its full path,
// with a client handle open for as long as a session lives. Every function is looked up; nothing
// of wlanapi.dll is imported, so the tool still starts where the library does not exist (Windows
// XP SP2 without the WLAN API). Under WOW64 it is loaded with redirection on: the 32-bit library,
// the one this process can load.
#pragma once
#include "platform/handles.h"
#include "platform/win32.h"

#ifndef WLAN_PROFILE_GROUP_POLICY
#define WLAN_PROFILE_GROUP_POLICY 0x00000001
#endif

typedef DWORD(WINAPI* WlanOpenHandleFn)(DWORD, PVOID, PDWORD, PHANDLE);
typedef DWORD(WINAPI* WlanCloseHandleFn)(HANDLE, PVOID);
typedef DWORD(WINAPI* WlanGetProfileListFn)(HANDLE, const GUID*, PVOID, PWLAN_PROFILE_INFO_LIST*);
typedef DWORD(WINAPI* WlanSetProfilePositionFn)(HANDLE, const GUID*, LPCWSTR, DWORD, PVOID);
typedef VOID(WINAPI* WlanFreeMemoryFn)(PVOID);

class WlanSession {
public:
    // `forPositions`: WlanSetProfilePosition is looked up too, and a session without it is not open.
    explicit WlanSession(bool forPositions);
    ~WlanSession();
    WlanSession(const WlanSession&) = delete;
    WlanSession& operator=(const WlanSession&) = delete;

    // When not open, What() says what was missing and Error() why.
    bool Open() const { return m_client != nullptr; }
    DWORD Error() const { return m_error; }
    const char* What() const { return m_what; }

    // The interface's list, to be handed back to Free.
    DWORD List(const GUID& ifc, PWLAN_PROFILE_INFO_LIST* list) const {
        *list = nullptr;
        return m_list(m_client, &ifc, nullptr, list);
    }
    void Free(PWLAN_PROFILE_INFO_LIST list) const {
        if (list != nullptr) m_free(list);
    }
    DWORD SetPosition(const GUID& ifc, const wchar_t* name, DWORD position) const {
        return m_position(m_client, &ifc, name, position, nullptr);
    }

private:
    void Connect(WlanOpenHandleFn open);
    ScopedSystemLibrary m_library;
    WlanCloseHandleFn m_close;
    WlanGetProfileListFn m_list;
    WlanSetProfilePositionFn m_position;
    WlanFreeMemoryFn m_free;
    HANDLE m_client;
    DWORD m_error;
    const char* m_what;
};

// The service's list of one interface, freed on every path.
class ProfileList {
public:
    explicit ProfileList(const WlanSession& session) : m_session(session), m_list(nullptr) {}
    ~ProfileList() { m_session.Free(m_list); }
    ProfileList(const ProfileList&) = delete;
    ProfileList& operator=(const ProfileList&) = delete;
    DWORD Read(const GUID& ifc) { return m_session.List(ifc, &m_list); }
    DWORD Count() const { return m_list != nullptr ? m_list->dwNumberOfItems : 0; }
    const WLAN_PROFILE_INFO& At(DWORD i) const { return m_list->ProfileInfo[i]; }

private:
    const WlanSession& m_session;
    PWLAN_PROFILE_INFO_LIST m_list;
};

// Group policy's profiles: where policy puts them, never exported and never moved.
inline bool IsGroupPolicy(const WLAN_PROFILE_INFO& info) { return (info.dwFlags & WLAN_PROFILE_GROUP_POLICY) != 0; }

// The interface's profiles that are not group policy's (those netsh exports), each handed to
// `each` with `context`, in the service's order. False, with `why` and `error` set, when the
// service gives no list: no library, no service, an unknown interface or an instance ID that is
// no GUID.
bool ListUserProfiles(const char* interfaceGuid, void (*each)(const wchar_t* name, void* context), void* context,
                      const char** why, DWORD* error);
