// The platform behaviours the tool builds on, checked where the tool meets them: on winsim and, as
// a Windows program, under Wine. Buffers are filled with a sentinel first, so a byte written
// where the platform must not write shows. The same checks passing on both is what keeps winsim
// honest where no product test happens to pass through it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/viewer_window.h"

#ifndef _WIN32
#include "winsim/control.h"
#endif

namespace {

const BYTE kSentinel = 0xA5;
const char kKey[] = "Software\\CorvaneConformance";
const char kFolder[] = "C:\\corvane-conformance";

class Conformance : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        winsim::Reset();
#endif
        CleanUp();
    }
    void TearDown() override { CleanUp(); }

    // What an earlier, interrupted run may have left; every call may fail when nothing is there.
    static void CleanUp() {
        for (const char* sub : {"\\beta", "\\Alpha", "\\gamma", ""})
            RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kKey) + sub).c_str());
        for (const char* file : {"\\one.xml", "\\two.xml", "\\notes.txt"})
            DeleteFileA((std::string(kFolder) + file).c_str());
        RemoveDirectoryA(kFolder);
    }

    static HKEY CreateKey(const std::string& path) {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        return key;
    }

    static void CreateEmptyFile(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
        CloseHandle(h);
    }
};

bool SentinelFrom(const BYTE* buffer, size_t from, size_t size) {
    for (size_t i = from; i < size; ++i)
        if (buffer[i] != kSentinel) return false;
    return true;
}

// ---- RegQueryValueExA: "more data" and the size it reports ----------------------------------------

struct QueryCase {
    const char* what;
    DWORD offered;    // *lpcbData going in
    bool withBuffer;  // lpData given
    LSTATUS result;
    bool bytesCopied;
};

const QueryCase kQueryCases[] = {
    {"a buffer one byte short", 9, true, ERROR_MORE_DATA, false},
    {"no room at all", 0, true, ERROR_MORE_DATA, false},
    {"exactly the value's size", 10, true, ERROR_SUCCESS, true},
    {"more than enough", 64, true, ERROR_SUCCESS, true},
    {"a size question without a buffer", 0, false, ERROR_SUCCESS, false},
};

TEST_F(Conformance, QueryValueReportsTheSizeAndWritesNothingPastTheOffer) {
    const BYTE value[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    HKEY key = CreateKey(kKey);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Static#0000", 0, REG_BINARY, value, sizeof value));
    for (const QueryCase& c : kQueryCases) {
        SCOPED_TRACE(c.what);
        BYTE buffer[80];
        std::memset(buffer, kSentinel, sizeof buffer);
        DWORD size = c.offered;
        DWORD type = 0;
        LSTATUS rc = RegQueryValueExA(key, "Static#0000", nullptr, &type, c.withBuffer ? buffer : nullptr, &size);
        EXPECT_EQ(c.result, rc);
        EXPECT_EQ(sizeof value, size) << "the size written back is the value's whole size";
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
        if (c.bytesCopied) {
            EXPECT_EQ(0, std::memcmp(buffer, value, sizeof value));
        }
        // Whatever it does inside the offer, it never writes past it.
        EXPECT_TRUE(SentinelFrom(buffer, c.bytesCopied ? sizeof value : c.offered, sizeof buffer));
    }
    DWORD size = sizeof value;
    BYTE buffer[sizeof value];
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Static#0001", nullptr, nullptr, buffer, &size));
    RegCloseKey(key);
}

// ---- RegEnumKeyExA: order, lengths and the end -------------------------------------------------

TEST_F(Conformance, EnumKeysInNameOrderIgnoringCaseThenNoMoreItems) {
    HKEY root = CreateKey(kKey);
    for (const char* name : {"beta", "Alpha", "gamma"}) RegCloseKey(CreateKey(std::string(kKey) + "\\" + name));

    std::vector<std::string> seen;
    for (DWORD index = 0; index < 3; ++index) {
        char name[32];
        std::memset(name, kSentinel, sizeof name);
        DWORD length = sizeof name;
        ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExA(root, index, name, &length, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(std::strlen(name), length) << "the length leaves out the terminator";
        EXPECT_TRUE(SentinelFrom(reinterpret_cast<BYTE*>(name), length + 1, sizeof name));
        seen.push_back(name);
    }
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "gamma"}), seen);

    char name[32];
    DWORD length = sizeof name;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(root, 3, name, &length, nullptr, nullptr, nullptr, nullptr));
    // A name buffer without room for the terminator is refused, not filled with a cut name.
    length = 5;  // "Alpha" without its terminator
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(root, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(root);
}

// ---- FindFirstFileA / FindNextFileA ---------------------------------------------------------------

TEST_F(Conformance, FindFilesTellsAMissingFolderFromNoMatchAndEndsWithNoMoreFiles) {
    WIN32_FIND_DATAA found;
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA((std::string(kFolder) + "\\*.xml").c_str(), &found));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError()) << "a folder that is not there";

    ASSERT_TRUE(CreateDirectoryA(kFolder, nullptr));
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA((std::string(kFolder) + "\\*.xml").c_str(), &found));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError()) << "a folder with nothing that matches";

    for (const char* file : {"\\one.xml", "\\two.xml", "\\notes.txt"}) CreateEmptyFile(std::string(kFolder) + file);
    std::set<std::string> names;
    HANDLE search = FindFirstFileA((std::string(kFolder) + "\\*.xml").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    do {
        names.insert(found.cFileName);
    } while (FindNextFileA(search, &found));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError()) << "only this ends a listing";
    EXPECT_TRUE(FindClose(search));
    // Listing order is the file system's own; the set is what the tool depends on.
    EXPECT_EQ((std::set<std::string>{"one.xml", "two.xml"}), names);
}

