// The dialog templates 1001 to 1009 as compiled into LabelMonitor.exe, read
// back field by field and compared with the table they were written from; the
// controls each dialog class binds or needs; and the template reader itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/support/DialogTemplate.h"
#include "tests/support/Resources.h"

namespace {

const wchar_t kFont[] = L"ＭＳ Ｐゴシック";

struct Control {
    int32_t id;
    const wchar_t* cls;
    uint32_t style;
    const wchar_t* text;  // "#n" for an ordinal (the system icon 32515)
    int16_t x, y, cx, cy;
};
struct Layout {
    UINT id;
    uint32_t style;
    int16_t cx, cy;
    uint16_t weight;
    uint8_t charset;
    std::vector<Control> controls;
};
void PrintTo(const Layout& t, std::ostream* os) { *os << t.id; }

// WS_POPUP WS_CAPTION DS_MODALFRAME DS_CENTER DS_SETFONT, with WS_SYSMENU for
// the checks and WS_SYSMENU WS_MINIMIZEBOX for printing.
constexpr uint32_t kCheck = 0x80C808C0, kNotice = 0x80C008C0, kPrinting = 0x80CA08C0;
constexpr uint32_t kIcon = 0x50000003, kLeft = 0x50020000, kCentre = 0x50020001;
constexpr uint32_t kDefault = 0x50010001, kPush = 0x50010000, kBox = 0x50010003;

// A table laid out by hand.
// clang-format off
const Layout kLayouts[] = {
    {IDD_TAPECHECK, kCheck, 175, 86, 0, 1,
     {{-1, L"Static", kIcon, L"#32515", 7, 7, 18, 21},
      {-1, L"Static", kLeft, L"印刷を実行しますか？", 31, 7, 100, 8},
      {-1, L"Static", kLeft, L"テープ幅設定値  ：", 35, 21, 55, 8},
      {IDC_SETWIDTH, L"Static", kLeft, L"", 95, 21, 70, 8},
      {-1, L"Static", kLeft, L"装着テープ幅     ：", 35, 35, 55, 8},
      {IDC_LOADEDWIDTH, L"Static", kLeft, L"", 95, 35, 70, 8},
      {IDOK, L"Button", kDefault, L"OK", 34, 51, 50, 14},
      {IDCANCEL, L"Button", kPush, L"ｷｬﾝｾﾙ", 89, 51, 50, 14},
      {IDC_NODISPLAY, L"Button", kBox, L"このメッセージを表示しない。", 39, 69, 95, 10}}},
    {IDD_TAPEFEED, kNotice, 187, 39, 0, 1,
     {{-1, L"Static", kLeft, L"テープ送り実行中。", 7, 7, 173, 25}}},
    {IDD_TAPEFEED_CUT, kNotice, 187, 39, 0, 1,
     {{-1, L"Static", kLeft, L"テープ送り＆カット実行中。", 7, 7, 173, 25}}},
    {IDD_PRINTING, kPrinting, 159, 70, 400, 128,
     {{IDCANCEL, L"Button", kPush, L"中止", 60, 42, 40, 14},
      {IDC_PRINTSTATE, L"Static", kCentre, L"DUMMY", 0, 14, 159, 8},
      {IDC_PRINTCOUNT, L"Static", kCentre, L"DUMMY", 0, 28, 159, 8}}},
    {IDD_DAKOKUCHECK, kCheck, 175, 70, 0, 1,
     {{-1, L"Static", kIcon, L"#32515", 7, 7, 18, 21},
      {-1, L"Static", kLeft, L"打刻を実行しますか？", 31, 7, 137, 8},
      {IDOK, L"Button", kDefault, L"OK", 34, 35, 50, 14},
      {IDCANCEL, L"Button", kPush, L"ｷｬﾝｾﾙ", 89, 35, 50, 14},
      {IDC_NODISPLAY, L"Button", kBox, L"このメッセージを表示しない。", 39, 53, 95, 10}}},
    {IDD_SUMIJICHECK, kCheck, 175, 70, 0, 1,
     {{-1, L"Static", kIcon, L"#32515", 7, 7, 18, 21},
      {-1, L"Static", kLeft, L"墨字印刷を実行しますか？", 31, 7, 137, 8},
      {IDOK, L"Button", kDefault, L"OK", 34, 35, 50, 14},
      {IDCANCEL, L"Button", kPush, L"ｷｬﾝｾﾙ", 89, 35, 50, 14},
      {IDC_NODISPLAY, L"Button", kBox, L"このメッセージを表示しない。", 39, 53, 95, 10}}},
    {IDD_DAKOKUPRINT, kNotice, 187, 39, 0, 1,
     {{-1, L"Static", kLeft, L"打刻実行中。", 7, 7, 173, 25}}},
    {IDD_PRINTING2, kPrinting, 159, 70, 400, 128,
     {{IDCANCEL, L"Button", kPush, L"中止", 60, 42, 40, 14},
      {IDC_PRINTSTATE, L"Static", kCentre, L"DUMMY", 0, 14, 159, 8},
      {IDC_PRINTCOUNT, L"Static", kCentre, L"DUMMY", 0, 28, 159, 8}}},
    {IDD_REPRINT, kNotice, 200, 74, 0, 1,
     {{-1, L"Static", kLeft, L"印刷済みページの続きから印刷をおこないます。\n印刷を再開しますか？", 29, 7, 143, 19},
      {IDC_RESUME, L"Button", kDefault, L"印刷再開", 36, 31, 50, 14},
      {IDCANCEL, L"Button", kPush, L"ｷｬﾝｾﾙ", 112, 31, 50, 14},
      {IDC_REPRINTPAGE, L"Static", kCentre, L"DUMMY", 2, 55, 196, 8}}},
};
// clang-format on

// A name-or-ordinal field as the table writes it.
std::wstring Spelled(const TemplateName& name) {
    return name.ordinal ? L"#" + std::to_wstring(name.ordinal) : name.text;
}

class DialogTemplates : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override { ASSERT_NE(m_exe.Get(), nullptr); }
    // The template `id`, which must exist in Japanese (1041), the language of every resource.
    bool Load(UINT id, DialogTemplate& t) const {
        return ::FindResourceExW(m_exe.Get(), RT_DIALOG, MAKEINTRESOURCEW(id),
                                 MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)) != nullptr &&
               LoadDialogTemplate(m_exe.Get(), id, t);
    }

