// The adapter lookups against a registry: winsim here, the real one under wine64. Each test adds
// its own adapter and connection subkeys and removes them again, together with the two parent
// keys when the test made them, so that runs do not see each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "discovery/adapter_lookup.h"
#include "platform/win32.h"
#include "support/registry.h"
#ifndef _WIN32
#include "winsim/control.h"
#endif

namespace {

const char kControl[] = "System\\CurrentControlSet\\Control";
const char kClass[] = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char kNetwork[] = "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
// Opens under Wine in prefixes our scripts make; the fixture adds it to winsim.
const char kDeviceGuid[] = "{c0ffee00-1234-4321-abcd-00000000feed}";
const char kInstanceA[] = "{C0FFEE04-0000-4000-8000-00000000A001}";
const char kInstanceB[] = "{C0FFEE04-0000-4000-8000-00000000B002}";
const char kWifi[] = "PCI\\VEN_CCCC&DEV_DDDD&SUBSYS_00010000";

const size_t kBuf = MAX_PATH;

using testsupport::CreateKey;
using testsupport::DeleteTree;
using testsupport::KeyExists;
using testsupport::SetBytes;
using testsupport::SetString;

// A caller's 260-byte buffer: the text, then bytes that are never zero, so that a lookup that
// touches the buffer where it should not, or leaves a stale tail behind, shows.
struct AdapterText {
    char bytes[kBuf];
    explicit AdapterText(const std::string& text) {
        memset(bytes, 0x5A, sizeof bytes);
        memcpy(bytes, text.c_str(), text.size() + 1);
    }
    // The buffer as a successful lookup leaves it: the text, zeros to the end.
    static AdapterText Replaced(const std::string& text) {
        AdapterText t(text);
        memset(t.bytes + text.size(), 0, kBuf - text.size());
        return t;
    }
    bool operator==(const AdapterText& o) const { return memcmp(bytes, o.bytes, kBuf) == 0; }
};

std::ostream& operator<<(std::ostream& os, const AdapterText& t) {
    return os << '"' << std::string(t.bytes, strnlen(t.bytes, kBuf)) << '"';
}

#ifdef _WIN32
// Wine keeps no handle count (GetProcessHandleCount gives 0), but Windows and Wine both hand out
// the slot freed last. A call that leaves a key or a device open keeps that slot, and the next
// handle differs from the one before the call.
uintptr_t HandleMark() {
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(h);
    return reinterpret_cast<uintptr_t>(h);
}
#else
uintptr_t HandleMark() { return static_cast<uintptr_t>(winsim::OpenHandleCount() + winsim::OpenKeyCount()); }
#endif

// Every test builds its keys below the adapter class key and the network key and tears them down,
// parents included when they were not there before (a fresh Wine prefix has neither).
class AdapterLookupBase : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        winsim::Reset();
        winsim::AddDevice(std::string("\\\\.\\") + kDeviceGuid);
#endif
        // Leftovers of a run that died half-way would change what the scans see.
        for (const std::string& path : OurKeys()) DeleteTree(path);
        classExisted_ = KeyExists(kClass);
        networkParentExisted_ = KeyExists(std::string(kControl) + "\\Network");
        networkExisted_ = KeyExists(kNetwork);
    }

    void TearDown() override {
        for (const std::string& path : OurKeys()) DeleteTree(path);
        // Only when empty: RegDeleteKeyA refuses a key with subkeys, so nobody else's is lost.
        if (!classExisted_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kClass);
        if (!networkExisted_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kNetwork);
        if (!networkParentExisted_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kControl) + "\\Network").c_str());
        EXPECT_EQ(classExisted_, KeyExists(kClass));
        EXPECT_EQ(networkExisted_, KeyExists(kNetwork));
    }

    // Test subkeys are named so that the order the registry enumerates them in (by name, case
    // ignored) is the order the test means.
    static std::string Adapter(const std::string& subkey) { return std::string(kClass) + "\\" + subkey; }
    static std::string Net(const std::string& subkey) { return std::string(kNetwork) + "\\" + subkey; }

    void AddAdapter(const std::string& subkey, const char* matchingId, const char* instanceId) {
        ownKeys_.push_back(Adapter(subkey));
        CreateKey(Adapter(subkey));
        if (matchingId) SetString(Adapter(subkey), "MatchingDeviceId", matchingId);
        if (instanceId) SetString(Adapter(subkey), "NetCfgInstanceId", instanceId);
    }

    // A network subkey; with `connection` it has a Connection key, with `name` a Name in it.
    void AddNetwork(const std::string& subkey, bool connection, const char* name) {
        ownKeys_.push_back(Net(subkey));
        CreateKey(Net(subkey));
        if (connection) CreateKey(Net(subkey) + "\\Connection");
        if (name) SetString(Net(subkey) + "\\Connection", "Name", name);
    }

    // The lookups, each checked for a key or device handle left open. The mark is taken right
    // at the call: the test framework itself may take handles for good on first use.
    // Each output buffer starts poisoned, so that "left unchanged" is seen as such; what a lookup
    // hands back is then written over the test's text, whole, as the dialog would use it.
    static bool Find(AdapterText* buf) {
        HardwarePrefix prefix;
        memcpy(prefix.text, buf->bytes, kBuf);
        InstanceId id;
        memset(id.text, 'P', sizeof id.text);
        const uintptr_t mark = HandleMark();
        bool found = FindAdapterInstanceId(prefix, id);
        EXPECT_EQ(mark, HandleMark()) << "FindAdapterInstanceId left a handle open";
        if (found)
            memcpy(buf->bytes, id.text, kBuf);
        else
            EXPECT_EQ(std::string(kBuf, 'P'), std::string(id.text, kBuf)) << "a failed lookup wrote its output";
        return found;
    }
    // Afterwards `buf` holds what netsh would be handed: the connection name when there is a
    // connection, otherwise the instance ID it held.
    static void Connection(AdapterText* buf) {
        InstanceId id;
        memcpy(id.text, buf->bytes, kBuf);
        ConnectionName name;
        memset(name.text, 'P', sizeof name.text);
        const ConnectionName before = name;
        const uintptr_t mark = HandleMark();
        bool found = GetConnectionName(id, name);
        EXPECT_EQ(mark, HandleMark()) << "GetConnectionName left a handle open";
        if (found) {
            // The wide name, character for character, as the ASCII the tests name connections in.
            for (size_t i = 0; i < kBuf; ++i)
                buf->bytes[i] = name.text[i] < 0x80 ? static_cast<char>(name.text[i]) : '?';
        } else {
            EXPECT_EQ(0, memcmp(&before, &name, sizeof name)) << "no connection, yet a name written";
        }
    }
    static bool Present(const std::string& instanceId) {
        InstanceId id;
        memset(id.text, 0, sizeof id.text);
        memcpy(id.text, instanceId.data(), std::min(instanceId.size(), sizeof id.text));
        const uintptr_t mark = HandleMark();
        bool present = IsAdapterPresent(id);
        EXPECT_EQ(mark, HandleMark()) << "IsAdapterPresent left a handle open";
        return present;
    }

    std::vector<std::string> OurKeys() {
        std::vector<std::string> keys = ownKeys_;
        for (const char* sub : {"0000", "0001", "0002", "0003"}) keys.push_back(Adapter(sub));
        for (const char* id : {kInstanceA, kInstanceB}) {
            keys.push_back(Net(id));
            keys.push_back(Net(std::string(id) + "-2"));
        }
        return keys;
    }

    std::vector<std::string> ownKeys_;
    bool classExisted_ = false;
    bool networkParentExisted_ = false;
    bool networkExisted_ = false;
};

