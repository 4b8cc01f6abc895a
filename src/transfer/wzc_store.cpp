// Moves the "Static#" profile values of Windows XP's Wireless Zero Configuration service between
// an adapter's interface key and the service key. These values are the user's saved networks,
// keys included, so the rules that shape everything here: a value is deleted at its source only
// after it has been written at its destination; a value already at the destination is never
// written over (moved values go after it); and a move takes every profile value the source holds,
// whatever its index, so that what an earlier run left behind, killed or stopped half-way, is
// finished by the next one rather than taken for "no profiles".
#include "transfer/wzc_store.h"

#include <cstdio>
#include <cstring>

#include "outcome/run_outcome.h"
#include "platform/ascii_case.h"
#include "platform/handles.h"
#include "platform/texts.h"
#include "report/trace.h"
#include "report/trace_tags.h"

namespace {

const char SERVICE_KEY[] = "Software\\Microsoft\\WZCSVC";
const char INTERFACES_KEY[] = "Software\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
// Said by a restore that finds nothing saved, whether it learns so before it starts or as it moves.
const char NOTHING_TO_RESTORE[] = TAG_NO_PROFILES "the service key holds no Static# profile; nothing to restore";

// A handful of reads is enough for any value that is not being rewritten under our feet; a
// registry that keeps answering "more data" ends the move instead of holding the run forever.
enum { MAX_READS_PER_VALUE = 8 };

// Finds the first subkey of the interfaces key whose name begins with the instance ID and puts
// its name, as enumerated, into `subkey` (TEXT_BYTES). False when there is none or the key
// cannot be read.
bool FindInterfaceSubkey(const InstanceId& adapter, char* subkey) {
    ScopedKey interfaces;
    if (interfaces.Open(HKEY_LOCAL_MACHINE, INTERFACES_KEY, KEY_READ) != ERROR_SUCCESS) return false;
    for (DWORD index = 0;; ++index) {
        char name[TEXT_BYTES];
        memset(name, 0, sizeof name);
        DWORD length = sizeof name;
        if (RegEnumKeyExA(interfaces.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        name[TEXT_BYTES - 1] = '\0';
        if (MatchesPrefix(name, adapter.text)) {
            memcpy(subkey, name, TEXT_BYTES);
            return true;
        }
    }
}

// An empty instance ID would match the first adapter's key by the prefix rule and move some
// other adapter's networks, and one that fills its holder with no end would be read past it;
// there is no adapter to act on, so nothing is done.
bool UsableInstanceId(const InstanceId& adapter) {
    size_t length = strnlen(adapter.text, sizeof adapter.text);
    return length != 0 && length < sizeof adapter.text;
}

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
RunOutcome TraceIncompleteMove(const char* tag, const char* stoppedAt, const char* where) {
    if (stoppedAt != nullptr && stoppedAt[0] != '\0')
        TraceLine("%sstopped at %s: it and the profiles after it stay in the %s", tag, stoppedAt, where);
    else
        TraceLine("%sthe profiles could not be reached: they stay in the %s", tag, where);
    return RunOutcome::PartlyDone;
}

// A whole move that took nothing found nothing to take.
RunOutcome MovedOutcome(unsigned long moved, const char* line) {
    if (moved > 0) return RunOutcome::Done;
    TraceLine("%s", line);
    return RunOutcome::NoProfiles;
}

}  // namespace

RunOutcome BackupWzcProfiles(const InstanceId& adapter) {
    // Nothing is known of which adapter's networks to save: none of them is.
    if (!UsableInstanceId(adapter)) return RunOutcome::PartlyDone;
    const char* tag = TAG_WZC_BACKUP;
    const char* where = "interface key";
    char subkey[TEXT_BYTES];
    if (!FindInterfaceSubkey(adapter, subkey)) return TraceIncompleteMove(tag, nullptr, where);

    char path[TEXT_BYTES];
    memset(path, 0, sizeof path);
    int n = snprintf(path, sizeof path, "%s\\%s", INTERFACES_KEY, subkey);
    // A name that long is no adapter's; whatever the key holds stays there.
    if (n < 0 || n >= static_cast<int>(sizeof path)) return TraceIncompleteMove(tag, nullptr, where);

    ScopedKey source;
    if (source.Open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return TraceIncompleteMove(tag, nullptr, where);
    char stoppedAt[WZC_NAME_BYTES] = {};
    unsigned long moved = 0;
    if (!MoveStaticProfiles(source.Get(), nullptr, stoppedAt, &moved))
        return TraceIncompleteMove(tag, stoppedAt, where);
    return MovedOutcome(moved, TAG_NO_PROFILES "the interface key holds no Static# profile; nothing to save");
}

RunOutcome RestoreWzcProfiles(const InstanceId& adapter) {
    if (!UsableInstanceId(adapter)) return RunOutcome::PartlyDone;
    const char* tag = TAG_WZC_RESTORE;
    const char* where = "service key";
    // Finding the subkey only proves the adapter has an interface key; the values go to the key
    // named by the caller's instance ID.
    char subkey[TEXT_BYTES];
    if (!FindInterfaceSubkey(adapter, subkey)) return TraceIncompleteMove(tag, nullptr, where);

    ScopedKey source;
    if (source.Open(HKEY_LOCAL_MACHINE, SERVICE_KEY, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return TraceIncompleteMove(tag, nullptr, where);
    char stoppedAt[WZC_NAME_BYTES] = {};
    unsigned long moved = 0;
    if (!MoveStaticProfiles(source.Get(), &adapter, stoppedAt, &moved))
        return TraceIncompleteMove(tag, stoppedAt, where);
    return MovedOutcome(moved, NOTHING_TO_RESTORE);
}

namespace {

// Reads one profile value into `data` (WZC_PROFILE_BYTES), zero-filled past its length. The size
// offered starts at 1 and carries over from one value to the next in `offer`, growing only on
// ERROR_MORE_DATA: this is the read pattern stored backups were made with, and a series of
// equal-sized values is then read in one call each. ERROR_MORE_DATA when the value does not fit.
LSTATUS ReadProfile(HKEY key, const char* name, BYTE* data, DWORD& offer) {
    LSTATUS rc = ERROR_MORE_DATA;
    for (int reads = 0; rc == ERROR_MORE_DATA; ++reads) {
        // Never offer more room than the buffer has: a value that does not fit stays where it is.
        if (offer > WZC_PROFILE_BYTES || reads == MAX_READS_PER_VALUE) return ERROR_MORE_DATA;
        DWORD size = offer;
        rc = RegQueryValueExA(key, name, nullptr, nullptr, data, &size);
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) offer = size;
    }
    if (rc != ERROR_SUCCESS) return rc;
    if (offer > WZC_PROFILE_BYTES) return ERROR_MORE_DATA;  // a length no read of ours could have produced
    // The buffer still holds the tail of any longer value read before this one; that tail is
    // another network's data and must not travel with this value.
    memset(data + offer, 0, WZC_PROFILE_BYTES - offer);
    return ERROR_SUCCESS;
}

// Writes one profile, always the full buffer: the service and earlier backups expect values of
// this size.
bool WriteProfile(HKEY key, const char* name, const BYTE* data) {
    return RegSetValueExA(key, name, 0, REG_BINARY, data, WZC_PROFILE_BYTES) == ERROR_SUCCESS;
}

// Moves one value to another name, in the same key or another: written first, deleted after, so
// that a run killed in between leaves it in both places and never in none. A value that is gone
// by the time it is read has nothing to move: `*gone` says so.
bool MoveValue(HKEY from, const char* fromName, HKEY to, const char* toName, BYTE* data, DWORD& offer, bool* gone) {
    *gone = false;
    LSTATUS rc = ReadProfile(from, fromName, data, offer);
    if (rc == ERROR_FILE_NOT_FOUND) {
        *gone = true;
        return true;
    }
    if (rc != ERROR_SUCCESS) return false;
    // The name must be free: whatever a listing missed, no profile is ever written over.
    if (RegQueryValueExA(to, toName, nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND) return false;
    if (!WriteProfile(to, toName, data)) return false;
    // Not deleted: the value now stands in both places, which loses nothing; going on would move
    // later values past one that did not leave.
    return RegDeleteValueA(from, fromName) == ERROR_SUCCESS;
}

// The destination key of a move: the service key, or the interface key of the given adapter.
bool DestinationPath(const InstanceId* dest, char (&path)[TEXT_BYTES]) {
    memset(path, 0, sizeof path);
    // An empty ID would name the interfaces key itself, and one with no end would be read past its
    // holder: neither is an adapter's key, so no path is made.
    if (dest != nullptr && !UsableInstanceId(*dest)) return false;
    int n = dest ? snprintf(path, sizeof path, "%s\\%s", INTERFACES_KEY, dest->text)
                 : snprintf(path, sizeof path, "%s", SERVICE_KEY);
    return n >= 0 && n < static_cast<int>(sizeof path);
}

// Moves the values `series` lists in `from`, in index order, to consecutive names in `to` from
// Static#`*next` on, and leaves `*next` just after the last one placed. Within one key (`from`
// and `to` the same handle: a series closed up, because the service reads an interface key's
// series from #0000 up to the first missing index and a cut series would hide every profile
// behind the cut) a value already at its place stays. A value gone by the time it is read is
// passed over. False when a move stopped; its name is then in `stoppedAt` (may be null), and it
// and every value after it stay where they were.
bool MoveSeries(HKEY from, const WzcSeries& series, HKEY to, unsigned long* next, char* stoppedAt,
                unsigned long* moved) {
    BYTE data[WZC_PROFILE_BYTES];
    memset(data, 0, sizeof data);
    DWORD offer = 1;
    for (unsigned long index = 0; index < WZC_SERIES_LIMIT; ++index) {
        if (!series.Holds(index)) continue;
        if (from == to && index == *next) {
            ++*next;
            continue;
        }
        char fromName[WZC_NAME_BYTES];
        StaticName(index, fromName);
        if (*next >= WZC_SERIES_LIMIT) return Stop(fromName, stoppedAt);
        char toName[WZC_NAME_BYTES];
        StaticName(*next, toName);
        bool gone = false;
        if (!MoveValue(from, fromName, to, toName, data, offer, &gone)) return Stop(fromName, stoppedAt);
        if (gone) continue;
        ++*next;
        if (moved != nullptr) ++*moved;
    }
    return true;
}

}  // namespace

bool WzcSeries::Holds(unsigned long index) const {
    return index < WZC_SERIES_LIMIT && (taken[index / 8] & (1U << (index % 8))) != 0;
}

LSTATUS ListStaticProfiles(HKEY key, WzcSeries& series) {
    memset(&series, 0, sizeof series);
    for (DWORD position = 0;; ++position) {
        // One byte more than any profile's name needs: a longer name answers "more data" and is
        // passed over, as it is no profile's.
        char name[WZC_NAME_BYTES + 1];
        memset(name, 0, sizeof name);
        DWORD chars = sizeof name;
        LSTATUS rc = RegEnumValueA(key, position, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) return rc;
        long index = StaticIndex(name);
        if (index < 0 || series.Holds(static_cast<unsigned long>(index))) continue;
        series.taken[index / 8] = static_cast<unsigned char>(series.taken[index / 8] | (1U << (index % 8)));
        ++series.count;
    }
}

long StaticIndex(const char* name) {
    if (!MatchesPrefix(name, "Static#")) return -1;
    long index = 0;
    for (int i = 7; i < 11; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        index = index * 10 + (name[i] - '0');
    }
    return name[11] == '\0' ? index : -1;
}

void StaticName(unsigned long index, char (&name)[WZC_NAME_BYTES]) {
    // At most four digits: always fits.
    (void)snprintf(name, sizeof name, "Static#%04lu", index % WZC_SERIES_LIMIT);
}

bool MoveStaticProfiles(HKEY source, const InstanceId* dest, char* stoppedAt, unsigned long* moved) {
    if (moved != nullptr) *moved = 0;
    if (stoppedAt != nullptr) stoppedAt[0] = '\0';
    WzcSeries from;
    if (ListStaticProfiles(source, from) != ERROR_SUCCESS) return false;
    char path[TEXT_BYTES];
    if (!DestinationPath(dest, path)) return false;
    ScopedKey destination;
    if (destination.Open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS) != ERROR_SUCCESS) return false;

    // What the destination already holds is the only copy of those profiles (an earlier backup
    // not yet restored, or the networks a reinstalled adapter already has): the moved values go
    // after them, never over them. Its series is closed up first, and "after" is where that ended.
    WzcSeries to;
    if (ListStaticProfiles(destination.Get(), to) != ERROR_SUCCESS) return false;
    unsigned long next = 0;
    if (!MoveSeries(destination.Get(), to, destination.Get(), &next, nullptr, nullptr)) return false;
    // Every index the source holds, in order, wherever the series starts and whatever gaps it
    // has: a series an earlier run cut is finished here, not taken for "no profiles".
    return MoveSeries(source, from, destination.Get(), &next, stoppedAt, moved);
}

bool NothingSavedToRestore() {
    ScopedKey service;
    LSTATUS rc = service.Open(HKEY_LOCAL_MACHINE, SERVICE_KEY, KEY_READ);
    if (rc == ERROR_SUCCESS) {
        WzcSeries saved;
        // A key that cannot be listed whole may still hold profiles: the restore goes ahead.
        if (ListStaticProfiles(service.Get(), saved) != ERROR_SUCCESS || saved.count != 0) return false;
    } else if (rc != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    TraceLine("%s", NOTHING_TO_RESTORE);
    return true;
}
