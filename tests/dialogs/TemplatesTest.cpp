// The progress and reprint dialog templates as compiled into LabelMonitor.exe,
// read back field by field and compared with the tables they were written
// from; the two templates of our own design are checked for what their
// classes need.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/support/DialogTemplate.h"
#include "tests/support/Process.h"

namespace {

const wchar_t kFont[] = L"ＭＳ Ｐゴシック";

struct Item {
    int32_t id;
    const wchar_t* cls;
    uint32_t style;
    const wchar_t* text;
    int16_t x, y, cx, cy;
};
struct Expected {
    UINT id;
    uint32_t style;
    int16_t cx, cy;
    uint16_t weight;
    uint8_t charset;
    std::vector<Item> items;
};

// A table laid out by hand.
// clang-format off
const Expected kTemplates[] = {
    {IDD_TAPEFEED, 0x80C008C0, 187, 39, 0, 1,
     {{-1, L"Static", 0x50020000, L"テープ送り実行中。", 7, 7, 173, 25}}},
    {IDD_TAPEFEED_CUT, 0x80C008C0, 187, 39, 0, 1,
     {{-1, L"Static", 0x50020000, L"テープ送り＆カット実行中。", 7, 7, 173, 25}}},
    {IDD_PRINTING, 0x80CA08C0, 159, 70, 400, 128,
     {{IDCANCEL, L"Button", 0x50010000, L"中止", 60, 42, 40, 14},
      {IDC_PRINTSTATE, L"Static", 0x50020001, L"DUMMY", 0, 14, 159, 8},
      {IDC_PRINTCOUNT, L"Static", 0x50020001, L"DUMMY", 0, 28, 159, 8}}},
    {IDD_REPRINT, 0x80C008C0, 200, 74, 0, 1,
     {{-1, L"Static", 0x50020000, L"印刷済みページの続きから印刷をおこないます。\n印刷を再開しますか？", 29, 7, 143, 19},
      {IDC_RESUME, L"Button", 0x50010001, L"印刷再開", 36, 31, 50, 14},
      {IDCANCEL, L"Button", 0x50010000, L"ｷｬﾝｾﾙ", 112, 31, 50, 14},
      {IDC_REPRINTPAGE, L"Static", 0x50020001, L"DUMMY", 2, 55, 196, 8}}},
};
// clang-format on

// True when the template exists in Japanese (1041), the language of every resource.
bool IsJapanese(HMODULE module, UINT id) {
    return ::FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(id), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)) !=
           nullptr;
}

class ProgressTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring exe = ModuleDir() + L"LabelMonitor.exe";
        module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        if (module) ::FreeLibrary(module);
    }
    // Japanese, empty caption, no menu, class, extended style or help id; the given font.
    void ExpectFrame(const DialogTemplate& t, uint16_t weight, uint8_t charset) {
        EXPECT_EQ(t.exStyle, 0u);
        EXPECT_EQ(t.helpId, 0u);
        EXPECT_TRUE(t.menu.ordinal == 0 && t.menu.text.empty());
        EXPECT_TRUE(t.windowClass.ordinal == 0 && t.windowClass.text.empty());
        EXPECT_TRUE(t.title.ordinal == 0 && t.title.text.empty());
        EXPECT_EQ(t.pointSize, 9);
        EXPECT_EQ(t.weight, weight);
        EXPECT_EQ(t.italic, 0);
        EXPECT_EQ(t.charset, charset);
        EXPECT_EQ(t.typeface, kFont);
    }
    HMODULE module = nullptr;
};

}  // namespace

TEST_F(ProgressTemplates, GivenTemplatesMatchTheirTables) {
    for (const Expected& e : kTemplates) {
        SCOPED_TRACE(e.id);
        EXPECT_TRUE(IsJapanese(module, e.id));
        DialogTemplate t;
        ASSERT_TRUE(LoadDialogTemplate(module, e.id, t));
        EXPECT_EQ(t.style, e.style);
        EXPECT_EQ(t.cx, e.cx);
        EXPECT_EQ(t.cy, e.cy);
        ExpectFrame(t, e.weight, e.charset);
        ASSERT_EQ(t.items.size(), e.items.size());
        for (size_t i = 0; i < e.items.size(); ++i) {
            SCOPED_TRACE(i);
            const DialogItemTemplate& got = t.items[i];
            const Item& want = e.items[i];
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(::lstrcmpiW(got.ClassName().c_str(), want.cls), 0);
            EXPECT_EQ(got.style, want.style);
            EXPECT_EQ(got.exStyle, 0u);
            EXPECT_EQ(got.helpId, 0u);
            EXPECT_EQ(got.text.ordinal, 0);
            EXPECT_EQ(got.text.text, want.text);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.cx, want.cx);
            EXPECT_EQ(got.cy, want.cy);
            EXPECT_TRUE(got.creationData.empty());
        }
    }
}