// ---- FindAdapterInstanceId ---------------------------------------------------------------------

class FindAdapter : public AdapterLookupBase {};

struct PrefixCase {
    const char* name;
    const char* matchingId;
    const char* prefix;
    bool matches;
};
void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

// ASCII letters fold both ways; the registry text may run on past the prefix but not stop short;
// bytes that only look like letters one case-bit away are not folded.
const PrefixCase kPrefixCases[] = {
    {"Exact", kWifi, kWifi, true},
    {"LowerPrefixUpperRegistry", "USB\\VID_AAAA&PID_BBBB", "usb\\vid_aaaa&pid_bbbb", true},
    {"UpperPrefixLowerRegistry", "usb\\vid_aaaa&pid_bbbb", "USB\\VID_AAAA&PID_BBBB", true},
    {"MixedCase", "Pci\\Ven_cCcC&dEv_DdDd", "pCI\\vEN_CcCc&DeV_dDdD", true},
    {"RegistryLonger", "USB\\VID_AAAA&PID_BBBB&REV_0108", "USB\\VID_AAAA&PID_BBBB", true},
    {"RegistryShorter", "USB\\VID_AAAA&PID_BBB", "USB\\VID_AAAA&PID_BBBB", false},
    {"OneCharacterDiffers", "USB\\VID_AAAA&PID_BBBC", "USB\\VID_AAAA&PID_BBBB", false},
    {"EmptyRegistryText", "", "USB", false},
    {"BracketIsNotBrace", "USB\\[1]", "usb\\{1}", false},
    {"AtIsNotBacktick", "USB@1", "usb`1", false},
    {"CaretIsNotTilde", "USB^1", "usb~1", false},
};

