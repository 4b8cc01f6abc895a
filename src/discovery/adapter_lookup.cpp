// From a hardware-ID prefix to the adapter's instance ID, its connection name and its device.
// Everything here only reads: keys are opened with KEY_READ and closed before each call returns.
#include "discovery/adapter_lookup.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/handles.h"

namespace {

const char ADAPTER_CLASS_KEY[] = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char NETWORK_KEY[] = "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";

// Reading the instance ID again costs nothing; a setup that has not written it yet after three
// reads is taken as "no adapter yet", and the restore watcher simply asks again next tick.
const int INSTANCE_ID_READS = 3;

// Reads one value into a zero-filled MAX_PATH buffer. A value that fills every byte without a
// terminator is refused like one that is too long (ERROR_MORE_DATA): comparing or copying it
// would run past the buffer.
LSTATUS ReadText(HKEY key, const char* name, char* value) {
    memset(value, 0, TEXT_BYTES);
    DWORD size = TEXT_BYTES;
    LSTATUS status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    if (status != ERROR_SUCCESS) return status;
    return memchr(value, '\0', TEXT_BYTES) != nullptr ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

// The same for a name people write in their own language: wide text, so that no letter is bent
// by the ANSI code page.
// Only a text value is a name: the bytes of any other type, taken as wide characters, would be a
// name nobody gave.
LSTATUS ReadWideText(HKEY key, const wchar_t* name, wchar_t (&value)[TEXT_CHARS]) {
    memset(value, 0, sizeof value);
    DWORD size = sizeof value;
    DWORD type = REG_NONE;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    if (status != ERROR_SUCCESS) return status;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    for (wchar_t c : value)
        if (c == L'\0') return ERROR_SUCCESS;
    return ERROR_MORE_DATA;
}

LSTATUS EnumSubkey(HKEY key, DWORD index, char* name) {
    memset(name, 0, TEXT_BYTES);
    DWORD chars = TEXT_BYTES;
    return RegEnumKeyExA(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
}

// Whether a read that failed hid something the lookup needed to see. A subkey that is gone by
// the time it is opened, a value that is not there and one too long for any hardware ID are
// ordinary; any other error leaves the lookup unsure whether the adapter was there.
bool HidesAnEntry(LSTATUS status) { return status != ERROR_FILE_NOT_FOUND && status != ERROR_MORE_DATA; }

// A driver key of the class is named by four decimal digits ("0007").
bool NamedLikeADriverKey(const char* name) {
    for (int i = 0; i < 4; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return name[4] == '\0';
}

// Joins the parts with backslashes. False when the path would not fit in MAX_PATH bytes; such
// a subkey is passed over like one that cannot be opened.
bool ComposePath(char* path, const char* base, const char* name, const char* tail) {
    int n = tail != nullptr ? snprintf(path, TEXT_BYTES, "%s\\%s\\%s", base, name, tail)
                            : snprintf(path, TEXT_BYTES, "%s\\%s", base, name);
    return n > 0 && static_cast<DWORD>(n) < TEXT_BYTES;
}

// The whole buffer is replaced, never just the text: `value` was zero-filled before its read, so
// no byte of an earlier text survives behind the new terminator.
void ReplaceText(char (&out)[TEXT_BYTES], const char (&value)[TEXT_BYTES]) { memcpy(out, value, TEXT_BYTES); }

// Adds "<subkey> <instance ID>" to the list of matches the report carries; a list that would not
// fit ends with "..." (the line only names them for whoever reads the trace).
void NoteMatch(LookupReport& result, const char* subkey, const char* id) {
    size_t used = strlen(result.matched);
    const size_t room = sizeof result.matched;
    if (used >= 3 && strcmp(result.matched + used - 3, "...") == 0) return;
    char entry[TEXT_BYTES + 8];
    int n = snprintf(entry, sizeof entry, "%s%s %s", used > 0 ? ", " : "", subkey, id[0] != '\0' ? id : "(no ID)");
    if (n > 0 && used + static_cast<size_t>(n) + 4 <= room) {
        memcpy(result.matched + used, entry, static_cast<size_t>(n) + 1);
    } else if (used + 4 <= room) {
        memcpy(result.matched + used, "...", 4);
    }
}

}  // namespace

// Nothing but the ASCII letters is folded: a code page's letters would make the match depend on
// the machine. Stops at the registry text's terminator at the latest, as that never equals a
// character of the caller's text.
bool FindAdapterInstanceId(const HardwarePrefix& prefix, InstanceId& id, LookupReport* report) {
    LookupReport unused{};
    LookupReport& result = report != nullptr ? *report : unused;
    memset(&result, 0, sizeof result);
    result.outcome = LookupOutcome::NoMatch;

    ScopedKey classKey;
    LSTATUS status = classKey.Open(HKEY_LOCAL_MACHINE, ADAPTER_CLASS_KEY, KEY_READ);
    // Without the class key no network adapter is installed at all.
    if (status != ERROR_SUCCESS) {
        if (status != ERROR_FILE_NOT_FOUND) result.outcome = LookupOutcome::Failed, result.error = status;
        return false;
    }

    char name[TEXT_BYTES];
    char path[TEXT_BYTES];
    char value[TEXT_BYTES];
    // The first match's instance ID, and how reading it ended; then the first whose device opens.
    char first[TEXT_BYTES] = {};
    LSTATUS firstStatus = ERROR_SUCCESS;
    char live[TEXT_BYTES] = {};
    bool found = false;
    ScopedKey subkey;
    // The first error that kept a subkey from being read: the adapter may have been that one, so
    // the lookup then reports a failure, never "no adapter matches".
    LSTATUS unseen = ERROR_SUCCESS;
    for (DWORD index = 0;; ++index) {
        status = EnumSubkey(classKey.Get(), index, name);
        if (status != ERROR_SUCCESS) {
            if (status != ERROR_NO_MORE_ITEMS && unseen == ERROR_SUCCESS) unseen = status;
            break;
        }
        if (!ComposePath(path, ADAPTER_CLASS_KEY, name, nullptr)) continue;
        status = subkey.Open(HKEY_LOCAL_MACHINE, path, KEY_READ);
        // Only the four-digit subkeys are adapters. Windows keeps others beside them that only
        // SYSTEM may open ("Properties"); one of those hides no adapter.
        if (status != ERROR_SUCCESS && !NamedLikeADriverKey(name)) continue;
        if (status == ERROR_SUCCESS) status = ReadText(subkey.Get(), "MatchingDeviceId", value);
        if (status != ERROR_SUCCESS || !MatchesPrefix(value, prefix.text)) {
            if (status != ERROR_SUCCESS && HidesAnEntry(status) && unseen == ERROR_SUCCESS) unseen = status;
            subkey.Close();
            continue;
        }

        // A match's instance ID may not be there yet: setup writes it a moment after the subkey
        // appears, so it is read three times before it counts as missing.
        for (int read = 0; read < INSTANCE_ID_READS; ++read) {
            status = ReadText(subkey.Get(), "NetCfgInstanceId", value);
            if (status == ERROR_SUCCESS && value[0] != '\0') break;
        }
        subkey.Close();
        bool hasId = status == ERROR_SUCCESS && value[0] != '\0';
        if (!hasId) value[0] = '\0';
        if (result.matches++ == 0) {
            memcpy(first, value, TEXT_BYTES);
            firstStatus = status;
        }
        NoteMatch(result, name, value);
        if (hasId && !found) {
            InstanceId candidate;
            memcpy(candidate.text, value, TEXT_BYTES);
            if (IsAdapterPresent(candidate)) {
                memcpy(live, value, TEXT_BYTES);
                found = true;
            }
        }
    }

    if (found) {
        ReplaceText(id.text, live);
        result.outcome = LookupOutcome::Found;
        result.opens = true;
        return true;
    }
    if (result.matches > 0) {
        // No device opens: the first match is the adapter, as it is while setup brings it up.
        if (first[0] != '\0') {
            ReplaceText(id.text, first);
            result.outcome = LookupOutcome::Found;
            return true;
        }
        if (HidesAnEntry(firstStatus) && firstStatus != ERROR_SUCCESS)
            result.outcome = LookupOutcome::Failed, result.error = firstStatus;
        else
            result.outcome = LookupOutcome::NoInstanceId;
        return false;
    }
    if (unseen != ERROR_SUCCESS) result.outcome = LookupOutcome::Failed, result.error = unseen;
    return false;
}

bool GetConnectionName(const InstanceId& id, ConnectionName& name) {
    ScopedKey networkKey;
    if (networkKey.Open(HKEY_LOCAL_MACHINE, NETWORK_KEY, KEY_READ) != ERROR_SUCCESS) return false;

    char subkeyName[TEXT_BYTES];
    char path[TEXT_BYTES];
    wchar_t value[TEXT_CHARS];
    for (DWORD index = 0;; ++index) {
        if (EnumSubkey(networkKey.Get(), index, subkeyName) != ERROR_SUCCESS) return false;
        if (!MatchesPrefix(subkeyName, id.text)) continue;

        if (!ComposePath(path, NETWORK_KEY, subkeyName, "Connection")) continue;
        ScopedKey connection;
        // A matching subkey without a connection key may be a leftover; a later one can still match.
        if (connection.Open(HKEY_LOCAL_MACHINE, path, KEY_READ) != ERROR_SUCCESS) continue;

        // A connection whose name cannot be read gives an empty name, never the instance ID:
        // netsh would take an ID as a connection name. A failed read may leave anything in the
        // buffer, so it is emptied here.
        if (ReadWideText(connection.Get(), L"Name", value) != ERROR_SUCCESS) memset(value, 0, sizeof value);
        memcpy(name.text, value, sizeof value);
        return true;
    }
}

bool IsAdapterPresent(const InstanceId& id) {
    // "\\.\" and at most 255 characters fill the MAX_PATH buffer; a longer ID, or one without a
    // terminator, names no device we could open, so nothing is tried.
    size_t length = strnlen(id.text, sizeof id.text);
    char path[TEXT_BYTES];
    int n = snprintf(path, sizeof path, "\\\\.\\%.*s", static_cast<int>(length), id.text);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;

    HANDLE device = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) return false;
    CloseHandle(device);
    return true;
}