private:
    MonitorResources m_exe;
};

}  // namespace

// Every field: an empty caption (each dialog sets its own), no menu, class,
// extended style or help id, at 0,0; the font, the size and each control.
TEST_P(DialogTemplates, MatchesItsTable) {
    const Layout& want = GetParam();
    DialogTemplate t;
    ASSERT_TRUE(Load(want.id, t));
    EXPECT_EQ(t.style, want.style);
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.helpId, 0u);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, want.cx);
    EXPECT_EQ(t.cy, want.cy);
    EXPECT_EQ(Spelled(t.menu), L"");
    EXPECT_EQ(Spelled(t.windowClass), L"");
    EXPECT_EQ(Spelled(t.title), L"");
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.weight, want.weight);
    EXPECT_EQ(t.italic, 0);
    EXPECT_EQ(t.charset, want.charset);
    EXPECT_EQ(t.typeface, kFont);
    ASSERT_EQ(t.items.size(), want.controls.size());
    for (size_t i = 0; i < want.controls.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "control " << i + 1);
        const DialogItemTemplate& got = t.items[i];
        const Control& c = want.controls[i];
        EXPECT_EQ(got.id, c.id);
        EXPECT_EQ(::lstrcmpiW(got.ClassName().c_str(), c.cls), 0);
        EXPECT_EQ(got.style, c.style);
        EXPECT_EQ(got.exStyle, 0u);
        EXPECT_EQ(got.helpId, 0u);
        EXPECT_EQ(Spelled(got.text), c.text);
        EXPECT_EQ(got.x, c.x);
        EXPECT_EQ(got.y, c.y);
        EXPECT_EQ(got.cx, c.cx);
        EXPECT_EQ(got.cy, c.cy);
        EXPECT_TRUE(got.creationData.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Monitor, DialogTemplates, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::to_string(info.param.id); });

