// The WLAN service's profile list, recorded at a backup and put back at a restore.
//
// The record is UTF-8 text, one line each, CR LF between them:
//
//   profile-order 1
//   interface {GUID}          the interface it was read from (for whoever reads the file)
//   G<TAB><name>              a group-policy profile: where policy put it, never moved
//   P<TAB><name>              a profile, in the service's order, most preferred first
//   end                       the record is whole
//
// Names are the service's wide names in UTF-8, byte for byte, so a name is found again exactly as
// the service gave it; profile names match with case, as the service compares them.
#include "transfer/profile_order.h"

#include <cstdio>
#include <cstring>

#include "platform/handles.h"
#include "platform/texts.h"
#include "platform/wide_text.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "transfer/record_file.h"

#ifndef WLAN_PROFILE_GROUP_POLICY
#define WLAN_PROFILE_GROUP_POLICY 0x00000001
#endif

namespace {

typedef DWORD(WINAPI* WlanOpenHandleFn)(DWORD, PVOID, PDWORD, PHANDLE);
typedef DWORD(WINAPI* WlanCloseHandleFn)(HANDLE, PVOID);
typedef DWORD(WINAPI* WlanGetProfileListFn)(HANDLE, const GUID*, PVOID, PWLAN_PROFILE_INFO_LIST*);
typedef DWORD(WINAPI* WlanSetProfilePositionFn)(HANDLE, const GUID*, LPCWSTR, DWORD, PVOID);
typedef VOID(WINAPI* WlanFreeMemoryFn)(PVOID);

// The client version of Windows Vista and later, the only ones that take the netsh road.
const DWORD WLAN_CLIENT_VERSION = 2;

const char RECORD_HEADER[] = "profile-order 1";
const char RECORD_END[] = "end";

// The WLAN service, reached through wlanapi.dll loaded from the system folder, with a client handle
// open for as long as this lives. Every function is looked up; nothing of wlanapi.dll is imported,
// so the tool still starts where the library does not exist (Windows XP SP2 without the WLAN API).
class WlanSession {
public:
    explicit WlanSession(bool forPositions)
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
        if (forPositions)
            m_position = LOOK_UP_FUNCTION(WlanSetProfilePositionFn, module, WlanSetProfilePosition, &unreached);
        if (open == nullptr || m_close == nullptr || m_list == nullptr || m_free == nullptr ||
            (forPositions && m_position == nullptr)) {
            m_error = ERROR_PROC_NOT_FOUND;
            m_what = unreached;
            m_close = nullptr;
            return;
        }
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
    ~WlanSession() {
        if (m_client != nullptr) m_close(m_client, nullptr);
    }
    WlanSession(const WlanSession&) = delete;
    WlanSession& operator=(const WlanSession&) = delete;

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
    ScopedSystemLibrary m_library;
    WlanCloseHandleFn m_close;
    WlanGetProfileListFn m_list;
    WlanSetProfilePositionFn m_position;
    WlanFreeMemoryFn m_free;
    HANDLE m_client;
    DWORD m_error;
    const char* m_what;
};

// The service's list, freed on every path.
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

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as NetCfgInstanceId spells an interface, into a GUID.
bool ParseGuid(const char* text, GUID* guid) {
    const char shape[] = "{........-....-....-....-............}";
    unsigned char bytes[16] = {};
    int nibble = 0;
    for (size_t i = 0; i + 1 < sizeof shape; ++i) {
        if (shape[i] != '.') {
            if (text[i] != shape[i]) return false;
            continue;
        }
        int digit = HexDigit(text[i]);
        if (digit < 0) return false;
        bytes[nibble / 2] = static_cast<unsigned char>(bytes[nibble / 2] << 4 | digit);
        ++nibble;
    }
    if (text[sizeof shape - 1] != '\0') return false;
    guid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                  static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    guid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    guid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid->Data4, bytes + 8, 8);
    return true;
}

// The service's name in UTF-8 into `out`; its length, or -1 when it does not convert whole.
int Utf8Name(const WLAN_PROFILE_INFO& info, char* out, int size) {
    int length = 0;
    while (length < WLAN_MAX_NAME_LENGTH && info.strProfileName[length] != L'\0') ++length;
    if (length == 0 || length == WLAN_MAX_NAME_LENGTH) return -1;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, info.strProfileName, length, out, size, nullptr, nullptr);
    return bytes > 0 ? bytes : -1;
}

