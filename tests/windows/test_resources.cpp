// The resources inside the built corvane.exe, read back the way Windows reads them: the host
// dialog's template 102, icon group 128 with its nine images, and manifest 1. The resource
// compiler is free to add style bits, renumber icons or let the toolchain slip in a manifest of
// its own; these checks read the linked image, so any of that shows here.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows/bin_path.h"

namespace {

struct Blob {
    const BYTE* data = nullptr;
    DWORD size = 0;
};

// Walks a resource's bytes with every read bounded by its size.
class Reader {
public:
    explicit Reader(Blob b) : m_p(b.data), m_n(b.size) {}

    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }

    WORD Word() {
        WORD v = 0;
        Take(&v, sizeof v);
        return v;
    }
    DWORD Dword() {
        DWORD v = 0;
        Take(&v, sizeof v);
        return v;
    }
    // Widened so that a failing comparison prints a number, not a character.
    unsigned Byte() {
        BYTE v = 0;
        Take(&v, sizeof v);
        return v;
    }
    // A zero-terminated UTF-16 text, given back as ASCII ('?' for anything else).
    std::string Text() {
        std::string s;
        for (;;) {
            WORD c = Word();
            if (!m_ok || c == 0) return s;
            s += c < 0x80 ? static_cast<char>(c) : '?';
        }
    }
    // A sz_Or_Ord field: 0xFFFF then an ordinal, or a text (empty for "none").
    struct NameOrOrdinal {
        bool ordinal;
        WORD id;
        std::string text;
    };
    NameOrOrdinal NameOrOrd() {
        WORD first = Word();
        if (first == 0xFFFF) return {true, Word(), ""};
        if (first == 0) return {false, 0, ""};
        m_pos -= sizeof(WORD);
        return {false, 0, Text()};
    }
    void AlignDword() { m_pos = (m_pos + 3) & ~static_cast<size_t>(3); }

private:
    void Take(void* out, size_t n) {
        if (!m_ok || m_pos + n > m_n) {
            m_ok = false;
            return;
        }
        memcpy(out, m_p + m_pos, n);
        m_pos += n;
    }

    const BYTE* m_p;
    size_t m_n;
    size_t m_pos = 0;
    bool m_ok = true;
};

BOOL CALLBACK CountName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    auto* ids = reinterpret_cast<std::vector<long>*>(param);
    ids->push_back(IS_INTRESOURCE(name) ? static_cast<long>(reinterpret_cast<ULONG_PTR>(name)) : -1);
    return TRUE;
}

BOOL CALLBACK CountLang(HMODULE, LPCSTR, LPCSTR, WORD lang, LONG_PTR param) {
    reinterpret_cast<std::vector<WORD>*>(param)->push_back(lang);
    return TRUE;
}

