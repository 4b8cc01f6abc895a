// The profile store against a registry: winsim here, the real one under wine64. Each test builds
// its own interface keys under the service's key and removes them again, together with any
// "Static#" values left in the service key, so that runs do not see each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/instance_id.h"
#include "support/registry.h"
#include "transfer/wzc_store.h"
#ifndef _WIN32
#include "winsim/control.h"
#endif

namespace {

using testsupport::Bytes;
using testsupport::CreateKey;
using testsupport::GetBytes;
using testsupport::HasValue;
using testsupport::SetBinary;

const char kService[] = "Software\\Microsoft\\WZCSVC";
const char kParameters[] = "Software\\Microsoft\\WZCSVC\\Parameters";
const char kInterfaces[] = "Software\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
// Instance IDs no real adapter has, so a test can never touch a real interface key.
const char kAdapter[] = "{C0FFEE05-0000-4000-8000-00000000A001}";
const char kOther[] = "{C0FFEE05-0000-4000-8000-00000000B002}";
// Name test keys may carry besides the two above; removed in every tear-down.
const char* const kTestKeys[] = {kAdapter, kOther, "{c0ffee05-0000-4000-8000-00000000a001}",
                                 "{C0FFEE05-0000-4000-8000-00000000A001}.old"};
const int kCleanIndexes = 64;

std::string Interface(const char* id) { return std::string(kInterfaces) + "\\" + id; }

std::string StaticName(int index) {
    char name[32];
    snprintf(name, sizeof name, "Static#%04d", index);
    return name;
}

// Bytes that are never zero, so that zero padding and stray tails both show.
Bytes Profile(size_t size, int seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<BYTE>(1 + (seed * 37 + i * 11) % 251);
    return b;
}

Bytes Padded(Bytes b) {
    b.resize(WZC_PROFILE_BYTES, 0);
    return b;
}

void DeleteStaticValues(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    for (int i = 0; i < kCleanIndexes; ++i) RegDeleteValueA(key, StaticName(i).c_str());
    RegCloseKey(key);
}

class WzcStore : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        keysOpenBefore_ = winsim::OpenKeyCount();
#endif
        // Remember which parts of the service's tree this test made, to take away only those.
        ASSERT_NO_FATAL_FAILURE(CreateKey(kService, &createdService_));
        ASSERT_NO_FATAL_FAILURE(CreateKey(kParameters, &createdParameters_));
        ASSERT_NO_FATAL_FAILURE(CreateKey(kInterfaces, &createdInterfaces_));
        RemoveTestKeys();
        DeleteStaticValues(kService);
    }

    void TearDown() override {
        RemoveTestKeys();
        DeleteStaticValues(kService);
        if (createdInterfaces_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kInterfaces);
        if (createdParameters_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kParameters);
        if (createdService_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kService);
#ifndef _WIN32
        EXPECT_EQ(keysOpenBefore_, winsim::OpenKeyCount()) << "a registry key was left open";
#endif
    }

    static void RemoveTestKeys() {
        for (const char* id : kTestKeys) RegDeleteKeyA(HKEY_LOCAL_MACHINE, Interface(id).c_str());
    }

    // The series as the test put it at the source: index and original bytes.
    struct Entry {
        int index;
        Bytes bytes;
    };

    static std::vector<Entry> PutSeries(const std::string& path, const std::vector<std::pair<int, size_t>>& spec) {
        std::vector<Entry> entries;
        for (const auto& s : spec) {
            entries.push_back({s.first, Profile(s.second, s.first + 1)});
            SetBinary(path, StaticName(s.first), entries.back().bytes);
        }
        return entries;
    }

    bool createdService_ = false;
    bool createdParameters_ = false;
    bool createdInterfaces_ = false;
    int keysOpenBefore_ = 0;
};

// ---- Backups of one series: which values move, and what arrives --------------------------------

struct SeriesCase {
    const char* what;
    std::vector<std::pair<int, size_t>> source;  // index and size of each value put in the interface key
    std::vector<int> moved;  // the indexes that must leave, in the order they arrive from Static#0000 on
};