bool HoldsLineBreak(const char* text, int length) {
    for (int i = 0; i < length; ++i)
        if (text[i] == '\r' || text[i] == '\n') return true;
    return false;
}

// The one line of a run that keeps the order as the adds leave it.
OrderOutcome Unavailable(const char* verb, const wchar_t* connectionName, const char* why, DWORD error) {
    char tail[TRACE_TEXT_BYTES];
    // Fixed words, a short reason and a number: always fits.
    (void)std::snprintf(tail, sizeof tail, ": %s (error %lu); %s", why, static_cast<unsigned long>(error), verb);
    TraceWithName(TAG_ORDER "not kept for ", connectionName, tail);
    return OrderOutcome::Unavailable;
}

// A restore that had a record and could not use it: one line, and the restore is not whole.
OrderOutcome NotPutBack(const wchar_t* connectionName, const char* why, DWORD error) {
    char tail[TRACE_TEXT_BYTES];
    // Fixed words, a short reason and a number: always fits.
    (void)std::snprintf(tail, sizeof tail, ": %s (error %lu); the profiles stay in the order of their adds", why,
                        static_cast<unsigned long>(error));
    TraceWithName(TAG_ORDER_FAILED "not put back for ", connectionName, tail);
    return OrderOutcome::Failed;
}

// Removes an older record that a failed backup would otherwise leave to be put back. True when
// there is none now.
bool RemoveOlderRecord(const wchar_t* path, DWORD* error) {
    if (DeleteFileW(path)) return true;
    *error = GetLastError();
    return *error == ERROR_FILE_NOT_FOUND || *error == ERROR_PATH_NOT_FOUND;
}

// The backup could not read the order: the record is removed, and the line says so.
OrderOutcome NotRecorded(const wchar_t* path, const wchar_t* connectionName, const char* why, DWORD error,
                         OrderOutcome outcome) {
    DWORD removeError = ERROR_SUCCESS;
    if (!RemoveOlderRecord(path, &removeError)) {
        char tail[TRACE_TEXT_BYTES];
        (void)std::snprintf(tail, sizeof tail, ": %s (error %lu), and an older record could not be removed (error %lu)",
                            why, static_cast<unsigned long>(error), static_cast<unsigned long>(removeError));
        TraceWithName(TAG_ORDER_FAILED "not recorded for ", connectionName, tail);
        return OrderOutcome::Failed;
    }
    if (outcome == OrderOutcome::Unavailable)
        return Unavailable("a restore adds its profiles in the order of their files", connectionName, why, error);
    char tail[TRACE_TEXT_BYTES];
    (void)std::snprintf(tail, sizeof tail, ": %s (error %lu)", why, static_cast<unsigned long>(error));
    TraceWithName(TAG_ORDER_FAILED "not recorded for ", connectionName, tail);
    return OrderOutcome::Failed;
}

