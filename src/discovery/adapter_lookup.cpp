// From a hardware-ID prefix to the adapter's instance ID, its connection name and its device.
// Everything here only reads: keys are opened with KEY_READ and closed before each call returns.
#include "discovery/adapter_lookup.h"

#include <cstdio>
#include <cstring>

#include "platform/handles.h"

namespace {

const char ADAPTER_CLASS_KEY[] = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char NETWORK_KEY[] = "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";

// Reading the instance ID again costs nothing; a setup that has not written it yet after three
// reads is taken as "no adapter yet", and the restore watcher simply asks again next tick.
const int INSTANCE_ID_READS = 3;

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads one value into a zero-filled MAX_PATH buffer. A value that fills every byte without a
// terminator is refused like one that is too long: comparing or copying it would run past the
// buffer.
bool ReadText(HKEY key, const char* name, char* value) {
    memset(value, 0, TEXT_BYTES);
    DWORD size = TEXT_BYTES;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
        return false;
    return memchr(value, '\0', TEXT_BYTES) != nullptr;
}

bool EnumSubkey(HKEY key, DWORD index, char* name) {
    memset(name, 0, TEXT_BYTES);
    DWORD chars = TEXT_BYTES;
    return RegEnumKeyExA(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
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

}  // namespace

// Nothing but the ASCII letters is folded: a code page's letters would make the match depend on
// the machine. Stops at the registry text's terminator at the latest, as that never equals a
// character of the caller's text.
bool MatchesPrefix(const char* registryText, const char* callerText) {
    for (size_t i = 0; callerText[i] != '\0'; ++i) {
        if (FoldAscii(registryText[i]) != FoldAscii(callerText[i])) return false;
    }
    return true;
}

bool FindAdapterInstanceId(const HardwarePrefix& prefix, InstanceId& id) {
    ScopedKey classKey;
    if (classKey.Open(HKEY_LOCAL_MACHINE, ADAPTER_CLASS_KEY, KEY_READ) != ERROR_SUCCESS) return false;

    char name[TEXT_BYTES];
    char path[TEXT_BYTES];
    char value[TEXT_BYTES];
    ScopedKey subkey;
    for (DWORD index = 0;; ++index) {
        if (!EnumSubkey(classKey.Get(), index, name)) return false;
        if (!ComposePath(path, ADAPTER_CLASS_KEY, name, nullptr)) continue;
        if (subkey.Open(HKEY_LOCAL_MACHINE, path, KEY_READ) != ERROR_SUCCESS) continue;
        if (!ReadText(subkey.Get(), "MatchingDeviceId", value) || !MatchesPrefix(value, prefix.text)) {
            subkey.Close();
            continue;
        }

        // The first match is the adapter, even if its instance ID is not there yet: setup writes
        // it a moment after the subkey appears, so it is read three times before giving up.
        for (int read = 0; read < INSTANCE_ID_READS; ++read) {
            if (ReadText(subkey.Get(), "NetCfgInstanceId", value) && value[0] != '\0') {
                ReplaceText(id.text, value);
                return true;
            }
        }
        return false;
    }
}

bool GetConnectionName(const InstanceId& id, ConnectionName& name) {
    ScopedKey networkKey;
    if (networkKey.Open(HKEY_LOCAL_MACHINE, NETWORK_KEY, KEY_READ) != ERROR_SUCCESS) return false;

    char subkeyName[TEXT_BYTES];
    char path[TEXT_BYTES];
    char value[TEXT_BYTES];
    for (DWORD index = 0;; ++index) {
        if (!EnumSubkey(networkKey.Get(), index, subkeyName)) return false;
        if (!MatchesPrefix(subkeyName, id.text)) continue;

        memset(value, 0, TEXT_BYTES);
        if (!ComposePath(path, NETWORK_KEY, subkeyName, "Connection")) continue;
        ScopedKey connection;
        // A matching subkey without a connection key may be a leftover; a later one can still match.
        if (connection.Open(HKEY_LOCAL_MACHINE, path, KEY_READ) != ERROR_SUCCESS) continue;

        // A connection whose name cannot be read gives an empty name, never the instance ID:
        // netsh would take an ID as a connection name. A failed read may leave anything in the
        // buffer, so it is emptied here.
        if (!ReadText(connection.Get(), "Name", value)) memset(value, 0, TEXT_BYTES);
        ReplaceText(name.text, value);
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
