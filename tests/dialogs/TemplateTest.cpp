// Template 1001 read back from the monitor's executable and compared with the
// given layout, field by field; templates 1005 and 1006 checked for the look
// of 1001 and the controls their dialogs need.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/support/Process.h"

namespace {

// A control of an extended dialog template. A class or text given as an
// ordinal is kept as "#<number>"; predefined class ordinals become their names.
struct Item {
    uint32_t helpId, exStyle, style;
    int16_t x, y, cx, cy;
    // Signed, so that the stored 0xFFFFFFFF of a control without an id of its own compares equal
    // to the -1 in the expected table.
    int32_t id;
    std::wstring cls, text;
    // Length in bytes of the creation data behind the item; Parse steps over the data and keeps
    // only this number.
    uint16_t extra;
};

// The template's header and its controls in stored order. The font fields keep their zero or empty
// defaults when the style lacks DS_SETFONT. The control count is not kept: after a successful
// Parse it equals items.size().
struct Template {
    uint16_t version = 0, signature = 0;
    uint32_t helpId = 0, exStyle = 0, style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::wstring menu, cls, title;
    uint16_t pointSize = 0, weight = 0;
    uint8_t italic = 0, charset = 0;
    std::wstring face;
    std::vector<Item> items;
};

// A cursor over the template's bytes. A read that runs out of data clears m_ok, and nothing sets
// it again, so Parse can make a long run of reads and ask once at the end.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}
    bool ok() const { return m_ok; }
    // Copies the bytes out because a field need not be aligned for its type. With too few bytes
    // left, say 3 for a uint32_t, it returns zero and leaves the cursor where it was.
    template <class T>
    T Get() {
        T v{};
        if (m_p + sizeof v > m_end) {
            m_ok = false;
            return v;
        }
        std::memcpy(&v, m_p, sizeof v);
        m_p += sizeof v;
        return v;
    }
    std::wstring String() {
        std::wstring s;
        for (;;) {
            const wchar_t ch = static_cast<wchar_t>(Get<uint16_t>());
            // A failed Get also yields 0, so the loop ends on cut-off data as well as on the
            // terminator.
            if (!m_ok || ch == 0) return s;
            s.push_back(ch);
        }
    }
    // The first word decides the form: 0 is an empty field, 0xFFFF announces an ordinal in the
    // next word, and anything else is already the first character of a string. The words FFFF 0080
    // give "#128".
    std::wstring StringOrOrdinal() {
        const uint16_t first = Get<uint16_t>();
        if (first == 0) return {};
        if (first == 0xFFFF) return L"#" + std::to_wstring(Get<uint16_t>());
        std::wstring s(1, static_cast<wchar_t>(first));
        // The first character has been consumed, so it is put back in front of what String still
        // finds.
        return s + String();
    }
    // Counts from the template's start, not from the memory address: at offset 74 it moves on to
    // 76, and at 76 it stays.
    void AlignDword(const uint8_t* base) {
        while ((m_p - base) % 4) ++m_p;
    }
    void Skip(size_t n) { m_p += n; }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    bool m_ok = true;
};

// Brings both spellings of a class to one form, so "Static" and ordinal 130 both become "static".
// Window class names ignore case, hence the lower-casing. Another ordinal passes through
// unchanged, as "#" and digits have no case.
std::wstring ClassName(const std::wstring& raw) {
    if (raw == L"#128") return L"button";
    if (raw == L"#130") return L"static";
    std::wstring lower;
    for (wchar_t ch : raw) lower.push_back(static_cast<wchar_t>(::towlower(ch)));
    return lower;
}