class FindAdapterPrefix : public AdapterLookupBase, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(FindAdapterPrefix, MatchesByThePrefixRule) {
    const PrefixCase& c = GetParam();
    AddAdapter("0000", c.matchingId, kInstanceA);
    AdapterText buf(c.prefix);
    const AdapterText before = buf;

    EXPECT_EQ(c.matches, Find(&buf));
    if (c.matches)
        EXPECT_EQ(AdapterText::Replaced(kInstanceA), buf);
    else
        EXPECT_EQ(before, buf);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindAdapterPrefix, ::testing::ValuesIn(kPrefixCases),
                         [](const ::testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });

// No matching device opens here (none is made): the first match in enumeration order is taken.
// Every subkey is read, as a later one may be the adapter that is there.
TEST_F(FindAdapter, WithNoDeviceThereTheFirstMatchInEnumerationOrderWins) {
    AddAdapter("0000", "ROOT\\MS_PPTPMINIPORT", "{C0FFEE04-0000-4000-8000-00000000C003}");
    AddAdapter("0001", kWifi, kInstanceA);
    AddAdapter("0002", kWifi, kInstanceB);
    AdapterText buf("pci\\ven_cccc&dev_dddd");

    EXPECT_TRUE(Find(&buf));
    EXPECT_EQ(AdapterText::Replaced(kInstanceA), buf);
#ifndef _WIN32
    // The second instance's device is there: it wins over the first match.
    winsim::AddDevice(std::string("\\\\.\\") + kInstanceB);
    AdapterText again("pci\\ven_cccc&dev_dddd");
    EXPECT_TRUE(Find(&again));
    EXPECT_EQ(AdapterText::Replaced(kInstanceB), again);
#endif
}

TEST_F(FindAdapter, EmptyPrefixTakesTheFirstSubkeyWhoseMatchingDeviceIdReads) {
    AddAdapter("0000", nullptr, "{C0FFEE04-0000-4000-8000-00000000C003}");
    AddAdapter("0001", "ROOT\\MS_PPTPMINIPORT", kInstanceA);
    AddAdapter("0002", kWifi, kInstanceB);
    AdapterText buf("");

    EXPECT_TRUE(Find(&buf));
    EXPECT_EQ(AdapterText::Replaced(kInstanceA), buf);
}

TEST_F(FindAdapter, NoMatchLeavesThePrefix) {
    AddAdapter("0000", "ROOT\\MS_PPTPMINIPORT", kInstanceA);
    AddAdapter("0001", nullptr, kInstanceB);
    AdapterText buf(kWifi);
    const AdapterText before = buf;

    EXPECT_FALSE(Find(&buf));
    EXPECT_EQ(before, buf);
}

