// The profile store under registry faults. Whatever single call fails during a backup and again
// during the following restore, no saved network may be lost or mixed with another, and no key
// may stay open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/instance_id.h"
#include "support/registry.h"
#include "transfer/wzc_store.h"
#include "winsim/control.h"

namespace {

using Bytes = std::vector<BYTE>;

const char kService[] = "Software\\Microsoft\\WZCSVC";
const char kInterfaces[] = "Software\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
const char kAdapter[] = "{8D1E0A44-5C3B-4E8F-9A71-0B2C4D6E8F10}";

std::string InterfacePath() { return std::string(kInterfaces) + "\\" + kAdapter; }

std::string StaticName(int index) {
    char name[32];
    snprintf(name, sizeof name, "Static#%04d", index);
    return name;
}

using testsupport::CreateKey;
using testsupport::SetBinary;

// One machine: the adapter's interface key with the given values, an empty service key.
void Machine(const std::map<std::string, Bytes>& values) {
    winsim::Reset();
    CreateKey(kService);
    CreateKey(InterfacePath());
    for (const auto& v : values) SetBinary(InterfacePath(), v.first, v.second);
}

// ---- The size offered to each read carries over from the value before ---------------------------

struct ReadCase {
    const char* what;
    std::vector<size_t> sizes;  // Static#0000 onwards
    int reads;                  // RegQueryValueExA calls of the whole backup, each value's check that its
                                // new name is free included
};

const ReadCase kReadCases[] = {
    {"equal sizes need one read each after the first", {300, 300, 300}, 3 + 2 + 2},
    {"a growing value is read again", {300, 400, 400}, 3 + 3 + 2},
    {"a shrinking value fits what was offered", {400, 300, 200}, 3 + 2 + 2},
    {"a value of one byte fits the first offer", {1, 1}, 2 + 2},
    {"too long: one read learns it, none offers more", {100, 891, 100}, 3 + 1},
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class WzcReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WzcReads, EachReadOffersTheSizeTheLastOneReported) {
    const ReadCase& c = GetParam();
    std::map<std::string, Bytes> values;
    for (size_t i = 0; i < c.sizes.size(); ++i) values[StaticName(static_cast<int>(i))] = Bytes(c.sizes[i], 0x5A);
    Machine(values);
    int before = winsim::CallCount("RegQueryValueExA");
    BackupWzcProfiles(AsInstanceId(kAdapter));
    EXPECT_EQ(c.reads, winsim::CallCount("RegQueryValueExA") - before) << c.what;
    EXPECT_EQ(0, winsim::OpenKeyCount());
}

INSTANTIATE_TEST_SUITE_P(Sizes, WzcReads, ::testing::ValuesIn(kReadCases));

// Each value is written before it is deleted, and the destination is opened once for the move.
TEST(WzcOrder, EveryValueIsWrittenBeforeItIsDeleted) {
    Machine({{"Static#0000", Bytes(10, 1)}, {"Static#0001", Bytes(20, 2)}});
    size_t start = winsim::Timeline().size();
    int opensBefore = winsim::CallCount("RegOpenKeyExA");
    BackupWzcProfiles(AsInstanceId(kAdapter));
    std::vector<std::string> seen;
    for (size_t i = start; i < winsim::Timeline().size(); ++i) {
        const winsim::Event& e = winsim::Timeline()[i];
        if (winsim::IsKind(e, "reg-set") || winsim::IsKind(e, "reg-delete")) seen.push_back(e.kind + " " + e.detail);
    }
    std::string iface = std::string("HKLM\\") + InterfacePath();
    std::string service = std::string("HKLM\\") + kService;
    std::vector<std::string> expected = {
        "reg-set " + service + " : Static#0000 (890 bytes)", "reg-delete " + iface + " : Static#0000",
        "reg-set " + service + " : Static#0001 (890 bytes)", "reg-delete " + iface + " : Static#0001"};
    EXPECT_EQ(expected, seen) << winsim::DumpTimeline();
    // The interfaces key, the interface key, then the service key once for the whole series.
    EXPECT_EQ(2 + 1, winsim::CallCount("RegOpenKeyExA") - opensBefore);
}

// A value of the destination that goes after the listing and before the close-up reaches it (the
// service dropping a network meanwhile) is passed over, and the moved values follow where the
// close-up ended, not the count listed: the service reads a series from Static#0000 up to its first
// gap, and every network behind a gap would be hidden from it.
TEST(WzcCloseUp, MovedValuesFollowWhereTheCloseUpEnded) {
    // The adapter's series has a gap at Static#0001 (an earlier run was cut), so the close-up moves
    // the two values after it.
    Machine({{"Static#0000", Bytes(890, 0x40)}, {"Static#0002", Bytes(890, 0x42)}, {"Static#0003", Bytes(890, 0x43)}});
    SetBinary(kService, "Static#0000", Bytes(890, 0x50));
    SetBinary(kService, "Static#0001", Bytes(890, 0x51));
    // Both keys have been listed by the time of the move's first read, the close-up's of Static#0002.
    winsim::BeforeCall("RegQueryValueExA", winsim::CallCount("RegQueryValueExA") + 1, [] {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, InterfacePath().c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        RegDeleteValueA(key, "Static#0002");
        RegCloseKey(key);
    });

    EXPECT_EQ(RestoreWzcProfiles(AsInstanceId(kAdapter)), RunOutcome::Done);

    const BYTE want[] = {0x40, 0x43, 0x50, 0x51};
    for (int i = 0; i < 4; ++i) {
        Bytes got;
        ASSERT_TRUE(testsupport::GetBytes(InterfacePath(), StaticName(i), &got))
            << "the series is cut at " << StaticName(i) << ": the service sees none of the profiles after it";
        EXPECT_EQ(got, Bytes(890, want[i])) << StaticName(i);
    }
    EXPECT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, InterfacePath()).size(), 4u);
    EXPECT_TRUE(winsim::ValueNames(HKEY_LOCAL_MACHINE, kService).empty());
    EXPECT_EQ(0, winsim::OpenKeyCount());
}