// The order of the reads is the DLGTEMPLATEEX format itself: moving, dropping or resizing one
// shifts every field after it. Version and signature are stored but not judged here;
// ExpectCheckDialogLook compares them. On false, t may be partly filled.
bool Parse(const uint8_t* data, size_t size, Template& t) {
    Reader r(data, size);
    t.version = r.Get<uint16_t>();
    t.signature = r.Get<uint16_t>();
    t.helpId = r.Get<uint32_t>();
    t.exStyle = r.Get<uint32_t>();
    t.style = r.Get<uint32_t>();
    // The count stands between the style and the position, and has to be read here although it is
    // used only by the item loop.
    const uint16_t count = r.Get<uint16_t>();
    t.x = r.Get<int16_t>();
    t.y = r.Get<int16_t>();
    t.cx = r.Get<int16_t>();
    t.cy = r.Get<int16_t>();
    t.menu = r.StringOrOrdinal();
    t.cls = r.StringOrOrdinal();
    t.title = r.String();
    // Without DS_SETFONT there is no font block, and reading one would eat into the first control.
    if (t.style & DS_SETFONT) {
        t.pointSize = r.Get<uint16_t>();
        t.weight = r.Get<uint16_t>();
        t.italic = r.Get<uint8_t>();
        t.charset = r.Get<uint8_t>();
        t.face = r.String();
    }
    // The ok() test stops at the first failed item; otherwise a large count over cut-off data
    // would go on adding empty items.
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
        // Each item starts on a 4-byte boundary, but the strings and creation data before it can
        // end anywhere. Aligning before an item rather than after it asks for no padding behind
        // the last one.
        r.AlignDword(data);
        Item it;
        it.helpId = r.Get<uint32_t>();
        it.exStyle = r.Get<uint32_t>();
        it.style = r.Get<uint32_t>();
        it.x = r.Get<int16_t>();
        it.y = r.Get<int16_t>();
        it.cx = r.Get<int16_t>();
        it.cy = r.Get<int16_t>();
        it.id = r.Get<int32_t>();
        it.cls = ClassName(r.StringOrOrdinal());
        it.text = r.StringOrOrdinal();
        it.extra = r.Get<uint16_t>();
        r.Skip(it.extra);
        t.items.push_back(it);
    }
    return r.ok();
}

class MonitorResources : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring exe = ModuleDir() + L"LabelMonitor.exe";
        // Loaded as data, the executable gives access to its resources without any of its code
        // being run.
        m_module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp has failed, and then there is no module
        // to free.
        if (m_module) ::FreeLibrary(m_module);
    }
    // The Japanese dialog template `id`, parsed.
    bool Load(UINT id, Template& t) {
        // Asks for the language by name, so the result does not hang on the language settings of
        // the machine that runs the test.
        HRSRC res =
            ::FindResourceExW(m_module, RT_DIALOG, MAKEINTRESOURCEW(id), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
        if (!res) return false;
        HGLOBAL global = ::LoadResource(m_module, res);
        const auto* data = static_cast<const uint8_t*>(::LockResource(global));
        // Parse runs only if the resource could be locked. It copies all it reads, so t does not
        // point into the module.
        return data && Parse(data, ::SizeofResource(m_module, res), t);
    }
    HMODULE m_module = nullptr;
};

constexpr uint32_t kDialogStyle = 0x80C808C0;  // WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER DS_SETFONT
const wchar_t kFace[] = L"ＭＳ Ｐゴシック";

// Holds what the check dialogs have in common; the size is left to the caller. EXPECT is used
// throughout, so one run reports every field that differs.
void ExpectCheckDialogLook(const Template& t) {
    EXPECT_EQ(t.version, 1);
    EXPECT_EQ(t.signature, 0xFFFF);
    EXPECT_EQ(t.helpId, 0u);
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.style, kDialogStyle);
    EXPECT_EQ(t.menu, L"");
    EXPECT_EQ(t.cls, L"");
    EXPECT_EQ(t.title, L"");
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.weight, 0);
    EXPECT_EQ(t.italic, 0);
    EXPECT_EQ(t.charset, 1);
    EXPECT_EQ(t.face, kFace);
}

