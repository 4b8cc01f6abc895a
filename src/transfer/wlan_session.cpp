// The WLAN service's binding: the library, its functions and the client handle.
#include "transfer/wlan_session.h"

#include "platform/guid_text.h"

namespace {

// The client version of Windows Vista and later, the only ones that take the netsh road.
const DWORD WLAN_CLIENT_VERSION = 2;

}  // namespace

// A failure at any step leaves `m_client` null, which is what Open() tests, with the reason in
// `m_what` and `m_error`. Callers must test Open() before List or SetPosition, which call through
// the looked-up pointers unchecked.
WlanSession::WlanSession(bool forPositions)
    : m_library("wlanapi.dll"),
      m_close(nullptr),
      m_list(nullptr),
      m_position(nullptr),
      m_free(nullptr),
      m_client(nullptr),
      m_error(ERROR_SUCCESS),
      m_what("") {
    if (m_library.Get() == nullptr) {
        m_error = m_library.Error();
        m_what = "wlanapi.dll could not be loaded from the system folder";
        return;
    }
    const char* unreached = "";
    HMODULE module = m_library.Get();
    WlanOpenHandleFn open = LOOK_UP_FUNCTION(WlanOpenHandleFn, module, WlanOpenHandle, &unreached);
    m_close = LOOK_UP_FUNCTION(WlanCloseHandleFn, module, WlanCloseHandle, &unreached);
    m_list = LOOK_UP_FUNCTION(WlanGetProfileListFn, module, WlanGetProfileList, &unreached);
    m_free = LOOK_UP_FUNCTION(WlanFreeMemoryFn, module, WlanFreeMemory, &unreached);
    // Looked up only on request, so that a session that merely lists profiles does not fail for
    // want of this function.
    if (forPositions)
        m_position = LOOK_UP_FUNCTION(WlanSetProfilePositionFn, module, WlanSetProfilePosition, &unreached);
    if (open == nullptr || m_close == nullptr || m_list == nullptr || m_free == nullptr ||
        (forPositions && m_position == nullptr)) {
        m_error = ERROR_PROC_NOT_FOUND;
        m_what = unreached;
        m_close = nullptr;
        return;
    }
    Connect(open);
}

// Reached only once every needed function was found, so a non-null `m_client` also means that
// `m_close` can be called.
void WlanSession::Connect(WlanOpenHandleFn open) {
    DWORD negotiated = 0;
    HANDLE client = nullptr;
    DWORD error = open(WLAN_CLIENT_VERSION, nullptr, &negotiated, &client);
    if (error != ERROR_SUCCESS) {
        m_error = error;
        m_what = "the WLAN service did not answer";
        return;
    }
    m_client = client;
}

WlanSession::~WlanSession() {
    // This body runs before the members are destroyed, so the handle is closed while `m_library`
    // still exists.
    if (m_client != nullptr) m_close(m_client, nullptr);
}

// The name passed to `each` lies in one buffer that the next profile overwrites, so a callback
// that keeps it must copy it. A list with no user profiles returns true without a call.
bool ListUserProfiles(const char* interfaceGuid, void (*each)(const wchar_t* name, void* context), void* context,
                      const char** why, DWORD* error) {
    GUID ifc;
    if (!ParseGuid(interfaceGuid, &ifc)) {
        *why = "the instance ID is no interface GUID";
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    WlanSession session(false);
    if (!session.Open()) {
        *why = session.What();
        *error = session.Error();
        return false;
    }
    // Declared after `session` and so destroyed before it: the list is freed while the client
    // handle is still open.
    ProfileList list(session);
    DWORD read = list.Read(ifc);
    if (read != ERROR_SUCCESS) {
        *why = "the WLAN service gave no profile list";
        *error = read;
        return false;
    }
    wchar_t name[WLAN_MAX_NAME_LENGTH + 1];
    for (DWORD i = 0; i < list.Count(); ++i) {
        const WLAN_PROFILE_INFO& info = list.At(i);
        if (IsGroupPolicy(info)) continue;
        // The scan stops at WLAN_MAX_NAME_LENGTH (256) even if no terminator is found. "Home"
        // gives length 4 and a terminator at name[4]; a name filling all 256 units puts it at
        // name[256], the buffer's last element.
        int length = 0;
        while (length < WLAN_MAX_NAME_LENGTH && info.strProfileName[length] != L'\0') ++length;
        for (int c = 0; c < length; ++c) name[c] = info.strProfileName[c];
        name[length] = L'\0';
        each(name, context);
    }
    return true;
}