class ToolResources : public ::testing::Test {
protected:
    void SetUp() override {
        m_hModule = LoadLibraryExA(BinPath("corvane.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_hModule, nullptr) << BinPath("corvane.exe") << ": error " << GetLastError();
    }
    void TearDown() override {
        if (m_hModule) FreeLibrary(m_hModule);
    }

    Blob Find(LPCSTR type, LPCSTR name, WORD lang) const { return Load(FindResourceExA(m_hModule, type, name, lang)); }
    // The loader's own choice of language, as LoadIconA makes it.
    Blob Find(LPCSTR type, LPCSTR name) const { return Load(FindResourceA(m_hModule, name, type)); }
    Blob Load(HRSRC hRes) const {
        if (!hRes) return {};
        HGLOBAL hData = LoadResource(m_hModule, hRes);
        if (!hData) return {};
        return {static_cast<const BYTE*>(LockResource(hData)), SizeofResource(m_hModule, hRes)};
    }
    std::vector<long> Names(LPCSTR type) const {
        std::vector<long> ids;
        EnumResourceNamesA(m_hModule, type, CountName, reinterpret_cast<LONG_PTR>(&ids));
        return ids;
    }
    std::vector<WORD> Languages(LPCSTR type, LPCSTR name) const {
        std::vector<WORD> langs;
        EnumResourceLanguagesA(m_hModule, type, name, CountLang, reinterpret_cast<LONG_PTR>(&langs));
        return langs;
    }

    HMODULE m_hModule = nullptr;
};

const WORD kEnglishUS = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

TEST_F(ToolResources, DialogTemplateIsTheHiddenHostInEnglish) {
    EXPECT_EQ(Languages(RT_DIALOG, MAKEINTRESOURCEA(102)), std::vector<WORD>{kEnglishUS});
    Blob blob = Find(RT_DIALOG, MAKEINTRESOURCEA(102), kEnglishUS);
    ASSERT_NE(blob.data, nullptr);
    Reader r(blob);

    // DLGTEMPLATEEX: the extended form, no help context, and exactly the host's styles:
    // no system menu and nothing the resource compiler might have added.
    EXPECT_EQ(r.Word(), 1);       // dlgVer
    EXPECT_EQ(r.Word(), 0xFFFF);  // signature
    EXPECT_EQ(r.Dword(), 0u);     // helpID
    EXPECT_EQ(r.Dword(), static_cast<DWORD>(WS_EX_APPWINDOW));
    DWORD style = r.Dword();
    EXPECT_EQ(style, 0x90C000C8u);
    EXPECT_EQ(style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS));
    EXPECT_EQ(style & WS_SYSMENU, 0u);
    WORD items = r.Word();
    EXPECT_EQ(items, 3);
    EXPECT_EQ(r.Word(), 0);    // x
    EXPECT_EQ(r.Word(), 0);    // y
    EXPECT_EQ(r.Word(), 320);  // cx
    EXPECT_EQ(r.Word(), 200);  // cy
    Reader::NameOrOrdinal menu = r.NameOrOrd();
    EXPECT_FALSE(menu.ordinal);
    EXPECT_EQ(menu.text, "");
    Reader::NameOrOrdinal cls = r.NameOrOrd();
    EXPECT_FALSE(cls.ordinal);
    EXPECT_EQ(cls.text, "");
    EXPECT_EQ(r.Text(), "Corvane");
    EXPECT_EQ(r.Word(), 8);   // point size
    EXPECT_EQ(r.Word(), 0);   // weight
    EXPECT_EQ(r.Byte(), 0u);  // italic
    EXPECT_EQ(r.Byte(), static_cast<unsigned>(DEFAULT_CHARSET));
    EXPECT_EQ(r.Text(), "MS Shell Dlg");
    ASSERT_TRUE(r.ok());

    struct Item {
        DWORD style;
        short x, y, cx, cy;
        DWORD id;
        WORD cls;
        const char* text;
    };
    const Item expected[] = {
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 263, 7, 50, 16, IDOK, 0x0080, "OK"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 263, 25, 50, 16, IDCANCEL, 0x0080, "Cancel"},
        {WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER, 10, 96, 300, 8, 0xFFFFFFFF, 0x0082,
         "TODO: Place dialog controls here."},
    };
    ASSERT_EQ(items, sizeof expected / sizeof expected[0]);
    for (const Item& e : expected) {
        SCOPED_TRACE(e.text);
        r.AlignDword();
        EXPECT_EQ(r.Dword(), 0u);  // helpID
        EXPECT_EQ(r.Dword(), 0u);  // exStyle
        EXPECT_EQ(r.Dword(), e.style);
        EXPECT_EQ(static_cast<short>(r.Word()), e.x);
        EXPECT_EQ(static_cast<short>(r.Word()), e.y);
        EXPECT_EQ(static_cast<short>(r.Word()), e.cx);
        EXPECT_EQ(static_cast<short>(r.Word()), e.cy);
        EXPECT_EQ(r.Dword(), e.id);
        Reader::NameOrOrdinal itemClass = r.NameOrOrd();
        EXPECT_TRUE(itemClass.ordinal);
        EXPECT_EQ(itemClass.id, e.cls);
        Reader::NameOrOrdinal title = r.NameOrOrd();
        EXPECT_FALSE(title.ordinal);
        EXPECT_EQ(title.text, e.text);
        EXPECT_EQ(r.Word(), 0);  // no creation data
        ASSERT_TRUE(r.ok());
    }
    // Nothing follows the last item but padding.
    EXPECT_LE(blob.size - r.pos(), 3u);
}