// ---- Random series, one fault in the backup and one in the restore ------------------------------

const DWORD kErrors[] = {ERROR_ACCESS_DENIED, ERROR_GEN_FAILURE, ERROR_NOT_ENOUGH_MEMORY, ERROR_FILE_NOT_FOUND,
                         ERROR_MORE_DATA,     ERROR_KEY_DELETED, ERROR_NO_MORE_ITEMS,     ERROR_INVALID_HANDLE};

bool IsCopyOf(const Bytes& got, const Bytes& original) {
    if (got == original) return true;  // never moved, or moved back without change
    if (original.size() > WZC_PROFILE_BYTES || got.size() != WZC_PROFILE_BYTES) return false;
    for (size_t i = 0; i < got.size(); ++i) {
        BYTE want = i < original.size() ? original[i] : 0;
        if (got[i] != want) return false;
    }
    return true;
}

std::string Describe(const std::map<std::string, Bytes>& values) {
    std::string s;
    for (const auto& v : values) s += v.first + ":" + std::to_string(v.second.size()) + " ";
    return s;
}

// Whether a value of the series is too long for the mover's buffer: such a series is never moved
// whole (the move stops there, with a line, and keeps every value), so only its safety is judged.
bool HoldsTooLong(const std::map<std::string, Bytes>& originals) {
    for (const auto& o : originals)
        if (o.second.size() > WZC_PROFILE_BYTES) return true;
    return false;
}

// Whether some Static# value of the key is a copy of `original`. Profiles are told apart by their
// bytes: a move renumbers them, so their names say nothing.
bool HoldsCopy(const std::string& place, const Bytes& original) {
    bool found = false;
    winsim::VisitValues(HKEY_LOCAL_MACHINE, place, [&](const std::string&, DWORD, const BYTE* data, size_t size) {
        if (!found && IsCopyOf(Bytes(data, data + size), original)) found = true;
    });
    return found;
}

