#include "tests/dialogs/TextFit.h"

#include "framework/Dpi.h"
#include "tools/common/Text.h"

namespace textfit {
namespace {

// A memory DC with the template's font at one DPI selected; all freed once.
class DialogFont {
public:
    DialogFont(const DialogTemplate& tmpl, UINT dpi) : m_dc(::CreateCompatibleDC(nullptr)) {
        if (!(tmpl.style & DS_SETFONT) || !m_dc) return;
        m_font = ::CreateFontW(-::MulDiv(tmpl.pointSize, static_cast<int>(dpi), 72), 0, 0, 0, tmpl.weight, tmpl.italic,
                               FALSE, FALSE, tmpl.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               FF_DONTCARE, tmpl.typeface.c_str());
        if (!m_font) return;
        m_old = ::SelectObject(m_dc, m_font);
        TEXTMETRICW tm{};
        SIZE letters{};
        static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        if (!::GetTextMetricsW(m_dc, &tm) || !::GetTextExtentPoint32W(m_dc, kLetters, 52, &letters)) return;
        m_base = {(letters.cx / 26 + 1) / 2, tm.tmHeight};
    }
    ~DialogFont() {
        if (m_old) ::SelectObject(m_dc, m_old);
        if (m_font) ::DeleteObject(m_font);
        if (m_dc) ::DeleteDC(m_dc);
    }
    DialogFont(const DialogFont&) = delete;
    DialogFont& operator=(const DialogFont&) = delete;

    bool Ok() const { return m_base.cx > 0 && m_base.cy > 0; }
    HDC Dc() const { return m_dc; }
    SIZE Base() const { return m_base; }
    SIZE ControlSize(const DialogItemTemplate& item) const { return textfit::ControlSize(m_base, item); }

private:
    HDC m_dc;
    HFONT m_font = nullptr;
    HGDIOBJ m_old = nullptr;
    SIZE m_base{};
};

const wchar_t* KindName(TextKind kind) {
    switch (kind) {
    case TextKind::Static: return L"static";
    case TextKind::PushButton: return L"button";
    case TextKind::CheckBox: return L"check box";
    case TextKind::None: break;
    }
    return L"control";
}

// DrawText's flags for the control, as it draws its text.
UINT DrawFlags(const DialogItemTemplate& item, TextKind kind) {
    if (kind == TextKind::Static) {
        UINT flags = DT_EXPANDTABS;
        switch (item.style & SS_TYPEMASK) {
        case SS_CENTER: flags |= DT_CENTER | DT_WORDBREAK; break;
        case SS_RIGHT: flags |= DT_RIGHT | DT_WORDBREAK; break;
        case SS_LEFT: flags |= DT_LEFT | DT_WORDBREAK; break;
        default: break;  // SS_SIMPLE, SS_LEFTNOWORDWRAP: no wrapping
        }
        if (item.style & SS_NOPREFIX) flags |= DT_NOPREFIX;
        return flags;
    }
    const UINT lines = (item.style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    return lines | (kind == TextKind::PushButton ? DT_CENTER : DT_LEFT);
}

// The pixels the control gives its text.
SIZE Room(const DialogItemTemplate& item, TextKind kind, const DialogFont& font, UINT dpi) {
    SIZE room = font.ControlSize(item);
    if (kind == TextKind::Static && (item.style & WS_BORDER)) {
        room.cx -= 2 * MetricForDpi(SM_CXBORDER, dpi);
        room.cy -= 2 * MetricForDpi(SM_CYBORDER, dpi);
    } else if (kind == TextKind::PushButton) {
        const int inset = ::MulDiv(kButtonInset, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
        room.cx -= 2 * inset;
        room.cy -= 2 * inset;
    } else if (kind == TextKind::CheckBox) {
        INT zero = 0;
        ::GetCharWidth32W(font.Dc(), L'0', L'0', &zero);
        room.cx -= MetricForDpi(SM_CXMENUCHECK, dpi) + zero / 2;
    }
    return room;
}

}  // namespace

TextKind KindOf(const DialogItemTemplate& item) {
    const std::wstring cls = item.ClassName();
    if (::lstrcmpiW(cls.c_str(), L"Static") == 0) {
        switch (item.style & SS_TYPEMASK) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
        case SS_SIMPLE:
        case SS_LEFTNOWORDWRAP: return TextKind::Static;
        default: return TextKind::None;  // icons, pictures, frames
        }
    }
    if (::lstrcmpiW(cls.c_str(), L"Button") == 0) {
        switch (item.style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: return TextKind::PushButton;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return TextKind::CheckBox;
        default: return TextKind::None;  // group boxes, owner-drawn
        }
    }
    return TextKind::None;
}

SIZE ControlSize(SIZE base, const DialogItemTemplate& item) {
    return {::MulDiv(item.cx, base.cx, 4), ::MulDiv(item.cy, base.cy, 8)};
}

std::string Fit::Describe() const {
    std::wstring shown;
    for (wchar_t c : text) shown += c == L'\n' ? std::wstring(L"\\n") : std::wstring(1, c);
    std::wstring line = std::to_wstring(dialog) + L" #" + std::to_wstring(index) + L" " + KindName(kind) + L" " +
                        std::to_wstring(id) + L" \"" + shown + L"\" at " + std::to_wstring(dpi) + L" DPI: needs " +
                        std::to_wstring(need.cx) + L" x " + std::to_wstring(need.cy) + L" px, room " +
                        std::to_wstring(room.cx) + L" x " + std::to_wstring(room.cy) + L" px";
    return ToUtf8(line);
}

std::vector<Fit> MeasureTemplate(UINT dialogId, const DialogTemplate& tmpl, UINT dpi,
                                 const std::vector<RunTimeTexts>& runTime, std::string* error) {
    std::vector<Fit> fits;
    const DialogFont font(tmpl, dpi);
    if (!font.Ok()) {
        if (error) *error = (tmpl.style & DS_SETFONT) ? "the template's font could not be made" : "no DS_SETFONT";
        return fits;
    }
    for (size_t i = 0; i < tmpl.items.size(); ++i) {
        const DialogItemTemplate& item = tmpl.items[i];
        const TextKind kind = KindOf(item);
        if (kind == TextKind::None) continue;
        std::vector<std::wstring> texts{item.text.text};
        for (const RunTimeTexts& shown : runTime)
            if (shown.id == item.id) texts = shown.texts;
        const SIZE room = Room(item, kind, font, dpi);
        for (const std::wstring& text : texts) {
            if (text.empty()) continue;
            RECT need{0, 0, room.cx, 0};
            ::DrawTextW(font.Dc(), text.c_str(), static_cast<int>(text.size()), &need,
                        DrawFlags(item, kind) | DT_CALCRECT);
            fits.push_back(
                {dialogId, i + 1, item.id, kind, text, dpi, room, {need.right - need.left, need.bottom - need.top}});
        }
    }
    return fits;
}

SIZE BaseUnits(const DialogTemplate& tmpl, UINT dpi) {
    const DialogFont font(tmpl, dpi);
    return font.Ok() ? font.Base() : SIZE{};
}

}  // namespace textfit