const SeriesCase kSeriesCases[] = {
    {"three values", {{0, 120}, {1, 300}, {2, 890}}, {0, 1, 2}},
    // A series an earlier run cut is finished, and arrives closed up.
    {"no Static#0000", {{1, 100}}, {1}},
    {"a gap", {{0, 100}, {1, 100}, {3, 100}}, {0, 1, 3}},
    {"only high indexes", {{7, 100}, {12, 200}}, {7, 12}},
    {"a short first value is padded with zeros", {{0, 500}}, {0}},
    {"a short value after a long one carries none of its bytes", {{0, 880}, {1, 500}}, {0, 1}},
    {"an empty value, then one read with no room offered", {{0, 0}, {1, 64}}, {0, 1}},
    {"a value too long for the buffer ends the move", {{0, 100}, {1, 891}, {2, 100}, {3, 100}}, {0}},
    {"a too long first value moves nothing", {{0, 1200}, {1, 10}}, {}},
};

void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.what; }

class WzcSeries : public WzcStore, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(WzcSeries, BackupMovesTheSeriesAndNothingElse) {
    const SeriesCase& c = GetParam();
    std::vector<Entry> entries = PutSeries(Interface(kAdapter), c.source);

    BackupWzcProfiles(AsInstanceId(kAdapter));

    for (const Entry& e : entries) {
        std::string name = StaticName(e.index);
        auto arrival = std::find(c.moved.begin(), c.moved.end(), e.index);
        Bytes atService, atInterface;
        DWORD type = REG_NONE;
        bool inInterface = GetBytes(Interface(kAdapter), name, &atInterface);
        if (arrival != c.moved.end()) {
            std::string arrived = StaticName(static_cast<int>(arrival - c.moved.begin()));
            EXPECT_FALSE(inInterface) << name << " left at the source";
            ASSERT_TRUE(GetBytes(kService, arrived, &atService, &type)) << name << " did not arrive as " << arrived;
            EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type) << name;
            EXPECT_EQ(Padded(e.bytes), atService) << name << ": its bytes followed by zeros, 890 in all";
        } else {
            ASSERT_TRUE(inInterface) << name << " lost";
            EXPECT_EQ(e.bytes, atInterface) << name << " changed at the source";
        }
    }
    EXPECT_FALSE(HasValue(kService, StaticName(static_cast<int>(c.moved.size())))) << "more arrived than left";
}

INSTANTIATE_TEST_SUITE_P(Series, WzcSeries, ::testing::ValuesIn(kSeriesCases),
                         [](const ::testing::TestParamInfo<SeriesCase>& info) {
                             std::string n;
                             for (const char* p = info.param.what; *p; ++p)
                                 n += (isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return n;
                         });

TEST_F(WzcStore, ElevenValuesAllMoveTheLastNamedStatic0010) {
    // Names spelled out here rather than built, so a wrong width in the tool cannot hide.
    const char* const names[] = {"Static#0000", "Static#0001", "Static#0002", "Static#0003",
                                 "Static#0004", "Static#0005", "Static#0006", "Static#0007",
                                 "Static#0008", "Static#0009", "Static#0010"};
    for (int i = 0; i < 11; ++i) SetBinary(Interface(kAdapter), names[i], Profile(40 + i, i));
    BackupWzcProfiles(AsInstanceId(kAdapter));
    Bytes got;
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(GetBytes(kService, names[i], &got)) << names[i];
        EXPECT_EQ(Padded(Profile(40 + i, i)), got) << names[i];
        EXPECT_FALSE(HasValue(Interface(kAdapter), names[i])) << names[i];
    }
}

// ---- Finding the adapter's interface key ---------------------------------------------------------

TEST_F(WzcStore, TheInterfaceKeyIsFoundByItsNamePrefixWithoutCase) {
    // Only a lower-case key exists; the caller's ID is in upper case.
    Bytes b = Profile(200, 7);
    SetBinary(Interface("{c0ffee05-0000-4000-8000-00000000a001}"), "Static#0000", b);
    BackupWzcProfiles(AsInstanceId(kAdapter));
    Bytes got;
    ASSERT_TRUE(GetBytes(kService, "Static#0000", &got));
    EXPECT_EQ(Padded(b), got);
}

TEST_F(WzcStore, AnotherAdaptersKeyIsLeftAlone) {
    Bytes b = Profile(100, 3);
    SetBinary(Interface(kOther), "Static#0000", b);
    ASSERT_NO_FATAL_FAILURE(CreateKey(Interface(kAdapter)));
    BackupWzcProfiles(AsInstanceId(kAdapter));
    EXPECT_FALSE(HasValue(kService, "Static#0000"));
    EXPECT_TRUE(HasValue(Interface(kOther), "Static#0000"));
}

