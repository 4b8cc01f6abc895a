// The version information of both programs, read back the way a file's properties read it:
// GetFileVersionInfoA and VerQueryValueA on the built corvane.exe and corvane-trace.exe. The
// numbers and texts must be the CMake project version, which reaches this test through the same
// generated header the resource scripts include; the version text is also parsed here on its own,
// so that numbers and text that disagree show even if the header were wrong.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "corvane_version.h"
#include "windows/bin_path.h"

namespace {

struct Program {
    const char* testName;
    const char* file;
    const char* internalName;
    const char* descriptionHas;  // a phrase that tells the two programs apart
};

const Program kPrograms[] = {
    {"Tool", "corvane.exe", "corvane", "wireless profiles"},
    {"TraceViewer", "corvane-trace.exe", "corvane-trace", "trace viewer"},
};

// What a failing case names: the file, not the bytes of the record.
void PrintTo(const Program& program, std::ostream* os) { *os << program.file; }

class VersionInfo : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override {
        std::string path = BinPath(GetParam().file);
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << path << " has no version information: error " << GetLastError();
        m_block.assign(size, 0);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, m_block.data())) << path << ": error " << GetLastError();
    }

    // The named string of the block's one translation; empty when it is missing.
    std::string Text(const char* name) {
        char query[128];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", m_language, m_codePage, name);
        char* value = nullptr;
        UINT chars = 0;
        if (!VerQueryValueA(m_block.data(), query, reinterpret_cast<void**>(&value), &chars) || value == nullptr)
            return std::string();
        // The length counts the terminator when there is one; never read past it either way.
        return std::string(value, strnlen(value, chars));
    }

    std::vector<BYTE> m_block;
    WORD m_language = 0;
    WORD m_codePage = 0;
};

TEST_P(VersionInfo, FixedNumbersAreTheProjectVersion) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(VerQueryValueA(m_block.data(), "\\", reinterpret_cast<void**>(&fixed), &bytes));
    ASSERT_NE(fixed, nullptr);
    ASSERT_GE(bytes, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);

    const DWORD ms = MAKELONG(CORVANE_VERSION_MINOR, CORVANE_VERSION_MAJOR);
    const DWORD ls = MAKELONG(CORVANE_VERSION_TWEAK, CORVANE_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, ls);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, ls);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    // A release is neither a debug, a pre-release nor a patched build.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
}

TEST_P(VersionInfo, StringsNameTheProductAndItsVersion) {
    // One translation, US English in Unicode, and the strings under exactly that name: a block
    // named differently from its translation shows no strings in the file's properties.
    WORD* translation = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(
        VerQueryValueA(m_block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &bytes));
    ASSERT_EQ(bytes, 2 * sizeof(WORD));
    m_language = translation[0];
    m_codePage = translation[1];
    EXPECT_EQ(m_language, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    EXPECT_EQ(m_codePage, 1200);

    const Program& program = GetParam();
    EXPECT_EQ(Text("ProductName"), "Corvane");
    EXPECT_EQ(Text("FileVersion"), CORVANE_VERSION_TEXT);
    EXPECT_EQ(Text("ProductVersion"), CORVANE_VERSION_TEXT);
    EXPECT_EQ(Text("LegalCopyright"), "Copyright (c) 2026 the Corvane developers");
    EXPECT_EQ(Text("OriginalFilename"), program.file);
    EXPECT_EQ(Text("InternalName"), program.internalName);
    EXPECT_NE(Text("FileDescription").find(program.descriptionHas), std::string::npos) << Text("FileDescription");

    // The text a person reads and the numbers a program compares must agree.
    unsigned major = 0, minor = 0, patch = 0;
    int n = 0;
    std::string text = Text("FileVersion");
    ASSERT_EQ(std::sscanf(text.c_str(), "%u.%u.%u%n", &major, &minor, &patch, &n), 3) << text;
    EXPECT_EQ(static_cast<size_t>(n), text.size()) << text;
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueA(m_block.data(), "\\", reinterpret_cast<void**>(&fixed), &bytes));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(minor, major));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), patch);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, VersionInfo, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return std::string(info.param.testName);
                         });

}  // namespace