// ---- GetModuleFileNameA at and past the buffer's size ---------------------------------------------

TEST_F(Conformance, ModuleFileNameFillsAtMostTheBufferAndSaysWhenItIsCut) {
    char full[1024];
    DWORD length = GetModuleFileNameA(nullptr, full, sizeof full);
    ASSERT_GT(length, 3u);
    ASSERT_LT(length, sizeof full);
    ASSERT_EQ('\0', full[length]);

    struct SizeCase {
        DWORD size;
        DWORD returned;
        bool whole;  // the path and its terminator fit
    } cases[] = {{length + 1, length, true}, {length, length, false}, {length - 1, length - 1, false}, {1, 1, false}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE("buffer of " + std::to_string(c.size) + " for a path of " + std::to_string(length));
        char buffer[1024 + 16];
        std::memset(buffer, kSentinel, sizeof buffer);
        DWORD got = GetModuleFileNameA(nullptr, buffer, c.size);
        // The tool reads "as long as the buffer" as "cut": it must never come back shorter.
        EXPECT_EQ(c.returned, got);
        if (c.whole) {
            EXPECT_STREQ(full, buffer);
        } else {
            // Windows XP leaves the last byte a path character, later systems a terminator; the
            // bytes before it are the path's own either way.
            EXPECT_EQ(0, std::memcmp(buffer, full, c.size - 1));
        }
        EXPECT_TRUE(SentinelFrom(reinterpret_cast<BYTE*>(buffer), c.size, sizeof buffer)) << "written past the buffer";
    }
}

// ---- WM_COPYDATA: exactly cbData bytes arrive ------------------------------------------------------

TEST_F(Conformance, CopyDataDeliversExactlyCbDataBytes) {
    testsupport::RecordingWindow window("CorvaneConformanceReceiver", "Conformance");
    HWND receiver = window.Handle();
    ASSERT_TRUE(receiver != nullptr);
    BYTE source[32];
    std::memset(source, kSentinel, sizeof source);
    std::memcpy(source, "profile\0x", 9);  // a zero inside: the count, not the text, decides
    const DWORD sizes[] = {9, 1, 0};
    for (DWORD size : sizes) {
        COPYDATASTRUCT cds;
        cds.dwData = 7;
        cds.cbData = size;
        cds.lpData = source;
        EXPECT_EQ(TRUE, SendMessageA(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    }
    std::vector<testsupport::Received> arrived = window.Messages();
    ASSERT_EQ(3u, arrived.size());
    for (size_t i = 0; i < arrived.size(); ++i) {
        EXPECT_EQ(7u, arrived[i].dwData);
        EXPECT_EQ(std::vector<BYTE>(source, source + sizes[i]), arrived[i].payload) << "send " << i;
    }
}

// ---- A bounded send to a window whose thread does not answer ----------------------------------------

#ifdef _WIN32
struct Silent {
    HANDLE created;
    HANDLE release;
    HWND window;
};

// Makes a window and then waits without ever reading its messages: a viewer that hangs.
DWORD WINAPI SilentThread(LPVOID param) {
    Silent* s = static_cast<Silent*>(param);
    // Made and destroyed on this thread, which owns it and never reads its messages.
    testsupport::RecordingWindow window("CorvaneConformanceSilent", "Conformance");
    s->window = window.Handle();
    SetEvent(s->created);
    WaitForSingleObject(s->release, INFINITE);
    return 0;
}

TEST_F(Conformance, BoundedSendToAWindowThatDoesNotAnswerGivesUpWithTimeout) {
    Silent s{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr};
    HANDLE thread = CreateThread(nullptr, 0, SilentThread, &s, 0, nullptr);
    ASSERT_TRUE(thread != nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s.created, 10000));
    ASSERT_TRUE(s.window != nullptr);

    BYTE payload[4] = {1, 2, 3, 4};
    COPYDATASTRUCT cds{0, sizeof payload, payload};
    DWORD_PTR answer = 0x5A5A;
    DWORD started = GetTickCount();
    SetLastError(0);
    LRESULT sent = SendMessageTimeoutA(s.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                       SMTO_ABORTIFHUNG | SMTO_BLOCK, 200, &answer);
    DWORD waited = GetTickCount() - started;
    EXPECT_EQ(0, sent);
    EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), GetLastError());
    // Bounded by the timeout asked for, not by the other thread.
    EXPECT_LT(waited, 5000u);

    SetEvent(s.release);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(s.created);
    CloseHandle(s.release);
}
#else
// winsim's side of the same check, on virtual time.
TEST_F(Conformance, BoundedSendToAWindowThatDoesNotAnswerGivesUpWithTimeout) {
    testsupport::RecordingWindow silent("CorvaneConformanceSilent", "Conformance");
    HWND window = silent.Handle();
    winsim::HangWindow(window);
    BYTE payload[4] = {1, 2, 3, 4};
    COPYDATASTRUCT cds{0, sizeof payload, payload};
    DWORD_PTR answer = 0x5A5A;
    DWORD started = GetTickCount();
    SetLastError(0);
    LRESULT sent = SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                       SMTO_ABORTIFHUNG | SMTO_BLOCK, 200, &answer);
    EXPECT_EQ(0, sent);
    EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), GetLastError());
    EXPECT_LE(GetTickCount() - started, 200u);
    EXPECT_TRUE(silent.Messages().empty());
}
#endif

}  // namespace