TEST_F(WzcStore, AnEmptyInstanceIdMovesNothing) {
    // By the prefix rule an empty ID would match the first adapter's key: not ours to move.
    SetBinary(Interface(kOther), "Static#0000", Profile(100, 3));
    SetBinary(kService, "Static#0000", Profile(100, 4));
    BackupWzcProfiles(AsInstanceId(""));
    RestoreWzcProfiles(AsInstanceId(""));
    Bytes got;
    ASSERT_TRUE(GetBytes(Interface(kOther), "Static#0000", &got));
    EXPECT_EQ(Profile(100, 3), got);
    ASSERT_TRUE(GetBytes(kService, "Static#0000", &got));
    EXPECT_EQ(Profile(100, 4), got);
}

// ---- Backups and restores over time ---------------------------------------------------------------

// What the destination holds is the only copy of those networks: a backup before the last one was
// restored, or a network the reinstalled adapter already has. Moved values go after them.
TEST_F(WzcStore, AnExistingDestinationValueIsKeptAndTheMovedOneGoesAfterIt) {
    Bytes earlier = Profile(890, 99);
    SetBinary(kService, "Static#0000", earlier);
    Bytes b = Profile(300, 1);
    SetBinary(Interface(kAdapter), "Static#0000", b);
    BackupWzcProfiles(AsInstanceId(kAdapter));
    Bytes got;
    ASSERT_TRUE(GetBytes(kService, "Static#0000", &got));
    EXPECT_EQ(earlier, got);
    ASSERT_TRUE(GetBytes(kService, "Static#0001", &got));
    EXPECT_EQ(Padded(b), got);
}

TEST_F(WzcStore, ABackupOverAnOlderOneKeepsAllOfItAndARestoreMovesAllAfterWhatTheAdapterHas) {
    std::vector<Entry> old = PutSeries(kService, {{0, 700}, {1, 700}, {2, 700}, {3, 650}, {4, 600}});
    std::vector<Entry> fresh;
    for (int i = 0; i < 3; ++i) {
        fresh.push_back({i, Profile(100 + 50 * i, 40 + i)});
        SetBinary(Interface(kAdapter), StaticName(i), fresh.back().bytes);
    }

    BackupWzcProfiles(AsInstanceId(kAdapter));
    Bytes got;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(GetBytes(kService, StaticName(i), &got)) << i;
        EXPECT_EQ(i < 5 ? old[i].bytes : Padded(fresh[i - 5].bytes), got) << "index " << i;
    }

    // The reinstalled adapter already knows one network: it stays first.
    Bytes own = Profile(890, 77);
    SetBinary(Interface(kAdapter), "Static#0000", own);
    RestoreWzcProfiles(AsInstanceId(kAdapter));
    ASSERT_TRUE(GetBytes(Interface(kAdapter), "Static#0000", &got));
    EXPECT_EQ(own, got);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(HasValue(kService, StaticName(i))) << i;
        ASSERT_TRUE(GetBytes(Interface(kAdapter), StaticName(i + 1), &got)) << i;
        EXPECT_EQ(i < 5 ? Padded(old[i].bytes) : Padded(fresh[i - 5].bytes), got) << i;
    }
}

TEST_F(WzcStore, ASecondBackupChangesNothing) {
    std::vector<Entry> entries = PutSeries(Interface(kAdapter), {{0, 300}, {1, 200}});
    BackupWzcProfiles(AsInstanceId(kAdapter));
    BackupWzcProfiles(AsInstanceId(kAdapter));
    Bytes got;
    for (const Entry& e : entries) {
        ASSERT_TRUE(GetBytes(kService, StaticName(e.index), &got));
        EXPECT_EQ(Padded(e.bytes), got);
        EXPECT_FALSE(HasValue(Interface(kAdapter), StaticName(e.index)));
    }
}

