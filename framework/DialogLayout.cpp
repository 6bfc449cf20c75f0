#include "framework/DialogLayout.h"

#include <utility>

void CDialogLayout::Record(HWND hDlg, UINT dpi) {
    m_dpi = dpi;
    RECT client{};
    ::GetClientRect(hDlg, &client);
    m_client = {client.right, client.bottom};
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(hDlg, WM_GETFONT, 0, 0));
    m_hasFont = font && ::GetObjectW(font, sizeof m_font, &m_font) == sizeof m_font;
    m_children.clear();
    for (HWND child = ::GetWindow(hDlg, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT rect{};
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rect), 2);
        m_children.emplace_back(child, rect);
    }
}

void CDialogLayout::Apply(HWND hDlg, UINT dpi, const RECT* windowRect) {
    if (!Recorded()) return;
    const auto scale = [&](LONG value) {
        return static_cast<LONG>(::MulDiv(value, static_cast<int>(dpi), static_cast<int>(m_dpi)));
    };
    CFont font;
    if (m_hasFont) {
        LOGFONTW scaled = m_font;
        scaled.lfHeight = scale(scaled.lfHeight);
        scaled.lfWidth = scale(scaled.lfWidth);
        font.Reset(::CreateFontIndirectW(&scaled));
    }
    constexpr UINT kPlace = SWP_NOZORDER | SWP_NOACTIVATE;
    for (const auto& [child, rect] : m_children) {
        if (!::IsWindow(child)) continue;
        const LONG left = scale(rect.left), top = scale(rect.top);
        ::SetWindowPos(child, nullptr, left, top, scale(rect.right) - left, scale(rect.bottom) - top, kPlace);
        if (font) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    }
    // The font before is deleted only now that the children have let go of it.
    if (font) m_scaledFont = std::move(font);
    if (windowRect) {
        ::SetWindowPos(hDlg, nullptr, windowRect->left, windowRect->top, windowRect->right - windowRect->left,
                       windowRect->bottom - windowRect->top, kPlace);
        return;
    }
    RECT window{}, client{};
    ::GetWindowRect(hDlg, &window);
    ::GetClientRect(hDlg, &client);
    const LONG growX = scale(m_client.cx) - client.right, growY = scale(m_client.cy) - client.bottom;
    ::SetWindowPos(hDlg, nullptr, window.left - growX / 2, window.top - growY / 2, window.right - window.left + growX,
                   window.bottom - window.top + growY, kPlace);
}
