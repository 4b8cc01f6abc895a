// Moves the "Static#" profile values of Windows XP's Wireless Zero Configuration service between
// an adapter's interface key and the service key. These values are the user's saved networks,
// keys included, so the one rule that shapes everything here: a value is deleted at its source
// only after it has been written at its destination, and a move stops at the first thing that
// goes wrong, so the series always stands whole in one place or the other.
#include "transfer/wzc_store.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/handles.h"
#include "platform/texts.h"
#include "report/run_status.h"
#include "report/trace.h"

namespace {

const char SERVICE_KEY[] = "Software\\Microsoft\\WZCSVC";
const char INTERFACES_KEY[] = "Software\\Microsoft\\WZCSVC\\Parameters\\Interfaces";

// A handful of reads is enough for any value that is not being rewritten under our feet; a
// registry that keeps answering "more data" ends the move instead of holding the run forever.
enum { MAX_READS_PER_VALUE = 8 };

// Finds the first subkey of the interfaces key whose name begins with the instance ID and puts
// its name, as enumerated, into `subkey` (TEXT_BYTES). False when there is none or the key
// cannot be read.
bool FindInterfaceSubkey(const char* instanceId, char* subkey) {
    ScopedKey interfaces;
    if (interfaces.Open(HKEY_LOCAL_MACHINE, INTERFACES_KEY, KEY_READ) != ERROR_SUCCESS) return false;
    for (DWORD index = 0;; ++index) {
        char name[TEXT_BYTES];
        memset(name, 0, sizeof name);
        DWORD length = sizeof name;
        if (RegEnumKeyExA(interfaces.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        name[TEXT_BYTES - 1] = '\0';
        if (MatchesPrefix(name, instanceId)) {
            memcpy(subkey, name, TEXT_BYTES);
            return true;
        }
    }
}

// An empty instance ID would match the first adapter's key by the prefix rule and move some
// other adapter's networks; there is no adapter to act on, so nothing is done.
bool UsableInstanceId(const char* instanceId) { return instanceId != nullptr && instanceId[0] != '\0'; }

// Where a move stopped, for the caller's trace line; always false.
bool Stop(const char* name, char* stoppedAt) {
    // The name was made in a buffer of the same size: it always fits.
    if (stoppedAt != nullptr) (void)snprintf(stoppedAt, WZC_NAME_BYTES, "%s", name);
    return false;
}

// The installer goes on to remove the adapter whatever happens here, and with it the interface
// key: profiles a backup left there are lost then. The trace viewer is the one place that can
// learn of it, so a backup that does not move the whole series says so, and so does a restore
// that leaves profiles in the service key.
RunOutcome TraceIncompleteMove(const char* what, const char* stoppedAt, const char* where) {
    if (stoppedAt != nullptr && stoppedAt[0] != '\0')
        TraceLine("[%s]stopped at %s: it and the profiles after it stay in the %s", what, stoppedAt, where);
    else
        TraceLine("[%s]the profiles could not be reached: they stay in the %s", what, where);
    return RunOutcome::PartlyDone;
}

// A whole move that took nothing found nothing to take.
RunOutcome MovedOutcome(unsigned long moved, const char* line) {
    if (moved > 0) return RunOutcome::Done;
    TraceLine("%s", line);
    return RunOutcome::NoProfiles;
}

}  // namespace

RunOutcome BackupWzcProfiles(const char* instanceId) {
    // Nothing is known of which adapter's networks to save: none of them is.
    if (!UsableInstanceId(instanceId)) return RunOutcome::PartlyDone;
    const char* what = "WZC backup";
    const char* where = "interface key";
    char subkey[TEXT_BYTES];
    if (!FindInterfaceSubkey(instanceId, subkey)) return TraceIncompleteMove(what, nullptr, where);

    char path[TEXT_BYTES];
    memset(path, 0, sizeof path);
    int n = snprintf(path, sizeof path, "%s\\%s", INTERFACES_KEY, subkey);
    // A name that long is no adapter's; whatever the key holds stays there.
    if (n < 0 || n >= static_cast<int>(sizeof path)) return TraceIncompleteMove(what, nullptr, where);

    ScopedKey source;
    if (source.Open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return TraceIncompleteMove(what, nullptr, where);
    char stoppedAt[WZC_NAME_BYTES] = {};
    unsigned long moved = 0;
    if (!MoveStaticProfiles(source.Get(), nullptr, stoppedAt, &moved))
        return TraceIncompleteMove(what, stoppedAt, where);
    return MovedOutcome(moved, "[No profiles]the interface key holds no Static# profile; nothing to save");
}

RunOutcome RestoreWzcProfiles(const char* instanceId) {
    if (!UsableInstanceId(instanceId)) return RunOutcome::PartlyDone;
    const char* what = "WZC restore";
    const char* where = "service key";
    // Finding the subkey only proves the adapter has an interface key; the values go to the key
    // named by the caller's instance ID.
    char subkey[TEXT_BYTES];
    if (!FindInterfaceSubkey(instanceId, subkey)) return TraceIncompleteMove(what, nullptr, where);

    ScopedKey source;
    if (source.Open(HKEY_LOCAL_MACHINE, SERVICE_KEY, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return TraceIncompleteMove(what, nullptr, where);
    char stoppedAt[WZC_NAME_BYTES] = {};
    unsigned long moved = 0;
    if (!MoveStaticProfiles(source.Get(), instanceId, stoppedAt, &moved))
        return TraceIncompleteMove(what, stoppedAt, where);
    return MovedOutcome(moved, "[No profiles]the service key holds no Static# profile; nothing to restore");
}

bool MoveStaticProfiles(HKEY source, const char* destInstanceId, char* stoppedAt, unsigned long* moved) {
    if (moved != nullptr) *moved = 0;
    BYTE data[WZC_PROFILE_BYTES];
    memset(data, 0, sizeof data);
    // The size offered starts at 1 and carries over from one value to the next, growing only on
    // ERROR_MORE_DATA: this is the read pattern stored backups were made with, and a series of
    // equal-sized values is then read in one call each.
    DWORD offer = 1;

    for (unsigned long index = 0;; ++index) {
        char name[WZC_NAME_BYTES];
        int n = snprintf(name, sizeof name, "Static#%04lu", index);
        if (n < 0 || n >= static_cast<int>(sizeof name)) return true;  // past any series: 10,000 values

        LSTATUS rc = ERROR_MORE_DATA;
        for (int reads = 0; rc == ERROR_MORE_DATA; ++reads) {
            // Never offer more room than the buffer has: a value that does not fit stays where
            // it is, and so do all after it, so no gap opens in the series at either end.
            if (offer > sizeof data || reads == MAX_READS_PER_VALUE) return Stop(name, stoppedAt);
            DWORD size = offer;
            rc = RegQueryValueExA(source, name, nullptr, nullptr, data, &size);
            if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) offer = size;
        }
        if (rc == ERROR_FILE_NOT_FOUND) return true;  // the end of the series
        if (rc != ERROR_SUCCESS) return Stop(name, stoppedAt);
        if (offer > sizeof data) return Stop(name, stoppedAt);  // a length no read of ours could have produced

        // The buffer still holds the tail of any longer value read before this one; that tail is
        // another network's data and must not travel with this value.
        memset(data + offer, 0, sizeof data - offer);

        if (!WriteStaticProfile(name, destInstanceId, data)) return Stop(name, stoppedAt);
        // Not deleted: the value now stands in both places, which loses nothing; going on would
        // move later values past one that did not leave.
        if (RegDeleteValueA(source, name) != ERROR_SUCCESS) return Stop(name, stoppedAt);
        if (moved != nullptr) ++*moved;
    }
}

bool WriteStaticProfile(const char* valueName, const char* destInstanceId, const BYTE* data) {
    char path[TEXT_BYTES];
    memset(path, 0, sizeof path);
    int n = destInstanceId ? snprintf(path, sizeof path, "%s\\%s", INTERFACES_KEY, destInstanceId)
                           : snprintf(path, sizeof path, "%s", SERVICE_KEY);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return false;

    ScopedKey dest;
    if (dest.Open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS) != ERROR_SUCCESS) return false;
    // Always the full buffer: the service and earlier backups expect profile values of this size.
    return RegSetValueExA(dest.Get(), valueName, 0, REG_BINARY, data, WZC_PROFILE_BYTES) == ERROR_SUCCESS;
}
