// The adapter lookup reads key names and values that drivers and setup programs wrote, of any
// bytes and lengths. Over a registry built from the input it must never read past a buffer, keep
// each lookup's contract on the caller's 260-byte buffer, and leave no key or handle open:
// - FindAdapterInstanceId: false leaves all 260 bytes unchanged; true leaves the instance ID of
//   the first adapter whose MatchingDeviceId begins with the prefix and whose device opens, or,
//   when no such device opens, of the first adapter whose MatchingDeviceId begins with it;
// - GetConnectionName: the buffer is unchanged, empty, or the Name of the first connection whose
//   key name begins with the text it held (a text value of ASCII bytes here: the name is wide
//   text, and names beyond ASCII are the simulation tests' affair); always terminated;
// - a buffer that changed keeps nothing of its earlier bytes behind the new terminator;
// - IsAdapterPresent: true only for a device that exists under "\\.\" and the text.
// With an injected fault the exact answer may differ (a key that failed to open is passed over),
// but it must still be one of the answers the registry holds, or none.
//
// Input: flags, an optional fault, the caller's text and the filler of its buffer, then up to ten
// records that each add one adapter subkey or one network subkey, then the device that exists.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/adapter_lookup.h"
#include "fuzz_input.h"
#include "platform/win32.h"
#include "winsim/control.h"

namespace {

const char kClassKey[] = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char kNetworkKey[] = "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const size_t kBufferBytes = 260;

const DWORD kTypes[] = {REG_SZ, REG_BINARY, REG_DWORD, REG_EXPAND_SZ, REG_MULTI_SZ, REG_NONE};
const DWORD kErrors[] = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA,
                         ERROR_NO_MORE_ITEMS, ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY};

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The registry text begins with the caller's text, ASCII letters compared without case.
bool BeginsWith(const std::string& registryText, const std::string& callerText) {
    if (registryText.size() < callerText.size()) return false;
    for (size_t i = 0; i < callerText.size(); ++i)
        if (Fold(registryText[i]) != Fold(callerText[i])) return false;
    return true;
}

// A text for a name or value: random, or made to begin with a text already in play (the caller's
// prefix, an instance ID) with its letters' case changed, so that matches are found often.
std::string SteeredText(FuzzInput& in, const std::vector<std::string>& seeds, size_t maxLength) {
    unsigned how = in.Below(4);
    if (how == 0 || seeds.empty()) return in.Text(maxLength);
    std::string text = seeds[in.Below(static_cast<unsigned>(seeds.size()))];
    if (how == 2) {
        for (char& c : text)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
    }
    if (how == 3 && !text.empty()) text.resize(in.Below(static_cast<unsigned>(text.size() < 256 ? text.size() : 256)));
    return text + in.Text(40);
}