// Progress: every value stands in `at` as a copy and in the other key not at all, and `at` holds
// one unbroken series from Static#0000 on, as the service reads it. Empty when that holds, else
// what does not.
std::string MovedWhole(const std::map<std::string, Bytes>& originals, const std::string& at) {
    const std::string other = at == kService ? InterfacePath() : std::string(kService);
    std::string wrong;
    for (const auto& o : originals) {
        if (!HoldsCopy(at, o.second)) wrong += " " + o.first + " missing or altered in " + at + ";";
        if (HoldsCopy(other, o.second)) wrong += " " + o.first + " still in " + other + ";";
    }
    std::vector<std::string> names = winsim::ValueNames(HKEY_LOCAL_MACHINE, at);
    std::sort(names.begin(), names.end());
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] != StaticName(static_cast<int>(i)))
            wrong += " the series in " + at + " is cut at " + names[i] + ";";
    return wrong;
}

// ---- A move that stops says where, and the profiles it names are where it says ----------------

// Each row fails the nth call of one function during a single move of three profiles (counted from
// the move's start) and states the one trace line the viewer must receive; the profiles before the
// stop must have moved and the named one and those after it must still stand at the source.
struct StopCase {
    const char* what;
    bool backup;
    const char* function;  // nullptr: no fault
    int nth;
    const char* line;  // nullptr: no line at all
    int firstLeft;     // the first profile not at the destination (3: all moved)
    int inBoth;        // a profile written but not deleted, so at both places; -1: none
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << (c.backup ? "backup: " : "restore: ") << c.what; }

const char kRestoreUnreached[] = "[WZC restore]the profiles could not be reached: they stay in the service key";
const char kBackupUnreached[] = "[WZC backup]the profiles could not be reached: they stay in the interface key";

const StopCase kStopCases[] = {
    {"no fault", false, nullptr, 0, nullptr, 3, -1},
    {"interfaces key not opened", false, "RegOpenKeyExA", 1, kRestoreUnreached, 0, -1},
    {"interfaces key not listed", false, "RegEnumKeyExA", 1, kRestoreUnreached, 0, -1},
    {"service key not opened", false, "RegOpenKeyExA", 2, kRestoreUnreached, 0, -1},
    {"first profile not read", false, "RegQueryValueExA", 1,
     "[WZC restore]stopped at Static#0000: it and the profiles after it stay in the service key", 0, -1},
    // Two reads of the first (offered 1 byte, then all of it) and the check that its name is free.
    {"second profile not read", false, "RegQueryValueExA", 4,
     "[WZC restore]stopped at Static#0001: it and the profiles after it stay in the service key", 1, -1},
    {"service key not listed", false, "RegEnumValueA", 1, kRestoreUnreached, 0, -1},
    {"interface key not opened", false, "RegOpenKeyExA", 3, kRestoreUnreached, 0, -1},
    // Four calls list the service key's three values and its end.
    {"interface key not listed", false, "RegEnumValueA", 5, kRestoreUnreached, 0, -1},
    {"second profile's new name not free", false, "RegQueryValueExA", 5,
     "[WZC restore]stopped at Static#0001: it and the profiles after it stay in the service key", 1, -1},
    {"third profile not written", false, "RegSetValueExA", 3,
     "[WZC restore]stopped at Static#0002: it and the profiles after it stay in the service key", 2, -1},
    // Written but not deleted: it stands in both keys, so only the later ones are left behind.
    {"second profile not deleted", false, "RegDeleteValueA", 2,
     "[WZC restore]stopped at Static#0001: it and the profiles after it stay in the service key", 2, 1},
    {"no fault", true, nullptr, 0, nullptr, 3, -1},
    {"interfaces key not opened", true, "RegOpenKeyExA", 1, kBackupUnreached, 0, -1},
    {"interface key not opened", true, "RegOpenKeyExA", 2, kBackupUnreached, 0, -1},
    {"second profile not written", true, "RegSetValueExA", 2,
     "[WZC backup]stopped at Static#0001: it and the profiles after it stay in the interface key", 1, -1},
};

class WzcStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(WzcStops, TheTraceNamesWhereTheMoveStopped) {
    const StopCase& c = GetParam();
    const int kCount = 3;
    winsim::Reset();
    CreateKey(kService);
    CreateKey(InterfacePath());
    // Stored backups hold the whole 890-byte buffer; a backup reads what the service wrote.
    const std::string source = c.backup ? InterfacePath() : std::string(kService);
    const std::string dest = c.backup ? std::string(kService) : InterfacePath();
    for (int i = 0; i < kCount; ++i) SetBinary(source, StaticName(i), Bytes(890, static_cast<BYTE>(0x30 + i)));
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    if (c.function != nullptr) winsim::FailCall(c.function, winsim::CallCount(c.function) + c.nth, ERROR_ACCESS_DENIED);

    if (c.backup)
        BackupWzcProfiles(AsInstanceId(kAdapter));
    else
        RestoreWzcProfiles(AsInstanceId(kAdapter));

    if (c.function != nullptr) {
        ASSERT_TRUE(winsim::FaultFired()) << "the row names a call the move never made";
    }
    std::vector<std::string> lines;
    for (const auto& d : winsim::CopyDataReceived(viewer))
        lines.emplace_back(d.payload.begin(), std::find(d.payload.begin(), d.payload.end(), 0));
    EXPECT_EQ(lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    for (int i = 0; i < kCount; ++i) {
        bool moved = i < c.firstLeft;
        EXPECT_EQ(winsim::ValueExists(HKEY_LOCAL_MACHINE, dest, StaticName(i)), moved) << StaticName(i);
        EXPECT_EQ(winsim::ValueExists(HKEY_LOCAL_MACHINE, source, StaticName(i)), !moved || i == c.inBoth)
            << StaticName(i);
    }
    EXPECT_EQ(0, winsim::OpenKeyCount());
}

INSTANTIATE_TEST_SUITE_P(Faults, WzcStops, ::testing::ValuesIn(kStopCases));

TEST(WzcProperty, NoProfileIsLostOrMixedUnderAnySingleFaultPerMove) {
    const int kCases = 600;
    std::mt19937 rng(20240605u);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int tried = 0;
    size_t moved = 0;                         // values the fault-free runs carried there and back
    std::map<std::string, int> faultedCalls;  // which functions the faults landed on

    for (int n = 0; n < kCases; ++n) {
        // A series of up to 40 indexes, some missing, some values too long for the buffer.
        std::map<std::string, Bytes> originals;
        int count = pick(0, 40);
        for (int i = 0; i < count; ++i) {
            if (pick(0, 9) == 0) continue;  // a gap
            size_t size = pick(0, 6) == 0 ? static_cast<size_t>(pick(891, 1200)) : static_cast<size_t>(pick(0, 890));
            Bytes b(size);
            for (BYTE& x : b) x = static_cast<BYTE>(pick(1, 255));  // never zero: padding shows
            originals[StaticName(i)] = b;
        }
        // The run is deterministic, so a rehearsal tells how many calls each move makes, and the
        // fault can be put on one of them for certain: first in the backup, then in the restore
        // that follows the faulted backup.
        Machine(originals);
        ASSERT_FALSE(HasFatalFailure());
        const int start = winsim::CallCount();
        BackupWzcProfiles(AsInstanceId(kAdapter));
        const int backupFault = start + pick(1, winsim::CallCount() - start);
        const DWORD backupError = kErrors[pick(0, 7)];

        Machine(originals);
        winsim::FailNthCall(backupFault, backupError);
        BackupWzcProfiles(AsInstanceId(kAdapter));
        const int restoreStart = winsim::CallCount();
        RestoreWzcProfiles(AsInstanceId(kAdapter));
        const int restoreFault = restoreStart + pick(1, winsim::CallCount() - restoreStart);
        const DWORD restoreError = kErrors[pick(0, 7)];

        Machine(originals);
        winsim::FailNthCall(backupFault, backupError);
        BackupWzcProfiles(AsInstanceId(kAdapter));
        ASSERT_TRUE(winsim::FaultFired());
        ASSERT_EQ(restoreStart, winsim::CallCount()) << "the rehearsal did not repeat itself";
        winsim::FailNthCall(restoreFault, restoreError);
        RestoreWzcProfiles(AsInstanceId(kAdapter));
        ASSERT_GE(winsim::CallCount(), restoreFault);
        ++tried;

        SCOPED_TRACE("case " + std::to_string(n) + ": " + Describe(originals) + "; faults at " +
                     winsim::NameOfCall(backupFault) + " (" + std::to_string(backupError) + ") and " +
                     winsim::NameOfCall(restoreFault) + " (" + std::to_string(restoreError) + ")");
        ASSERT_EQ(0, winsim::OpenKeyCount()) << "a key was left open";
        const std::string places[] = {InterfacePath(), kService};
        for (const std::string& place : places) {
            for (const std::string& name : winsim::ValueNames(HKEY_LOCAL_MACHINE, place)) {
                Bytes got = winsim::ValueBytes(HKEY_LOCAL_MACHINE, place, name);
                bool known = false;
                for (const auto& o : originals) known = known || IsCopyOf(got, o.second);
                ASSERT_TRUE(known) << name << " in " << place << " is no original's bytes followed by zeros";
            }
        }
        for (const auto& o : originals) {
            bool kept = HoldsCopy(InterfacePath(), o.second) || HoldsCopy(kService, o.second);
            ASSERT_TRUE(kept) << o.first << " was lost\n" << winsim::DumpTimeline();
        }
        faultedCalls[winsim::NameOfCall(backupFault)]++;
        faultedCalls[winsim::NameOfCall(restoreFault)]++;

        // Safety alone would pass a mover that never moves. Once the faults are gone, one more
        // backup and restore must finish what the faulted pair left half done: the series ends
        // whole in the interface key. The faults above named call numbers already passed.
        BackupWzcProfiles(AsInstanceId(kAdapter));
        RestoreWzcProfiles(AsInstanceId(kAdapter));
        ASSERT_EQ(0, winsim::OpenKeyCount());
        if (HoldsTooLong(originals)) continue;
        std::string left = MovedWhole(originals, InterfacePath());
        ASSERT_TRUE(left.empty()) << "a fault-free backup and restore after the faulted ones did not finish:" << left
                                  << "\n"
                                  << winsim::DumpTimeline();

        // And a fault-free pair from the start moves everything both ways.
        Machine(originals);
        BackupWzcProfiles(AsInstanceId(kAdapter));
        left = MovedWhole(originals, kService);
        ASSERT_TRUE(left.empty()) << "a fault-free backup did not move the series:" << left;
        RestoreWzcProfiles(AsInstanceId(kAdapter));
        left = MovedWhole(originals, InterfacePath());
        ASSERT_TRUE(left.empty()) << "a fault-free restore did not move the series back:" << left;
        moved += originals.size();
    }

    std::string spread;
    for (const auto& f : faultedCalls) spread += " " + f.first + "=" + std::to_string(f.second);
    printf(
        "[ wzc property ] %d cases tried, each with a fault in its backup and in its restore, then completed"
        " by a fault-free pair; %zu values moved there and back fault-free; faults by call:%s\n",
        tried, moved, spread.c_str());
    RecordProperty("cases", tried);
    EXPECT_EQ(kCases, tried);
    // Every call the mover makes must have been hit somewhere, or the draw says little.
    for (const char* f :
         {"RegOpenKeyExA", "RegEnumKeyExA", "RegQueryValueExA", "RegSetValueExA", "RegDeleteValueA", "RegCloseKey"})
        EXPECT_GT(faultedCalls[f], 0) << f;
}

}  // namespace