TEST_F(ToolResources, IconGroupHoldsNineImagesInOrder) {
    Blob group = Find(RT_GROUP_ICON, MAKEINTRESOURCEA(128));
    ASSERT_NE(group.data, nullptr);
    Reader r(group);
    EXPECT_EQ(r.Word(), 0);  // reserved
    EXPECT_EQ(r.Word(), 1);  // type: icon
    ASSERT_EQ(r.Word(), 9);

    struct Image {
        unsigned size;
        unsigned colours;
        WORD bits;
    };
    const Image expected[] = {
        {48, 16, 4}, {32, 16, 4}, {16, 16, 4}, {48, 0, 8},  {32, 0, 8},
        {16, 0, 8},  {48, 0, 24}, {32, 0, 24}, {16, 0, 24},
    };
    WORD wantId = 1;
    for (const Image& e : expected) {
        SCOPED_TRACE(testing::Message() << "icon " << wantId);
        EXPECT_EQ(r.Byte(), e.size);  // width
        EXPECT_EQ(r.Byte(), e.size);  // height
        EXPECT_EQ(r.Byte(), e.colours);
        EXPECT_EQ(r.Byte(), 0u);  // reserved
        EXPECT_EQ(r.Word(), 1);   // planes
        EXPECT_EQ(r.Word(), e.bits);
        DWORD bytes = r.Dword();
        WORD id = r.Word();
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(id, wantId);

        // The image itself agrees with its directory entry, and Windows can make an icon of it.
        Blob image = Find(RT_ICON, MAKEINTRESOURCEA(id));
        ASSERT_NE(image.data, nullptr);
        EXPECT_EQ(image.size, bytes);
        BITMAPINFOHEADER bih;
        ASSERT_GE(image.size, sizeof bih);
        memcpy(&bih, image.data, sizeof bih);
        EXPECT_EQ(bih.biSize, sizeof bih);
        EXPECT_EQ(bih.biWidth, static_cast<LONG>(e.size));
        EXPECT_EQ(bih.biHeight, static_cast<LONG>(2 * e.size));  // colour bits and mask
        EXPECT_EQ(bih.biBitCount, e.bits);
        HICON hIcon = CreateIconFromResourceEx(const_cast<BYTE*>(image.data), image.size, TRUE, 0x00030000,
                                               static_cast<int>(e.size), static_cast<int>(e.size), LR_DEFAULTCOLOR);
        EXPECT_NE(hIcon, nullptr);
        if (hIcon) DestroyIcon(hIcon);
        ++wantId;
    }
    // The images are the icon resources 1 to 9 and nothing else.
    EXPECT_EQ(Names(RT_ICON), (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Names(RT_GROUP_ICON), std::vector<long>{128});
}

TEST_F(ToolResources, ManifestIsOursAloneAndEmpty) {
    // One manifest, ours: a toolchain's default manifest would be a second name or language.
    EXPECT_EQ(Names(RT_MANIFEST), std::vector<long>{1});
    std::vector<WORD> langs = Languages(RT_MANIFEST, MAKEINTRESOURCEA(1));
    ASSERT_EQ(langs.size(), 1u);
    Blob blob = Find(RT_MANIFEST, MAKEINTRESOURCEA(1), langs[0]);
    ASSERT_NE(blob.data, nullptr);
    std::string text(reinterpret_cast<const char*>(blob.data), blob.size);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    EXPECT_EQ(text, "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>");
}

}  // namespace