// The entry of the current list whose UTF-8 name is `name`, or -1.
long FindProfile(const ProfileList& list, const char* name, int length) {
    char utf8[RECORD_LINE_BYTES];
    for (DWORD i = 0; i < list.Count(); ++i) {
        int n = Utf8Name(list.At(i), utf8, RECORD_LINE_BYTES);
        if (n == length && std::memcmp(utf8, name, static_cast<size_t>(length)) == 0) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace

bool ProfileOrderPath(wchar_t (&path)[TEXT_CHARS], const wchar_t* folder, const wchar_t* connectionName) {
    for (size_t i = 0; connectionName[i] != L'\0'; ++i) {
        wchar_t c = connectionName[i];
        if (c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'/' || c == L'\\' || c == L'|' ||
            c == L'?' || c == L'*')
            return false;
    }
    if (connectionName[0] == L'\0') return false;
    WideLine line(path, TEXT_CHARS);
    line.Add(folder).AddAscii("\\").Add(connectionName).AddAscii(".order");
    return line.Fits();
}

OrderOutcome RecordProfileOrder(const char* interfaceGuid, const wchar_t* folder, const wchar_t* connectionName) {
    wchar_t path[TEXT_CHARS];
    if (!ProfileOrderPath(path, folder, connectionName)) {
        TraceWithName(TAG_ORDER_FAILED "not recorded for ", connectionName,
                      ": its name cannot name the record's file, or the path would be too long");
        return OrderOutcome::Failed;
    }
    GUID ifc;
    if (!ParseGuid(interfaceGuid, &ifc))
        return NotRecorded(path, connectionName, "the instance ID is no interface GUID", ERROR_INVALID_PARAMETER,
                           OrderOutcome::Unavailable);
    // Loaded with redirection on: under WOW64 that is the 32-bit library, the one this process can load.
    WlanSession session(false);
    if (!session.Open())
        return NotRecorded(path, connectionName, session.What(), session.Error(), OrderOutcome::Unavailable);
    ProfileList list(session);
    DWORD error = list.Read(ifc);
    if (error != ERROR_SUCCESS) {
        // An interface the service does not know, or a service that stopped since: no list to keep.
        bool unknown = error == ERROR_NOT_FOUND || error == ERROR_SERVICE_NOT_ACTIVE;
        return NotRecorded(path, connectionName, "the WLAN service gave no profile list", error,
                           unknown ? OrderOutcome::Unavailable : OrderOutcome::Failed);
    }

    // Written afresh: an older record is removed first, so a record is never a mix of two backups.
    DWORD removeError = ERROR_SUCCESS;
    if (!RemoveOlderRecord(path, &removeError))
        return NotRecorded(path, connectionName, "an older record could not be replaced", removeError,
                           OrderOutcome::Failed);
    ScopedFile file(CreateFileW(path, FILE_APPEND_DATA, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return NotRecorded(path, connectionName, "the record could not be created", GetLastError(),
                           OrderOutcome::Failed);

    char line[RECORD_LINE_BYTES];
    int n = std::snprintf(line, sizeof line, "%s\r\ninterface %s\r\n", RECORD_HEADER, interfaceGuid);
    bool written = n > 0 && static_cast<size_t>(n) < sizeof line && WriteAll(file.Get(), line, static_cast<size_t>(n));
    int kept = 0;
    int policies = 0;
    int leftOut = 0;
    for (DWORD i = 0; written && i < list.Count(); ++i) {
        const WLAN_PROFILE_INFO& info = list.At(i);
        bool policy = (info.dwFlags & WLAN_PROFILE_GROUP_POLICY) != 0;
        line[0] = policy ? 'G' : 'P';
        line[1] = '\t';
        int bytes = Utf8Name(info, line + 2, RECORD_LINE_BYTES - 4);
        // A name that would break the record's lines cannot be found again; it stays where the
        // adds put it, and the line says so.
        if (bytes < 0 || HoldsLineBreak(line + 2, bytes)) {
            ++leftOut;
            continue;
        }
        line[2 + bytes] = '\r';
        line[3 + bytes] = '\n';
        written = WriteAll(file.Get(), line, static_cast<size_t>(bytes) + 4);
        if (policy)
            ++policies;
        else
            ++kept;
    }
    if (written) written = WriteAll(file.Get(), "end\r\n", 5);
    if (!written) {
        error = GetLastError();
        file.Close();  // before the half-written record is removed
        return NotRecorded(path, connectionName, "the record could not be written", error, OrderOutcome::Failed);
    }
    char tail[TRACE_TEXT_BYTES];
    (void)std::snprintf(tail, sizeof tail, ": %d profiles in order, %d of group policy kept where policy puts them",
                        kept, policies);
    TraceWithName(TAG_ORDER "recorded for ", connectionName, tail);
    if (leftOut > 0) {
        TraceLine(TAG_ORDER_FAILED
                  "%d profile names could not be recorded (not convertible, or holding a line break); "
                  "they stay where the adds put them",
                  leftOut);
        return OrderOutcome::Failed;
    }
    return OrderOutcome::Done;
}

OrderOutcome RestoreProfileOrder(const char* interfaceGuid, const wchar_t* folder, const wchar_t* connectionName) {
    const char* asAdded = "the profiles stay in the order of their adds";
    wchar_t path[TEXT_CHARS];
    if (!ProfileOrderPath(path, folder, connectionName))
        return Unavailable(asAdded, connectionName, "no record can be named after the connection", ERROR_INVALID_NAME);
    ScopedFile file(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // An older backup, or one made without the WLAN API, has no record.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Unavailable(asAdded, connectionName, "the backup holds no record of the order", error);
        return NotPutBack(connectionName, "the record could not be opened", error);
    }
    LineReader reader(file.Get());
    char line[RECORD_LINE_BYTES];
    int length = 0;
    if (!reader.Next(line, &length) || std::strcmp(line, RECORD_HEADER) != 0) {
        TraceWithName(TAG_ORDER_FAILED "not put back for ", connectionName,
                      ": the record is not one this tool wrote; "
                      "the profiles stay in the order of their adds");
        return OrderOutcome::Failed;
    }
    GUID ifc;
    if (!ParseGuid(interfaceGuid, &ifc))
        return Unavailable(asAdded, connectionName, "the instance ID is no interface GUID", ERROR_INVALID_PARAMETER);
    WlanSession session(true);
    if (!session.Open()) return Unavailable(asAdded, connectionName, session.What(), session.Error());
    ProfileList list(session);
    DWORD error = list.Read(ifc);
    if (error != ERROR_SUCCESS) {
        if (error == ERROR_NOT_FOUND || error == ERROR_SERVICE_NOT_ACTIVE)
            return Unavailable(asAdded, connectionName, "the WLAN service gave no profile list", error);
        return NotPutBack(connectionName, "the WLAN service gave no profile list", error);
    }
    // The recorded profiles go right below the group-policy profiles, which Windows keeps on top.
    DWORD position = 0;
    for (DWORD i = 0; i < list.Count(); ++i)
        if ((list.At(i).dwFlags & WLAN_PROFILE_GROUP_POLICY) != 0) ++position;

    bool failed = false;
    bool whole = false;
    int placed = 0;
    while (reader.Next(line, &length)) {
        if (std::strcmp(line, RECORD_END) == 0) {
            whole = true;
            break;
        }
        if (length < 3 || line[0] != 'P' || line[1] != '\t') continue;  // group policy and the interface line
        long at = FindProfile(list, line + 2, length - 2);
        if (at < 0) {
            // Its add did not take: the profile is not lost to the tool (its file is still in the
            // folder), but the restore is not whole. The name is the record's UTF-8, told as the
            // name it is, so that the viewer and the log spell it as every other name.
            wchar_t name[WLAN_MAX_NAME_LENGTH + 1] = {};
            MultiByteToWideChar(CP_UTF8, 0, line + 2, length - 2, name, WLAN_MAX_NAME_LENGTH);
            TraceWithName(TAG_ORDER_FAILED "", name, " is in the record but not on the interface; not placed");
            failed = true;
            continue;
        }
        const WLAN_PROFILE_INFO& info = list.At(static_cast<DWORD>(at));
        if ((info.dwFlags & WLAN_PROFILE_GROUP_POLICY) != 0) continue;  // policy's now: never moved
        error = session.SetPosition(ifc, info.strProfileName, position);
        char tail[96];
        if (error != ERROR_SUCCESS) {
            (void)std::snprintf(tail, sizeof tail, " could not be put at position %lu: error %lu",
                                static_cast<unsigned long>(position), static_cast<unsigned long>(error));
            TraceWithName(TAG_ORDER_FAILED "", info.strProfileName, tail);
            failed = true;
            continue;
        }
        (void)std::snprintf(tail, sizeof tail, " put at position %lu", static_cast<unsigned long>(position));
        TraceWithName(TAG_ORDER "", info.strProfileName, tail);
        ++position;
        ++placed;
    }
    if (!whole) {
        char tail[TRACE_TEXT_BYTES];
        (void)std::snprintf(tail, sizeof tail, " ends early (%s, error %lu); the profiles it did not name stay below",
                            reader.TooLong() ? "a line too long" : "cut short",
                            static_cast<unsigned long>(reader.Error()));
        TraceWithName(TAG_ORDER_FAILED "the record of ", connectionName, tail);
        failed = true;
    }
    char tail[TRACE_TEXT_BYTES];
    (void)std::snprintf(tail, sizeof tail, ": %d profiles put back in their recorded order%s", placed,
                        failed ? ", not all of them" : "");
    TraceWithName(TAG_ORDER "", connectionName, tail);
    return failed ? OrderOutcome::Failed : OrderOutcome::Done;
}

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
        if ((info.dwFlags & WLAN_PROFILE_GROUP_POLICY) != 0) continue;
        int length = 0;
        while (length < WLAN_MAX_NAME_LENGTH && info.strProfileName[length] != L'\0') ++length;
        for (int c = 0; c < length; ++c) name[c] = info.strProfileName[c];
        name[length] = L'\0';
        each(name, context);
    }
    return true;
}