TEST_F(FindAdapter, MissingClassKeyLeavesThePrefix) {
    if (classExisted_) GTEST_SKIP() << "this registry already has an adapter class key";
    AdapterText buf(kWifi);
    const AdapterText before = buf;

    EXPECT_FALSE(Find(&buf));
    EXPECT_EQ(before, buf);
}

// A MatchingDeviceId that does not read whole into 260 bytes is passed over; the scan goes on.
TEST_F(FindAdapter, UnreadableMatchingDeviceIdIsPassedOver) {
    const std::string tooLong(300, 'A');
    // 260 bytes and no terminator: it fits the buffer but is not a text.
    const std::string unterminated(kBuf, 'A');
    AddAdapter("0000", tooLong.c_str(), "{C0FFEE04-0000-4000-8000-00000000C003}");
    AddAdapter("0001", nullptr, "{C0FFEE04-0000-4000-8000-00000000D004}");
    SetBytes(Adapter("0001"), "MatchingDeviceId", REG_BINARY, unterminated.data(), unterminated.size());
    AddAdapter("0002", "AAAA", kInstanceA);
    AdapterText buf("AAAA");

    EXPECT_TRUE(Find(&buf));
    EXPECT_EQ(AdapterText::Replaced(kInstanceA), buf);
}

TEST_F(FindAdapter, MatchingDeviceIdOf259CharactersStillReads) {
    const std::string longest(kBuf - 1, 'B');
    AddAdapter("0000", longest.c_str(), kInstanceA);
    AdapterText buf(longest);

    EXPECT_TRUE(Find(&buf));
    EXPECT_EQ(AdapterText::Replaced(kInstanceA), buf);
}

// The first match is the adapter even when its instance ID is not there (yet): false, the
// prefix kept for the next look, and a later match not taken in its place.
TEST_F(FindAdapter, FirstMatchWithoutUsableInstanceIdGivesFalse) {
    const std::string unterminated(kBuf, '{');
    struct {
        const char* name;
        bool missing;
        const std::string bytes;
    } cases[] = {{"missing", true, ""}, {"empty", false, std::string(1, '\0')}, {"unterminated", false, unterminated}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddAdapter("0000", kWifi, nullptr);
        if (!c.missing) SetBytes(Adapter("0000"), "NetCfgInstanceId", REG_BINARY, c.bytes.data(), c.bytes.size());
        AddAdapter("0001", kWifi, kInstanceB);
        AdapterText buf(kWifi);
        const AdapterText before = buf;

        EXPECT_FALSE(Find(&buf));
        EXPECT_EQ(before, buf);
        DeleteTree(Adapter("0000"));
        DeleteTree(Adapter("0001"));
    }
}

// A subkey name long enough that class key path, backslash and name pass 259 characters cannot
// be composed; it is passed over like one that does not open. One character less still works.
TEST_F(FindAdapter, SubkeyWhosePathWouldNotFitIsPassedOver) {
    const size_t room = kBuf - 1 - strlen(kClass) - 1;  // characters left for the subkey name
    const std::string fits = "0000" + std::string(room - 4, 'f');
    const std::string tooLong = "0000" + std::string(room - 3, 'x');
    ASSERT_LT(tooLong.size(), 256u);  // still a legal key name

    AddAdapter(tooLong, kWifi, kInstanceB);
    AddAdapter("0001", kWifi, kInstanceA);
    AdapterText buf(kWifi);
    EXPECT_TRUE(Find(&buf));
    EXPECT_EQ(AdapterText::Replaced(kInstanceA), buf);

    AddAdapter(fits, kWifi, kInstanceB);  // "0000f..." enumerates before "0000x..."
    AdapterText again(kWifi);
    EXPECT_TRUE(Find(&again));
    EXPECT_EQ(AdapterText::Replaced(kInstanceB), again);
}

#ifndef _WIN32
// What only winsim can stage: keys that exist but do not open, reads that fail a few times.