TEST_F(WzcStore, ARestoreWithoutAnInterfaceKeyMovesNothing) {
    std::vector<Entry> saved = PutSeries(kService, {{0, 890}, {1, 890}});
    RestoreWzcProfiles(AsInstanceId(kAdapter));
    EXPECT_FALSE(HasValue(Interface(kAdapter), "Static#0000"));
    Bytes got;
    for (const Entry& e : saved) {
        ASSERT_TRUE(GetBytes(kService, StaticName(e.index), &got));
        EXPECT_EQ(e.bytes, got);
    }
}

TEST_F(WzcStore, ARestoreWritesToTheKeyNamedByTheCallersId) {
    // A key whose name merely begins with the ID proves the adapter is known, but the values go
    // to the key of exactly that ID; as it does not exist, nothing leaves the service key.
    ASSERT_NO_FATAL_FAILURE(CreateKey(Interface("{C0FFEE05-0000-4000-8000-00000000A001}.old")));
    std::vector<Entry> saved = PutSeries(kService, {{0, 890}, {1, 400}});
    RestoreWzcProfiles(AsInstanceId(kAdapter));
    EXPECT_FALSE(HasValue(Interface("{C0FFEE05-0000-4000-8000-00000000A001}.old"), "Static#0000"));
    Bytes got;
    for (const Entry& e : saved) {
        ASSERT_TRUE(GetBytes(kService, StaticName(e.index), &got));
        EXPECT_EQ(e.bytes, got);
    }

    ASSERT_NO_FATAL_FAILURE(CreateKey(Interface(kAdapter)));
    RestoreWzcProfiles(AsInstanceId(kAdapter));
    for (const Entry& e : saved) {
        ASSERT_TRUE(GetBytes(Interface(kAdapter), StaticName(e.index), &got));
        EXPECT_EQ(Padded(e.bytes), got);
        EXPECT_FALSE(HasValue(kService, StaticName(e.index)));
    }
}

// ---- The mover on its own: a source it cannot delete from ---------------------------------------

TEST_F(WzcStore, AValueThatCannotBeDeletedAtTheSourceEndsTheMove) {
    std::vector<Entry> entries = PutSeries(Interface(kAdapter), {{0, 100}, {1, 200}});
    HKEY readOnly = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, Interface(kAdapter).c_str(), 0, KEY_READ, &readOnly));
    MoveStaticProfiles(readOnly, nullptr);
    RegCloseKey(readOnly);

    // The first value was written, then could not be deleted: it stands in both places, and the
    // second was never touched.
    Bytes got;
    ASSERT_TRUE(GetBytes(kService, "Static#0000", &got));
    EXPECT_EQ(Padded(entries[0].bytes), got);
    ASSERT_TRUE(GetBytes(Interface(kAdapter), "Static#0000", &got));
    EXPECT_EQ(entries[0].bytes, got);
    EXPECT_FALSE(HasValue(kService, "Static#0001"));
    EXPECT_TRUE(HasValue(Interface(kAdapter), "Static#0001"));
}

// A destination the move cannot reach writes nothing, and every value stays at its source.
TEST_F(WzcStore, AMoveToADestinationItCannotReachWritesNothing) {
    // Each ID a variable of its own: one read past its holder then leaves the variable, which
    // AddressSanitizer sees, rather than running on into a neighbour in the same array.
    const InstanceId missing = AsInstanceId(kAdapter);
    const InstanceId tooLong = AsInstanceId(std::string(240, 'A'));
    const InstanceId unended = InstanceIdHolding(std::string(sizeof(InstanceId::text), 'A'));
    const InstanceId empty = AsInstanceId("");
    const struct {
        const char* what;
        const InstanceId* id;
    } cases[] = {
        {"no such interface key", &missing},
        {"too long for any key path", &tooLong},
        {"fills its holder with no end: its path would be read past the holder", &unended},
        {"empty: its path would be the interfaces key itself", &empty},
    };
    std::vector<Entry> entries = PutSeries(kService, {{0, 10}});
    HKEY service = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kService, 0, KEY_ALL_ACCESS, &service));
    for (const auto& c : cases) EXPECT_FALSE(MoveStaticProfiles(service, c.id)) << c.what;
    RegCloseKey(service);
    Bytes got;
    ASSERT_TRUE(GetBytes(kService, "Static#0000", &got));
    EXPECT_EQ(entries[0].bytes, got);
    EXPECT_FALSE(HasValue(Interface(kAdapter), "Static#0000"));
    EXPECT_FALSE(HasValue(kInterfaces, "Static#0000"));
}

}  // namespace