HKEY Create(const std::string& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

void SetValue(FuzzInput& in, HKEY key, const char* name, const std::string& bytes) {
    DWORD type = kTypes[in.Below(sizeof kTypes / sizeof kTypes[0])];
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
}

// A value as the tool reads it: into a zero-filled 260-byte buffer, taken as a text only when a
// terminator lies inside those bytes. `image` is the whole buffer, which is what the lookups copy.
bool ReadText(HKEY key, const char* name, std::string* text, std::string* image) {
    char value[kBufferBytes];
    std::memset(value, 0, sizeof value);
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
        return false;
    if (std::memchr(value, '\0', sizeof value) == nullptr) return false;
    *text = value;
    image->assign(value, sizeof value);
    return true;
}

// What the registry holds, read through the API before the lookups run, in enumeration order.
struct Subkey {
    std::string name;
    bool usable = false;  // its path fits 259 characters and the key opens
    bool hasText = false;
    std::string text;  // MatchingDeviceId, or the connection's Name
    std::string textImage;
    bool hasId = false;
    std::string id;  // NetCfgInstanceId
    std::string idImage;
    bool opens = false;  // the device "\\.\" + id opens
};

std::vector<Subkey> ReadSubkeys(const char* base, bool connection) {
    std::vector<Subkey> out;
    HKEY parent = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, base, 0, KEY_READ, &parent) != ERROR_SUCCESS) return out;
    for (DWORD index = 0;; ++index) {
        char name[kBufferBytes];
        std::memset(name, 0, sizeof name);
        DWORD chars = sizeof name;
        if (RegEnumKeyExA(parent, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        Subkey s;
        s.name = name;
        std::string path = std::string(base) + "\\" + s.name + (connection ? "\\Connection" : "");
        HKEY key = nullptr;
        if (path.size() <= 259 && RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            s.usable = true;
            s.hasText = ReadText(key, connection ? "Name" : "MatchingDeviceId", &s.text, &s.textImage);
            if (!connection) s.hasId = ReadText(key, "NetCfgInstanceId", &s.id, &s.idImage);
            RegCloseKey(key);
        }
        out.push_back(s);
    }
    RegCloseKey(parent);
    return out;
}

// The buffer holds the text of `image` (a value as read), and behind its terminator nothing of
// what the buffer held before: only zeros or the value's own bytes.
bool Holds(const char* buffer, const std::string& image) {
    if (std::strcmp(buffer, image.c_str()) != 0) return false;
    for (size_t i = std::strlen(buffer); i < kBufferBytes; ++i)
        if (buffer[i] != '\0' && buffer[i] != image[i]) return false;
    return true;
}

void BuildRegistry(FuzzInput& in, std::vector<std::string>& seeds, unsigned flags) {
    if (flags & 1) RegCloseKey(Create(kClassKey));
    if (flags & 2) RegCloseKey(Create(kNetworkKey));
    unsigned records = in.Below(11);
    for (unsigned record = 0; record < records; ++record) {
        bool adapter = in.Bool();
        // Names of any bytes; a backslash makes deeper keys, and a part over 255 characters is
        // refused by the registry itself, as on Windows.
        std::string name = SteeredText(in, seeds, 300);
        std::string path = std::string(adapter ? kClassKey : kNetworkKey) + "\\" + name;
        if (adapter) {
            HKEY key = Create(path);
            if (key == nullptr) continue;
            if (in.Bool()) SetValue(in, key, "MatchingDeviceId", SteeredText(in, seeds, 300));
            if (in.Bool()) {
                std::string id = in.Bool() ? in.Bytes(300) : SteeredText(in, seeds, 80);
                SetValue(in, key, "NetCfgInstanceId", id);
                seeds.push_back(id.substr(0, id.find('\0')));
            }
            if (in.Bool()) {
                std::string other = in.Text(40);
                SetValue(in, key, other.c_str(), in.Bytes(300));
            }
            RegCloseKey(key);
        } else {
            unsigned shape = in.Below(3);  // 0: no Connection key, 1: Connection without Name
            HKEY key = Create(shape == 0 ? path : path + "\\Connection");
            if (key == nullptr) continue;
            // A connection's Name is a text value; the tool reads it as wide text, and ASCII bytes
            // read the same through either form, so the oracle's ANSI read stays the answer.
            if (shape == 2) {
                std::string bytes = in.Bool() ? in.Bytes(300) : in.Text(300);
                for (char& c : bytes) c = static_cast<char>(c & 0x7F);
                RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                               static_cast<DWORD>(bytes.size()));
            }
            RegCloseKey(key);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    winsim::Reset();
    // The oracles below read the registry, handles and windows, never the timeline.
    winsim::SetTimelineRecording(false);

    unsigned flags = in.Byte();
    unsigned faultAt = in.Byte();
    DWORD faultError = kErrors[in.Below(sizeof kErrors / sizeof kErrors[0])];
    std::string caller = in.Text(259);
    char filler = static_cast<char>(in.Byte());

    std::vector<std::string> seeds{caller};
    BuildRegistry(in, seeds, flags);
    std::string deviceFor = SteeredText(in, seeds, 300);
    if (flags & 4) winsim::AddDevice("\\\\.\\" + deviceFor);
    FUZZ_CHECK(winsim::OpenKeyCount() == 0);

    std::vector<Subkey> adapters = ReadSubkeys(kClassKey, false);
    std::vector<Subkey> connections = ReadSubkeys(kNetworkKey, true);
    // Which instances are live, asked before any fault is armed; the device check has an oracle of
    // its own below.
    for (Subkey& s : adapters) {
        if (!s.hasId || s.id.empty()) continue;
        InstanceId candidate;
        std::memcpy(candidate.text, s.idImage.data(), kBufferBytes);
        s.opens = IsAdapterPresent(candidate);
    }

    // The caller's buffer: exactly 260 bytes on the heap, with whatever was there before behind
    // the text's terminator.
    char* buffer = static_cast<char*>(std::malloc(kBufferBytes));
    std::memset(buffer, filler, kBufferBytes);
    std::memcpy(buffer, caller.c_str(), caller.size() + 1);
    char before[kBufferBytes];

    // At most one platform call of the lookups fails, counted from here.
    if ((flags & 8) && faultAt != 0) winsim::FailNthCall(winsim::CallCount() + static_cast<int>(faultAt), faultError);

    // ---- FindAdapterInstanceId
    std::memcpy(before, buffer, kBufferBytes);
    bool found = false;
    {
        // The output starts as a copy of the caller's text, so "unchanged" is checked on it.
        HardwarePrefix prefix;
        InstanceId id;
        std::memcpy(prefix.text, buffer, kBufferBytes);
        std::memcpy(id.text, buffer, kBufferBytes);
        found = FindAdapterInstanceId(prefix, id);
        std::memcpy(buffer, id.text, kBufferBytes);
    }
    FUZZ_CHECK(winsim::OpenKeyCount() == 0);
    if (!found) {
        FUZZ_CHECK(std::memcmp(before, buffer, kBufferBytes) == 0);
    } else {
        FUZZ_CHECK(std::memchr(buffer, '\0', kBufferBytes) != nullptr);
        FUZZ_CHECK(buffer[0] != '\0');
    }
    // The answer the registry gives: the first readable match whose device opens, else the first
    // readable match, which has an instance ID or there is none.
    const Subkey* first = nullptr;
    bool anyHas = false;
    for (const Subkey& s : adapters) {
        if (!s.usable || !s.hasText || !BeginsWith(s.text, caller)) continue;
        if (first == nullptr || (s.opens && !first->opens)) first = &s;
        if (found && s.hasId && Holds(buffer, s.idImage)) anyHas = true;
    }
    if (!winsim::FaultFired()) {
        bool expected = first != nullptr && first->hasId && !first->id.empty();
        FUZZ_CHECK(found == expected);
        if (found) FUZZ_CHECK(Holds(buffer, first->idImage));
    } else if (found) {
        FUZZ_CHECK(anyHas);
    }

    // ---- IsAdapterPresent, on whatever the buffer now holds
    bool faultedBefore = winsim::FaultFired();
    InstanceId held;
    std::memcpy(held.text, buffer, kBufferBytes);
    bool present = IsAdapterPresent(held);
    FUZZ_CHECK(winsim::OpenHandleCount() == 0);
    bool exists = (flags & 4) && std::strlen(buffer) <= 255 && std::string(buffer).size() == deviceFor.size() &&
                  BeginsWith(deviceFor, buffer);
    if (present || winsim::FaultFired() == faultedBefore) FUZZ_CHECK(present == exists);

    // ---- GetConnectionName, on whatever the buffer now holds
    std::string entry = buffer;
    std::memcpy(before, buffer, kBufferBytes);
    faultedBefore = winsim::FaultFired();
    {
        // What netsh would be handed: the name when there is a connection, else the instance ID.
        // The name is wide text; the oracle reads it back as the bytes the value was written with
        // (the fuzzed names are stored as bytes, and a wide read takes each byte that starts no
        // UTF-8 sequence as the character of that number).
        ConnectionName name;
        for (size_t i = 0; i < kBufferBytes; ++i) name.text[i] = static_cast<unsigned char>(buffer[i]);
        const ConnectionName unchangedName = name;
        bool named = GetConnectionName(held, name);
        FUZZ_CHECK(named || std::memcmp(&name, &unchangedName, sizeof name) == 0);
        for (size_t i = 0; i < kBufferBytes; ++i) buffer[i] = static_cast<char>(name.text[i]);
    }
    FUZZ_CHECK(winsim::OpenKeyCount() == 0);
    FUZZ_CHECK(std::memchr(buffer, '\0', kBufferBytes) != nullptr);
    bool unchanged = std::memcmp(before, buffer, kBufferBytes) == 0;
    const std::string empty(kBufferBytes, '\0');

    const Subkey* connection = nullptr;
    bool anyName = Holds(buffer, empty);  // a Name that could not be read
    for (const Subkey& s : connections) {
        if (!s.usable || !BeginsWith(s.name, entry)) continue;
        if (connection == nullptr) connection = &s;
        if (s.hasText && Holds(buffer, s.textImage)) anyName = true;
    }
    if (winsim::FaultFired() == faultedBefore) {
        if (connection == nullptr) {
            FUZZ_CHECK(unchanged);
        } else {
            FUZZ_CHECK(Holds(buffer, connection->hasText ? connection->textImage : empty));
        }
    } else if (!unchanged) {
        FUZZ_CHECK(anyName);
    }

    std::free(buffer);
    // The machine is cleared here as well, so that each input frees what it allocated and libFuzzer
    // takes no run for a leak and executes it twice.
    winsim::Reset();
    return 0;
}