TEST_F(MonitorResources, TapeCheckTemplateIsAsGiven) {
    Template t;
    ASSERT_TRUE(Load(IDD_TAPECHECK, t));
    ExpectCheckDialogLook(t);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 175);
    EXPECT_EQ(t.cy, 86);

    struct Expected {
        int32_t id;
        const wchar_t* cls;
        uint32_t style;
        const wchar_t* text;
        int16_t x, y, cx, cy;
    };
    // Rows are in the template's own order, since they are matched by index. Text is written the
    // way StringOrOrdinal returns it, so the icon appears as "#32515".
    const Expected expected[] = {
        {-1, L"static", 0x50000003, L"#32515", 7, 7, 18, 21},
        {-1, L"static", 0x50020000, L"印刷を実行しますか？", 31, 7, 100, 8},
        {-1, L"static", 0x50020000, L"テープ幅設定値  ：", 35, 21, 55, 8},
        {2001, L"static", 0x50020000, L"", 95, 21, 70, 8},
        {-1, L"static", 0x50020000, L"装着テープ幅     ：", 35, 35, 55, 8},
        {2002, L"static", 0x50020000, L"", 95, 35, 70, 8},
        {IDOK, L"button", 0x50010001, L"OK", 34, 51, 50, 14},
        {IDCANCEL, L"button", 0x50010000, L"ｷｬﾝｾﾙ", 89, 51, 50, 14},
        {2003, L"button", 0x50010003, L"このメッセージを表示しない。", 39, 69, 95, 10},
    };
    // Must stop the test on a mismatch: the loop below runs over t.items and uses the same index
    // for expected.
    ASSERT_EQ(t.items.size(), std::size(expected));
    for (size_t i = 0; i < t.items.size(); ++i) {
        // The row number, counted from 1, is traced because four rows share the id -1 and could
        // not be told apart by it.
        SCOPED_TRACE(i + 1);
        const Item& it = t.items[i];
        const Expected& e = expected[i];
        EXPECT_EQ(it.id, e.id);
        EXPECT_EQ(it.cls, e.cls);
        EXPECT_EQ(it.style, e.style);
        EXPECT_EQ(it.text, e.text);
        EXPECT_EQ(it.x, e.x);
        EXPECT_EQ(it.y, e.y);
        EXPECT_EQ(it.cx, e.cx);
        EXPECT_EQ(it.cy, e.cy);
        EXPECT_EQ(it.helpId, 0u);
        EXPECT_EQ(it.exStyle, 0u);
        EXPECT_EQ(it.extra, 0);
    }
}

// The embossing and ink-print checks: the look and font of 1001, a question,
// OK as the default button, Cancel, and the box the dialogs bind.
TEST_F(MonitorResources, OtherCheckTemplatesHaveTheLookAndTheControls) {
    for (UINT id : {IDD_DAKOKUCHECK, IDD_SUMIJICHECK}) {
        SCOPED_TRACE(id);
        Template t;
        ASSERT_TRUE(Load(id, t));
        ExpectCheckDialogLook(t);
        // These point into t.items, which stays unchanged while they are in use.
        const Item* ok = nullptr;
        const Item* cancel = nullptr;
        const Item* box = nullptr;
        const Item* question = nullptr;
        for (const Item& it : t.items) {
            if (it.id == IDOK) ok = &it;
            if (it.id == IDCANCEL) cancel = &it;
            if (it.id == IDC_NODISPLAY) box = &it;
            // The question is found by its closing full-width question mark, not by an id. The
            // empty test has to come first, because back() needs at least one character. The
            // wording itself is not compared.
            if (it.cls == L"static" && !it.text.empty() && it.text.back() == L'？') question = &it;
        }
        // The four ASSERTs come before the checks below, which dereference the pointers.
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(ok->style, 0x50010001u);
        EXPECT_EQ(ok->text, L"OK");
        EXPECT_EQ(cancel->style, 0x50010000u);
        EXPECT_EQ(cancel->text, L"ｷｬﾝｾﾙ");
        EXPECT_EQ(box->style, 0x50010003u);
        EXPECT_EQ(box->text, L"このメッセージを表示しない。");
        EXPECT_EQ(ok->cls, L"button");
        EXPECT_EQ(cancel->cls, L"button");
        EXPECT_EQ(box->cls, L"button");
    }
}

}  // namespace