TEST_F(FindAdapter, SubkeyThatDoesNotOpenIsPassedOver) {
    AddAdapter("0000", kWifi, kInstanceB);
    AddAdapter("0001", kWifi, kInstanceA);
    // The class key is the lookup's first open, 0000 its second.
    winsim::FailCall("RegOpenKeyExA", winsim::CallCount("RegOpenKeyExA") + 2, ERROR_ACCESS_DENIED);
    AdapterText buf(kWifi);

    EXPECT_TRUE(Find(&buf));
    EXPECT_TRUE(winsim::FaultFired());
    EXPECT_EQ(AdapterText::Replaced(kInstanceA), buf);
    EXPECT_EQ(0, winsim::OpenKeyCount());
}

TEST_F(FindAdapter, ClassKeyThatDoesNotOpenGivesFalse) {
    AddAdapter("0000", kWifi, kInstanceA);
    winsim::FailCall("RegOpenKeyExA", winsim::CallCount("RegOpenKeyExA") + 1, ERROR_ACCESS_DENIED);
    AdapterText buf(kWifi);
    const AdapterText before = buf;

    EXPECT_FALSE(Find(&buf));
    EXPECT_EQ(before, buf);
    EXPECT_EQ(0, winsim::OpenKeyCount());
}

TEST_F(FindAdapter, EnumerationErrorEndsTheScan) {
    AddAdapter("0000", "ROOT\\MS_PPTPMINIPORT", kInstanceB);
    AddAdapter("0001", kWifi, kInstanceA);
    winsim::FailCall("RegEnumKeyExA", winsim::CallCount("RegEnumKeyExA") + 2, ERROR_ACCESS_DENIED);
    AdapterText buf(kWifi);
    const AdapterText before = buf;

    EXPECT_FALSE(Find(&buf));
    EXPECT_EQ(before, buf);
    EXPECT_EQ(0, winsim::OpenKeyCount());
}

// The instance ID is read at most three times, without a pause, until it is there.
TEST_F(FindAdapter, InstanceIdIsReadUpToThreeTimes) {
    for (int failures : {0, 1, 2, 3}) {
        SCOPED_TRACE(failures);
        winsim::Reset();
        AddAdapter("0000", kWifi, kInstanceA);
        const int reads = winsim::CallCount("RegQueryValueExA");
        // Call reads+1 is MatchingDeviceId; the instance ID reads follow.
        for (int i = 0; i < failures; ++i) winsim::FailCall("RegQueryValueExA", reads + 2 + i, ERROR_FILE_NOT_FOUND);
        AdapterText buf(kWifi);
        const AdapterText before = buf;

        EXPECT_EQ(failures < 3, Find(&buf));
        EXPECT_EQ(failures < 3 ? AdapterText::Replaced(kInstanceA) : before, buf);
        EXPECT_EQ(1 + (failures < 3 ? failures + 1 : 3), winsim::CallCount("RegQueryValueExA") - reads);
        EXPECT_TRUE(winsim::Events({"sleep"}).empty());
        EXPECT_EQ(0, winsim::OpenKeyCount());
    }
}
#endif

// ---- GetConnectionName -------------------------------------------------------------------------

class ConnectionName : public AdapterLookupBase {};

TEST_F(ConnectionName, NameOfTheConnectionWhoseSubkeyMatchesTheInstanceId) {
    AddNetwork(kInstanceB, true, "Local Area Connection");
    AddNetwork(kInstanceA, true, "Wireless Network Connection 2");
    // The instance ID as the adapter key spells it need not match the network key's case.
    AdapterText buf("{c0ffee04-0000-4000-8000-00000000a001}");

    Connection(&buf);
    EXPECT_EQ(AdapterText::Replaced("Wireless Network Connection 2"), buf);
}

TEST_F(ConnectionName, MatchingSubkeyWithoutConnectionKeyIsPassedOverForALaterOne) {
    AddNetwork(kInstanceA, false, nullptr);
    AddNetwork(std::string(kInstanceA) + "-2", true, "Wireless Network Connection");
    AdapterText buf(kInstanceA);

    Connection(&buf);
    EXPECT_EQ(AdapterText::Replaced("Wireless Network Connection"), buf);
}

