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
#include <map>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/win32.h"
#include "transfer/wzc_store.h"
#include "winsim/control.h"

namespace {

using Bytes = std::vector<BYTE>;

const std::string kService = "Software\\Microsoft\\WZCSVC";
const std::string kInterfaces = "Software\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
const std::string kAdapter = "{8D1E0A44-5C3B-4E8F-9A71-0B2C4D6E8F10}";

const DWORD kErrors[] = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS,
                         ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY, ERROR_WRITE_PROTECT};
const DWORD kTypes[] = {REG_BINARY, REG_SZ, REG_DWORD, REG_NONE};

// A value's bytes: its length from the input (up to past the 890 the mover carries), its
// contents from a small generator, never all zeros, so that a tail carried over from a longer
// value or a byte lost shows.
Bytes Contents(FuzzInput& in) {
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
    return Bytes(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + length));
}

std::string StaticName(unsigned index, bool lower) {
    char name[32];
    std::snprintf(name, sizeof name, lower ? "static#%04u" : "Static#%04u", index);
    return name;
}

void Put(const std::string& path, const std::string& name, DWORD type, const Bytes& data) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (!name.empty())
        RegSetValueExA(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
}

// One key's values: a series from Static#0000 with the odd gap, and now and then a value that
// only looks like one.
void FillKey(FuzzInput& in, const std::string& path) {
    Put(path, std::string(), REG_NONE, Bytes());
    unsigned count = in.Below(13);
    for (unsigned index = 0; index < count; ++index) {
        unsigned shape = in.Byte();
        if ((shape & 7) == 0) continue;  // a gap
        Bytes data = Contents(in);
        Put(path, StaticName(index, (shape & 8) != 0), kTypes[(shape >> 4) % 4], data);
    }
    if (in.Below(4) == 0) {
        std::string name = in.Bool() ? "Static#0000x" : "Static#";
        Put(path, name, REG_BINARY, Contents(in));
    }
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Every value of every key, by key path and upper-case value name.
using Snapshot = std::map<std::string, std::map<std::string, Bytes>>;

Snapshot Take(const std::vector<std::string>& keys) {
    Snapshot s;
    for (const std::string& key : keys) {
        if (!winsim::KeyExists(HKEY_LOCAL_MACHINE, key)) continue;
        auto& values = s[Upper(key)];
        for (const std::string& name : winsim::ValueNames(HKEY_LOCAL_MACHINE, key))
            values[Upper(name)] = winsim::ValueBytes(HKEY_LOCAL_MACHINE, key, name);
    }
    return s;
}

// `copy` is `original` carried: its bytes, then zeros up to the 890 every profile value has.
bool IsCopy(const Bytes& copy, const Bytes& original) {
    if (original.size() > WZC_PROFILE_BYTES || copy.size() != WZC_PROFILE_BYTES) return false;
    static const BYTE zeros[WZC_PROFILE_BYTES] = {};
    if (!original.empty() && std::memcmp(copy.data(), original.data(), original.size()) != 0) return false;
    // One comparison, not a loop: every byte compared in the fuzzer's own code costs a coverage hook.
    return std::memcmp(copy.data() + original.size(), zeros, copy.size() - original.size()) == 0;
}

// Some other key held a value of this name before, and `bytes` is a copy of it.
bool CopyOfAnother(const Snapshot& before, const std::string& key, const std::string& name, const Bytes& bytes) {
    for (const auto& k : before) {
        if (k.first == key) continue;
        auto v = k.second.find(name);
        if (v != k.second.end() && IsCopy(bytes, v->second)) return true;
    }
    return false;
}

// Some other key holds, now, a copy of this value.
bool CopiedElsewhere(const Snapshot& after, const std::string& key, const std::string& name, const Bytes& original) {
    for (const auto& k : after) {
        if (k.first == key) continue;
        auto v = k.second.find(name);
        if (v != k.second.end() && IsCopy(v->second, original)) return true;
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

    std::vector<std::string> keys{kService, kInterfaces, kInterfaces + "\\" + kAdapter};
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
        if (!name.empty() && name.find('\\') == std::string::npos) keys.push_back(kInterfaces + "\\" + name);
    }
    unsigned present = in.Byte();
    for (size_t i = 0; i < keys.size(); ++i)
        if ((present & (1u << i)) != 0) FillKey(in, keys[i]);

    Snapshot before = Take(keys);
    FUZZ_CHECK(winsim::OpenKeyCount() == 0);
    if (faultAt != 0) winsim::FailNthCall(winsim::CallCount() + static_cast<int>(faultAt), faultError);

    if (backup)
        BackupWzcProfiles(instanceId.c_str());
    else
        RestoreWzcProfiles(instanceId.c_str());

    FUZZ_CHECK(winsim::OpenKeyCount() == 0);
    Snapshot after = Take(keys);

    for (const auto& k : before) {
        const auto& now = after[k.first];
        for (const auto& v : k.second) {
            auto still = now.find(v.first);
            if (still != now.end() && still->second == v.second) continue;
            // Gone or changed: it went somewhere, or it was an older copy that this move replaced.
            bool replacedByCopy = still != now.end() && CopyOfAnother(before, k.first, v.first, still->second);
            FUZZ_CHECK(replacedByCopy || CopiedElsewhere(after, k.first, v.first, v.second));
        }
    }
    for (const auto& k : after) {
        const auto& then = before.count(k.first) ? before.at(k.first) : std::map<std::string, Bytes>();
        for (const auto& v : k.second) {
            auto was = then.find(v.first);
            if (was != then.end() && was->second == v.second) continue;
            // Written by the move: a copy of a value another key held, as REG_BINARY.
            FUZZ_CHECK(CopyOfAnother(before, k.first, v.first, v.second));
            FUZZ_CHECK(winsim::ValueType(HKEY_LOCAL_MACHINE, k.first, v.first) == REG_BINARY);
        }
    }
    // No key appeared or vanished.
    for (const std::string& key : keys)
        FUZZ_CHECK(winsim::KeyExists(HKEY_LOCAL_MACHINE, key) == (before.count(Upper(key)) != 0));
    // The machine is cleared here as well, so that each input frees what it allocated and libFuzzer
    // takes no run for a leak and executes it twice.
    winsim::Reset();
    return 0;
}
