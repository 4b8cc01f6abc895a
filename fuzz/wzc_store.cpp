// The profile mover carries the user's saved networks, keys included, between two registry keys.
// Over any series of values (gaps, odd sizes, values too large to carry, names in either case)
// and with any one platform call failing, nothing may be lost:
// - every value that was there before is still there unchanged, or a copy of it stands in
//   another key under its name, or it was itself replaced by such a copy of another key's value;
// - every value written is a copy: the original's bytes followed only by zeros, 890 bytes of
//   REG_BINARY, under the original's name;
// - no key is left open.
// These hold whichever way the move went and wherever it stopped, so the fuzzer needs no model of
// the mover, only the registry before and after.
//
// Input: the direction, the instance ID, an optional fault, then for the service key, the
// adapter's interface key and a few other interface keys: whether it exists and its values.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/win32.h"
#include "support/instance_id.h"
#include "transfer/wzc_store.h"
#include "winsim/control.h"

namespace {

const std::string kService = "Software\\Microsoft\\WZCSVC";
const std::string kInterfaces = "Software\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
const std::string kAdapter = "{8D1E0A44-5C3B-4E8F-9A71-0B2C4D6E8F10}";

const DWORD kErrors[] = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS,
                         ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY, ERROR_WRITE_PROTECT};
const DWORD kTypes[] = {REG_BINARY, REG_SZ, REG_DWORD, REG_NONE};

// The service key, the interfaces key, the adapter's and up to three others.
const size_t kMostKeys = 6;

// A value's bytes, as a window into the generator's stream (nothing is copied to describe one).
struct Contents {
    const BYTE* data;
    size_t size;
};

// A value's bytes: its length from the input (up to past the 890 the mover carries), its
// contents from a small generator, never all zeros, so that a tail carried over from a longer
// value or a byte lost shows.
Contents NextContents(FuzzInput& in) {
    size_t length = in.Word() % 1000;
    if (in.Below(4) == 0) length = 890 + in.Below(3) - 1;  // the edges of the buffer
    // A window into one fixed stream of non-zero bytes, placed by the input and the length: two
    // values share contents only by chance. Copied, not generated, because every byte produced
    // in this file's own loops costs a coverage hook, and these are most of the bytes of a run.
    static const std::vector<BYTE> stream = [] {
        std::vector<BYTE> s(4096);
        uint32_t state = 0x9E3779B9u;
        for (BYTE& b : s) {
            state = state * 1103515245u + 12345u;
            b = static_cast<BYTE>((state >> 16) | 1);
        }
        return s;
    }();
    size_t at = ((static_cast<size_t>(in.Byte()) << 4) ^ length) % (stream.size() - 1000);
    return Contents{stream.data() + at, length};
}

void Set(HKEY key, const char* name, DWORD type, Contents c) {
    RegSetValueExA(key, name, 0, type, c.data, static_cast<DWORD>(c.size));
}

// One key's values: a series from Static#0000 with the odd gap, and now and then a value that
// only looks like one. The key is created even when it gets no value.
void FillKey(FuzzInput& in, const std::string& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        key = nullptr;
    unsigned count = in.Below(13);
    for (unsigned index = 0; index < count; ++index) {
        unsigned shape = in.Byte();
        if ((shape & 7) == 0) continue;  // a gap
        Contents data = NextContents(in);
        char name[32];
        std::snprintf(name, sizeof name, (shape & 8) != 0 ? "static#%04u" : "Static#%04u", index);
        if (key) Set(key, name, kTypes[(shape >> 4) % 4], data);
    }
    if (in.Below(4) == 0) {
        const char* name = in.Bool() ? "Static#0000x" : "Static#";
        Contents data = NextContents(in);
        if (key) Set(key, name, REG_BINARY, data);
    }
    if (key) RegCloseKey(key);
}

// ---- The oracle's reading of the registry ----------------------------------------------------
//
// Functions marked ORACLE carry no coverage instrumentation: libFuzzer steers by the tool's
// branches and the input's shape, and the oracle's loops over names and bytes would only add
// features that say nothing new about the tool (and cost a hook on every step). The sanitizers
// still check them.
#define ORACLE __attribute__((no_sanitize("coverage")))