// The ID is gone once a connection key is found, whether or not its name reads whole.
TEST_F(ConnectionName, UnreadableNameEmptiesTheBuffer) {
    const std::string tooLong(300, 'W');
    const std::string unterminated(kBuf, 'W');
    struct {
        const char* name;
        bool missing;
        DWORD type;
        const std::string bytes;
    } cases[] = {{"missing", true, REG_SZ, ""},
                 {"too long", false, REG_SZ, tooLong + '\0'},
                 {"unterminated", false, REG_BINARY, unterminated}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddNetwork(kInstanceA, true, nullptr);
        if (!c.missing) SetBytes(Net(kInstanceA) + "\\Connection", "Name", c.type, c.bytes.data(), c.bytes.size());
        AddNetwork(std::string(kInstanceA) + "-2", true, "Wireless Network Connection");
        AdapterText buf(kInstanceA);

        Connection(&buf);
        EXPECT_EQ(AdapterText::Replaced(""), buf);
        DeleteTree(Net(kInstanceA));
        DeleteTree(Net(std::string(kInstanceA) + "-2"));
    }
}

TEST_F(ConnectionName, NoMatchingSubkeyLeavesTheInstanceId) {
    AddNetwork(kInstanceB, true, "Local Area Connection");
    AdapterText buf(kInstanceA);
    const AdapterText before = buf;

    Connection(&buf);
    EXPECT_EQ(before, buf);
}

TEST_F(ConnectionName, MissingNetworkKeyLeavesTheInstanceId) {
    if (networkExisted_) GTEST_SKIP() << "this registry already has a network key";
    AdapterText buf(kInstanceA);
    const AdapterText before = buf;

    Connection(&buf);
    EXPECT_EQ(before, buf);
}

// Network path, backslash, name, backslash and "Connection" must fit in 259 characters.
TEST_F(ConnectionName, SubkeyWhoseConnectionPathWouldNotFitIsPassedOver) {
    const size_t room = kBuf - 1 - strlen(kNetwork) - 1 - strlen("\\Connection");
    const std::string tooLong = std::string(kInstanceA) + "-2" + std::string(room - strlen(kInstanceA) - 1, 'x');
    ASSERT_LT(tooLong.size(), 256u);
    AddNetwork(tooLong, true, "Too Long");
    AddNetwork(std::string(kInstanceA) + "-3", true, "Wireless Network Connection");
    AdapterText buf(kInstanceA);

    Connection(&buf);
    EXPECT_EQ(AdapterText::Replaced("Wireless Network Connection"), buf);
}

// ---- IsAdapterPresent --------------------------------------------------------------------------

class AdapterPresent : public AdapterLookupBase {};

TEST_F(AdapterPresent, DeviceThatExistsOpensAndIsClosedAgain) {
    EXPECT_TRUE(Present(kDeviceGuid));
#ifndef _WIN32
    std::vector<winsim::Event> opens = winsim::Events({"create-file"});
    ASSERT_EQ(1u, opens.size());
    EXPECT_EQ(
        std::string("\\\\.\\") + kDeviceGuid + " access=0xC0000000 share=0x3 sa=null disp=3 flags=0x80 template=null",
        opens[0].detail);
#endif
}

TEST_F(AdapterPresent, PathThatNamesNoDeviceGivesFalse) { EXPECT_FALSE(Present(kInstanceA)); }

TEST_F(AdapterPresent, InstanceIdLongerThan255CharactersIsNotTried) {
    const std::string tooLong = std::string(kDeviceGuid) + std::string(256 - strlen(kDeviceGuid), '0');
    EXPECT_FALSE(Present(tooLong.c_str()));
    // Every byte of the buffer used and no terminator: nothing may be read past it.
    EXPECT_FALSE(Present(std::string(kBuf, 'x')));
#ifndef _WIN32
    EXPECT_TRUE(winsim::Events({"create-file"}).empty());
    // At 255 characters the whole path still fits, and the device is asked for.
    const std::string longest(255, 'x');
    EXPECT_FALSE(Present(longest.c_str()));
    ASSERT_EQ(1u, winsim::Events({"create-file"}).size());
    EXPECT_EQ(0u, winsim::Events({"create-file"})[0].detail.find("\\\\.\\" + longest + " "));
#endif
}

}  // namespace