namespace {

// What a dialog class needs of its template: the controls it binds or looks
// up (each exactly once, of that class), whether the user has a button to
// press, and the template whose look (style, width and font) it shares.
struct Need {
    int32_t id;
    const wchar_t* cls;
};
struct ClassNeeds {
    UINT id;
    std::vector<Need> controls;
    bool buttons;
    UINT looksLike;  // 0: no other
};
void PrintTo(const ClassNeeds& n, std::ostream* os) { *os << n.id; }

const std::vector<Need> kCheckControls = {{IDOK, L"Button"}, {IDCANCEL, L"Button"}, {IDC_NODISPLAY, L"Button"}};
const std::vector<Need> kPrintingControls = {
    {IDCANCEL, L"Button"}, {IDC_PRINTSTATE, L"Static"}, {IDC_PRINTCOUNT, L"Static"}};

// A table laid out by hand.
// clang-format off
const ClassNeeds kNeeds[] = {
    {IDD_TAPECHECK,
     {{IDOK, L"Button"}, {IDCANCEL, L"Button"}, {IDC_NODISPLAY, L"Button"},
      {IDC_SETWIDTH, L"Static"}, {IDC_LOADEDWIDTH, L"Static"}}, true, 0},
    {IDD_DAKOKUCHECK, kCheckControls, true, IDD_TAPECHECK},
    {IDD_SUMIJICHECK, kCheckControls, true, IDD_TAPECHECK},
    {IDD_TAPEFEED, {}, false, 0},
    {IDD_TAPEFEED_CUT, {}, false, IDD_TAPEFEED},
    {IDD_DAKOKUPRINT, {}, false, IDD_TAPEFEED},
    {IDD_PRINTING, kPrintingControls, true, 0},
    {IDD_PRINTING2, kPrintingControls, true, IDD_PRINTING},
    {IDD_REPRINT, {{IDC_RESUME, L"Button"}, {IDCANCEL, L"Button"}, {IDC_REPRINTPAGE, L"Static"}}, true, 0},
};
// clang-format on

class DialogClassNeeds : public ::testing::TestWithParam<ClassNeeds> {
protected:
    void SetUp() override { ASSERT_NE(m_exe.Get(), nullptr); }
    bool Load(UINT id, DialogTemplate& t) const { return LoadDialogTemplate(m_exe.Get(), id, t); }

private:
    MonitorResources m_exe;
};

bool IsButton(const DialogItemTemplate& item) { return ::lstrcmpiW(item.ClassName().c_str(), L"Button") == 0; }

}  // namespace

TEST_P(DialogClassNeeds, TemplateHoldsWhatItsClassUses) {
    const ClassNeeds& n = GetParam();
    DialogTemplate t;
    ASSERT_TRUE(Load(n.id, t));
    for (const Need& need : n.controls) {
        SCOPED_TRACE(need.id);
        int found = 0;
        for (const DialogItemTemplate& item : t.items)
            if (item.id == need.id && ::lstrcmpiW(item.ClassName().c_str(), need.cls) == 0) ++found;
        EXPECT_EQ(found, 1);
    }
    bool buttons = false;
    for (const DialogItemTemplate& item : t.items) buttons = buttons || IsButton(item);
    EXPECT_EQ(buttons, n.buttons);
    if (n.looksLike != 0) {
        DialogTemplate model;
        ASSERT_TRUE(Load(n.looksLike, model));
        EXPECT_EQ(t.style, model.style);
        EXPECT_EQ(t.cx, model.cx);
        EXPECT_EQ(t.pointSize, model.pointSize);
        EXPECT_EQ(t.weight, model.weight);
        EXPECT_EQ(t.charset, model.charset);
        EXPECT_EQ(t.typeface, model.typeface);
    }
}

INSTANTIATE_TEST_SUITE_P(Monitor, DialogClassNeeds, ::testing::ValuesIn(kNeeds),
                         [](const ::testing::TestParamInfo<ClassNeeds>& info) {
                             return std::to_string(info.param.id);
                         });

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