TEST_F(ProgressTemplates, OwnTemplatesHoldWhatTheirClassesNeed) {
    // Embossing in progress: the look of the tape feed dialog, a Japanese
    // text, nothing to press and no system menu.
    DialogTemplate embossing;
    ASSERT_TRUE(LoadDialogTemplate(module, IDD_DAKOKUPRINT, embossing));
    EXPECT_EQ(embossing.style, 0x80C008C0u);
    ExpectFrame(embossing, 0, 1);
    ASSERT_EQ(embossing.items.size(), 1u);
    EXPECT_EQ(::lstrcmpiW(embossing.items[0].ClassName().c_str(), L"Static"), 0);
    EXPECT_EQ(embossing.items[0].text.text, L"打刻実行中。");

    // Printing, second form: the printing dialog's look, with the Cancel
    // button and the two texts the class binds and writes.
    DialogTemplate printing, second;
    ASSERT_TRUE(LoadDialogTemplate(module, IDD_PRINTING, printing));
    ASSERT_TRUE(LoadDialogTemplate(module, IDD_PRINTING2, second));
    EXPECT_EQ(second.style, printing.style);
    EXPECT_EQ(second.cx, printing.cx);
    EXPECT_EQ(second.cy, printing.cy);
    ExpectFrame(second, 400, 128);
    struct Need {
        int32_t id;
        const wchar_t* cls;
    } needs[] = {{IDCANCEL, L"Button"}, {IDC_PRINTSTATE, L"Static"}, {IDC_PRINTCOUNT, L"Static"}};
    for (const Need& n : needs) {
        SCOPED_TRACE(n.id);
        int found = 0;
        for (const DialogItemTemplate& item : second.items)
            if (item.id == n.id && ::lstrcmpiW(item.ClassName().c_str(), n.cls) == 0) ++found;
        EXPECT_EQ(found, 1);
    }
    EXPECT_TRUE(IsJapanese(module, IDD_DAKOKUPRINT));
    EXPECT_TRUE(IsJapanese(module, IDD_PRINTING2));
}

// The template reader itself, on templates built byte by byte: the font block
// is read exactly when DS_SETFONT is set. A template with DS_FIXEDSYS but no
// DS_SETFONT has no font block; reading one there would take the item's
// header for font fields.
namespace {

class TemplateBytes {
public:
    void Word(uint16_t v) { Raw(&v, sizeof v); }
    void Dword(uint32_t v) { Raw(&v, sizeof v); }
    void Text(const wchar_t* s) {
        for (;; ++s) {
            Word(static_cast<uint16_t>(*s));
            if (*s == L'\0') break;
        }
    }
    void AlignTo4() {
        while (m_bytes.size() % 4) m_bytes.push_back(0);
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    std::vector<uint8_t> m_bytes;
};

// A DLGTEMPLATEEX of one static control (id 42, text "x") with `style`.
std::vector<uint8_t> OneItemTemplate(uint32_t style) {
    TemplateBytes t;
    t.Word(1);
    t.Word(0xFFFF);  // version, signature
    t.Dword(0);      // help id
    t.Dword(0);      // extended style
    t.Dword(style);
    t.Word(1);                                                                // one item
    for (int i = 0; i < 4; ++i) t.Word(static_cast<uint16_t>(10 * (i + 1)));  // x, y, cx, cy
    t.Word(0);                                                                // no menu
    t.Word(0);                                                                // the predefined class
    t.Text(L"T");                                                             // title
    if (style & DS_SETFONT) {
        t.Word(9);       // point size
        t.Word(700);     // weight
        t.Word(0x0100);  // not italic, charset 1
        t.Text(L"Face");
    }
    t.AlignTo4();
    t.Dword(0);  // help id
    t.Dword(0);  // extended style
    t.Dword(WS_CHILD | WS_VISIBLE);
    for (int i = 0; i < 4; ++i) t.Word(static_cast<uint16_t>(i + 1));
    t.Dword(42);  // id
    t.Word(0xFFFF);
    t.Word(0x0082);  // Static
    t.Text(L"x");
    t.Word(0);  // no creation data
    return t.Bytes();
}

}  // namespace

TEST(DialogTemplateReader, ReadsTheFontBlockExactlyWhenDsSetFontIsSet) {
    struct Case {
        const char* name;
        uint32_t style;
        const wchar_t* typeface;
        uint16_t weight;
    };
    const Case cases[] = {
        {"no font", WS_POPUP, L"", 0},
        {"DS_SETFONT", WS_POPUP | DS_SETFONT, L"Face", 700},
        {"DS_SHELLFONT", WS_POPUP | DS_SHELLFONT, L"Face", 700},
        {"DS_FIXEDSYS alone", WS_POPUP | DS_FIXEDSYS, L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = OneItemTemplate(c.style);
        DialogTemplate parsed;
        ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), parsed));
        EXPECT_EQ(parsed.title.text, L"T");
        EXPECT_EQ(parsed.typeface, c.typeface);
        EXPECT_EQ(parsed.weight, c.weight);
        ASSERT_EQ(parsed.items.size(), 1u);
        EXPECT_EQ(parsed.items[0].id, 42);
        EXPECT_EQ(parsed.items[0].ClassName(), L"Static");
        EXPECT_EQ(parsed.items[0].text.text, L"x");
        EXPECT_EQ(parsed.items[0].cy, 4);
    }
}
