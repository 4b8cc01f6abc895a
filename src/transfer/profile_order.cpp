// The order policies: what a backup records of the WLAN service's profile list, what a restore
// puts back, and the one line each says when it cannot. The record's format is order_record.*,
// the service's binding wlan_session.*.
#include "transfer/profile_order.h"

#include <cstdio>
#include <cstring>

#include "platform/guid_text.h"
#include "platform/handles.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "transfer/order_record.h"
#include "transfer/wlan_session.h"

namespace {

const char AS_ADDED[] = "the profiles stay in the order of their adds";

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

// Writes the record of `list` afresh at `path`: an older record is removed first, so a record is
// never a mix of two backups.
OrderOutcome WriteRecord(const wchar_t* path, const char* interfaceGuid, const wchar_t* connectionName,
                         const ProfileList& list) {
    DWORD removeError = ERROR_SUCCESS;
    if (!RemoveOlderRecord(path, &removeError))
        return NotRecorded(path, connectionName, "an older record could not be replaced", removeError,
                           OrderOutcome::Failed);
    ScopedFile file(CreateFileW(path, FILE_APPEND_DATA, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return NotRecorded(path, connectionName, "the record could not be created", GetLastError(),
                           OrderOutcome::Failed);
    OrderWritten written;
    if (!WriteOrderRecord(file.Get(), interfaceGuid, list, &written)) {
        DWORD error = GetLastError();
        file.Close();  // before the half-written record is removed
        return NotRecorded(path, connectionName, "the record could not be written", error, OrderOutcome::Failed);
    }
    char tail[TRACE_TEXT_BYTES];
    (void)std::snprintf(tail, sizeof tail, ": %d profiles in order, %d of group policy kept where policy puts them",
                        written.kept, written.policies);
    TraceWithName(TAG_ORDER "recorded for ", connectionName, tail);
    if (written.leftOut == 0) return OrderOutcome::Done;
    TraceLine(TAG_ORDER_FAILED
              "%d profile names could not be recorded (not convertible, or holding a line break); "
              "they stay where the adds put them",
              written.leftOut);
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

// A recorded profile whose add did not take: the profile is not lost to the tool (its file is still
// in the folder), but the restore is not whole. The name is the record's UTF-8, told as the name
// it is, so that the viewer and the log spell it as every other name.
void TraceNotOnInterface(const char* name, int length) {
    wchar_t wide[WLAN_MAX_NAME_LENGTH + 1] = {};
    MultiByteToWideChar(CP_UTF8, 0, name, length, wide, WLAN_MAX_NAME_LENGTH);
    TraceWithName(TAG_ORDER_FAILED "", wide, " is in the record but not on the interface; not placed");
}

// Puts one profile at `position`, one traced step. False when the service refused it.
bool PlaceAt(const WlanSession& session, const GUID& ifc, const WLAN_PROFILE_INFO& info, DWORD position) {
    DWORD error = session.SetPosition(ifc, info.strProfileName, position);
    char tail[96];
    if (error != ERROR_SUCCESS) {
        (void)std::snprintf(tail, sizeof tail, " could not be put at position %lu: error %lu",
                            static_cast<unsigned long>(position), static_cast<unsigned long>(error));
        TraceWithName(TAG_ORDER_FAILED "", info.strProfileName, tail);
        return false;
    }
    (void)std::snprintf(tail, sizeof tail, " put at position %lu", static_cast<unsigned long>(position));
    TraceWithName(TAG_ORDER "", info.strProfileName, tail);
    return true;
}

// Places every profile the record names, in its order, right below the group-policy profiles,
// which Windows keeps on top; then one line for the whole. Failed when any step did not take or
// the record ends early.
OrderOutcome PlaceRecorded(OrderRecordReader& record, const WlanSession& session, const GUID& ifc,
                           const ProfileList& list, const wchar_t* connectionName) {
    DWORD position = 0;
    for (DWORD i = 0; i < list.Count(); ++i)
        if (IsGroupPolicy(list.At(i))) ++position;
    bool failed = false;
    int placed = 0;
    const char* name = nullptr;
    int length = 0;
    while (record.NextProfile(&name, &length)) {
        long at = FindProfile(list, name, length);
        if (at < 0) {
            TraceNotOnInterface(name, length);
            failed = true;
            continue;
        }
        const WLAN_PROFILE_INFO& info = list.At(static_cast<DWORD>(at));
        if (IsGroupPolicy(info)) continue;  // policy's now: never moved
        if (!PlaceAt(session, ifc, info, position)) {
            failed = true;
            continue;
        }
        ++position;
        ++placed;
    }
    if (!record.Whole()) {
        char tail[TRACE_TEXT_BYTES];
        (void)std::snprintf(tail, sizeof tail, " ends early (%s, error %lu); the profiles it did not name stay below",
                            record.TooLong() ? "a line too long" : "cut short",
                            static_cast<unsigned long>(record.Error()));
        TraceWithName(TAG_ORDER_FAILED "the record of ", connectionName, tail);
        failed = true;
    }
    char tail[TRACE_TEXT_BYTES];
    (void)std::snprintf(tail, sizeof tail, ": %d profiles put back in their recorded order%s", placed,
                        failed ? ", not all of them" : "");
    TraceWithName(TAG_ORDER "", connectionName, tail);
    return failed ? OrderOutcome::Failed : OrderOutcome::Done;
}

}  // namespace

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
    return WriteRecord(path, interfaceGuid, connectionName, list);
}

OrderOutcome RestoreProfileOrder(const char* interfaceGuid, const wchar_t* folder, const wchar_t* connectionName) {
    wchar_t path[TEXT_CHARS];
    if (!ProfileOrderPath(path, folder, connectionName))
        return Unavailable(AS_ADDED, connectionName, "no record can be named after the connection", ERROR_INVALID_NAME);
    ScopedFile file(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // An older backup, or one made without the WLAN API, has no record.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Unavailable(AS_ADDED, connectionName, "the backup holds no record of the order", error);
        return NotPutBack(connectionName, "the record could not be opened", error);
    }
    OrderRecordReader record(file.Get());
    if (!record.ReadHeader()) {
        TraceWithName(TAG_ORDER_FAILED "not put back for ", connectionName,
                      ": the record is not one this tool wrote; the profiles stay in the order of their adds");
        return OrderOutcome::Failed;
    }
    GUID ifc;
    if (!ParseGuid(interfaceGuid, &ifc))
        return Unavailable(AS_ADDED, connectionName, "the instance ID is no interface GUID", ERROR_INVALID_PARAMETER);
    WlanSession session(true);
    if (!session.Open()) return Unavailable(AS_ADDED, connectionName, session.What(), session.Error());
    ProfileList list(session);
    DWORD error = list.Read(ifc);
    if (error != ERROR_SUCCESS) {
        if (error == ERROR_NOT_FOUND || error == ERROR_SERVICE_NOT_ACTIVE)
            return Unavailable(AS_ADDED, connectionName, "the WLAN service gave no profile list", error);
        return NotPutBack(connectionName, "the WLAN service gave no profile list", error);
    }
    return PlaceRecorded(record, session, ifc, list, connectionName);
}