ORACLE unsigned char Fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// Registry names compare without case, over ASCII letters.
ORACLE bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Eight bytes at a time, in the fuzzer's own code rather than through memcmp: the intercepted
// memcmp would also hand every compared buffer to libFuzzer's comparison tables.
ORACLE bool SameBytes(const BYTE* a, const BYTE* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

ORACLE bool AllZero(const BYTE* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        if (x != 0) return false;
    }
    for (; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

struct Value {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
};

// Every value of one key. The entries are reused from input to input (assigned, never freed), so
// that taking a snapshot allocates nothing once the first inputs have sized them.
struct KeyValues {
    bool exists = false;
    size_t count = 0;
    std::vector<Value> values;
};

// Every value of every distinct key; keys[i] is read into slot[i], and a key named twice (in
// different case) is read once, into the slot of its first naming.
struct Snapshot {
    KeyValues keys[kMostKeys];
};

ORACLE void Take(const std::string* keys, const size_t* slot, size_t count, Snapshot& s) {
    for (size_t i = 0; i < count; ++i) {
        if (slot[i] != i) continue;
        KeyValues& kv = s.keys[i];
        kv.count = 0;
        kv.exists = winsim::VisitValues(HKEY_LOCAL_MACHINE, keys[i],
                                        [&kv](const std::string& name, DWORD type, const BYTE* data, size_t size) {
                                            if (kv.count == kv.values.size()) kv.values.emplace_back();
                                            Value& v = kv.values[kv.count++];
                                            v.name = name;
                                            v.type = type;
                                            v.data.assign(data, data + size);
                                        });
    }
}

ORACLE const Value* Find(const KeyValues& kv, const std::string& name) {
    for (size_t i = 0; i < kv.count; ++i)
        if (SameName(kv.values[i].name, name)) return &kv.values[i];
    return nullptr;
}

ORACLE bool Equal(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
}

// `copy` is `original` carried: its bytes, then zeros up to the 890 every profile value has.
ORACLE bool IsCopy(const std::vector<BYTE>& copy, const std::vector<BYTE>& original) {
    if (original.size() > WZC_PROFILE_BYTES || copy.size() != WZC_PROFILE_BYTES) return false;
    return SameBytes(copy.data(), original.data(), original.size()) &&
           AllZero(copy.data() + original.size(), copy.size() - original.size());
}

// Some key holds, in `s`, a value of which `copy` is a copy: another key under any name (a move
// appends after what the destination holds), or `key` itself under another name (a series closed up).
ORACLE bool CopyOf(const Snapshot& s, const size_t* slot, size_t count, size_t key, const std::string& name,
                   const std::vector<BYTE>& copy) {
    for (size_t i = 0; i < count; ++i) {
        if (slot[i] != i || !s.keys[i].exists) continue;
        for (size_t j = 0; j < s.keys[i].count; ++j)
            if ((i != key || !SameName(s.keys[i].values[j].name, name)) && IsCopy(copy, s.keys[i].values[j].data))
                return true;
    }
    return false;
}

// Some key holds, in `s`, a copy of `original`: another key under any name, or `key` under another.
ORACLE bool CopiedTo(const Snapshot& s, const size_t* slot, size_t count, size_t key, const std::string& name,
                     const std::vector<BYTE>& original) {
    for (size_t i = 0; i < count; ++i) {
        if (slot[i] != i || !s.keys[i].exists) continue;
        for (size_t j = 0; j < s.keys[i].count; ++j)
            if ((i != key || !SameName(s.keys[i].values[j].name, name)) && IsCopy(s.keys[i].values[j].data, original))
                return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    winsim::Reset();
    // The oracles below read the registry, handles and windows, never the timeline.
    winsim::SetTimelineRecording(false);

    bool backup = in.Bool();
    std::string instanceId;
    switch (in.Below(4)) {
        case 0: instanceId = kAdapter; break;
        case 1: instanceId = kAdapter.substr(0, in.Below(static_cast<unsigned>(kAdapter.size()) + 1)); break;
        case 2: instanceId = "{8d1e0a44-5c3b-4e8f-9a71-0b2c4d6e8f10}"; break;
        default: instanceId = in.Text(300); break;
    }
    unsigned faultAt = in.Byte();
    DWORD faultError = kErrors[in.Below(sizeof kErrors / sizeof kErrors[0])];

    // Kept from input to input, like the snapshots: assigning reuses their storage.
    static std::string keys[kMostKeys];
    size_t count = 0;
    keys[count++] = kService;
    keys[count++] = kInterfaces;
    keys[count++] = kInterfaces + "\\" + kAdapter;
    unsigned others = in.Below(4);
    for (unsigned i = 0; i < others; ++i) {
        // Other adapters' keys, some named so that an instance ID prefix matches them first.
        std::string name;
        if (in.Bool()) {
            name = kAdapter.substr(0, in.Below(static_cast<unsigned>(kAdapter.size())));
            name += in.Text(8);
        } else {
            name = in.Text(60);
        }
        if (!name.empty() && name.find('\\') == std::string::npos) {
            std::string& key = keys[count++];
            key = kInterfaces;
            key += '\\';
            key += name;
        }
    }
    // Which slot each key is read into: its own, or that of an earlier naming of the same key.
    size_t slot[kMostKeys];
    for (size_t i = 0; i < count; ++i) {
        slot[i] = i;
        for (size_t j = 0; j < i; ++j)
            if (SameName(keys[i], keys[j])) {
                slot[i] = j;
                break;
            }
    }
    unsigned present = in.Byte();
    for (size_t i = 0; i < count; ++i)
        if ((present & (1u << i)) != 0) FillKey(in, keys[i]);

    static Snapshot before, after;
    Take(keys, slot, count, before);
    FUZZ_CHECK(winsim::OpenKeyCount() == 0);
    if (faultAt != 0) winsim::FailNthCall(winsim::CallCount() + static_cast<int>(faultAt), faultError);

    InstanceId adapter = InstanceIdHolding(instanceId);
    if (backup)
        BackupWzcProfiles(adapter);
    else
        RestoreWzcProfiles(adapter);

    FUZZ_CHECK(winsim::OpenKeyCount() == 0);
    Take(keys, slot, count, after);

    for (size_t k = 0; k < count; ++k) {
        if (slot[k] != k || !before.keys[k].exists) continue;
        const KeyValues& then = before.keys[k];
        const KeyValues& now = after.keys[k];
        for (size_t i = 0; i < then.count; ++i) {
            const Value& v = then.values[i];
            const Value* still = now.exists ? Find(now, v.name) : nullptr;
            if (still != nullptr && Equal(still->data, v.data)) continue;
            // Gone or changed: it went somewhere, to the other key (appended after what that holds)
            // or within its own (a series closed up, its name then taken by a later value).
            FUZZ_CHECK(CopiedTo(after, slot, count, k, v.name, v.data));
        }
    }
    for (size_t k = 0; k < count; ++k) {
        if (slot[k] != k || !after.keys[k].exists) continue;
        const KeyValues& now = after.keys[k];
        for (size_t i = 0; i < now.count; ++i) {
            const Value& v = now.values[i];
            const Value* was = before.keys[k].exists ? Find(before.keys[k], v.name) : nullptr;
            if (was != nullptr && Equal(was->data, v.data)) continue;
            // Written by the move: a copy of a value another key held, as REG_BINARY.
            FUZZ_CHECK(CopyOf(before, slot, count, k, v.name, v.data));
            FUZZ_CHECK(v.type == REG_BINARY);
        }
    }
    // No key appeared or vanished.
    for (size_t k = 0; k < count; ++k)
        FUZZ_CHECK(winsim::KeyExists(HKEY_LOCAL_MACHINE, keys[k]) == before.keys[slot[k]].exists);
    // The machine is cleared here as well, so that each input frees what it allocated and libFuzzer
    // takes no run for a leak and executes it twice.
    winsim::Reset();
    return 0;
}
