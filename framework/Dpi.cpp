/*
 * Answers DPI questions through a table of function pointers and uses the answers to size icons
 * and rearrange dialogs. Queries go through Calls(), which prefers a table installed by
 * SetDpiCalls and otherwise uses the one looked up from user32. CDialogLayout works in two steps:
 * Record measures a dialog while it is still laid out at the given DPI, then Apply scales that
 * record as often as needed. Fonts and icons are replaced before the old ones are destroyed,
 * because windows keep using the handles they were given.
 */
#include "framework/Dpi.h"

#include <atomic>

namespace {

template <class F>
F Lookup(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

UINT ScreenDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ::ReleaseDC(nullptr, screen);
    // Without a screen DC, or with a zero reading, the result is 96, so callers can divide by it.
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

const DpiCalls& Platform() {
    // A function-local static is initialised once even when several threads arrive together, so
    // the lookups are not repeated.
    static const DpiCalls calls = [] {
        const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        return DpiCalls{
            Lookup<decltype(DpiCalls::getDpiForWindow)>(user32, "GetDpiForWindow"),
            Lookup<decltype(DpiCalls::getSystemMetricsForDpi)>(user32, "GetSystemMetricsForDpi"),
            Lookup<decltype(DpiCalls::getWindowDpiAwarenessContext)>(user32, "GetWindowDpiAwarenessContext"),
            Lookup<decltype(DpiCalls::getAwarenessFromDpiAwarenessContext)>(user32,
                                                                            "GetAwarenessFromDpiAwarenessContext"),
            Lookup<decltype(DpiCalls::areDpiAwarenessContextsEqual)>(user32, "AreDpiAwarenessContextsEqual"),
            &ScreenDpi,
        };
    }();
    return calls;
}

std::atomic<const DpiCalls*> g_calls{nullptr};

// The pointer is read afresh on each call and the table is not copied, so an installed table must
// outlive its use.
const DpiCalls& Calls() {
    const DpiCalls* calls = g_calls.load();
    return calls ? *calls : Platform();
}

using LoadIconWithScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);

// Version 6 of the common controls (the manifest asks for it) has it. Loaded
// when a dialog first needs a system icon, not at start; it stays loaded for
// the life of the process.
LoadIconWithScaleDownFn ScaleDownLoader() {
    static const LoadIconWithScaleDownFn loader = [] {
        HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
        if (!comctl) comctl = ::LoadLibraryW(L"comctl32.dll");
        return Lookup<LoadIconWithScaleDownFn>(comctl, "LoadIconWithScaleDown");
    }();
    return loader;
}

}  // namespace

const DpiCalls& PlatformDpiCalls() { return Platform(); }

void SetDpiCalls(const DpiCalls* calls) { g_calls.store(calls); }

UINT WindowDpi(HWND hWnd) {
    const DpiCalls& calls = Calls();
    // GetDpiForWindow gives 0 for an invalid window, which takes the same fall-back as a missing
    // function.
    const UINT dpi = calls.getDpiForWindow ? calls.getDpiForWindow(hWnd) : 0;
    return dpi ? dpi : calls.getSystemDpi();
}

UINT SystemDpi() { return Calls().getSystemDpi(); }

int MetricForDpi(int index, UINT dpi) {
    const DpiCalls& calls = Calls();
    if (calls.getSystemMetricsForDpi) return calls.getSystemMetricsForDpi(index, dpi);
    const int value = ::GetSystemMetrics(index);
    const UINT system = calls.getSystemDpi();
    // With a system DPI of 96, a metric of 16 asked for at 144 becomes 16 * 144 / 96 = 24.
    return dpi == system ? value : ::MulDiv(value, static_cast<int>(dpi), static_cast<int>(system));
}

DialogScaling DialogScalingOf(HWND hDlg) {
    const DpiCalls& calls = Calls();
    // Before Windows 10 1607 only a per-monitor (v1) window gets WM_DPICHANGED.
    if (!calls.getWindowDpiAwarenessContext || !calls.getAwarenessFromDpiAwarenessContext) return DialogScaling::Own;
    const DPI_AWARENESS_CONTEXT context = calls.getWindowDpiAwarenessContext(hDlg);
    if (calls.getAwarenessFromDpiAwarenessContext(context) != DPI_AWARENESS_PER_MONITOR_AWARE)
        return DialogScaling::None;
    // The awareness value is the same for v1 and v2, so only comparing the contexts tells them
    // apart.
    const bool v2 = calls.areDpiAwarenessContextsEqual &&
                    calls.areDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    return v2 ? DialogScaling::System : DialogScaling::Own;
}

HICON LoadIconAtSize(HINSTANCE module, UINT id, int size) {
    // Not LR_SHARED, which would ignore the size.
    return static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

HICON LoadSystemIconAtSize(LPCWSTR name, int size) {
    const LoadIconWithScaleDownFn loader = ScaleDownLoader();
    HICON icon = nullptr;
    return loader && SUCCEEDED(loader(nullptr, name, size, size, &icon)) ? icon : nullptr;
}

void CWindowIcons::Set(HWND hWnd, HINSTANCE module, UINT id, UINT dpi) {
    // Both icons are loaded before the window is touched; a failed load leaves a null handle,
    // which removes that icon from the window.
    CIcon big(LoadIconAtSize(module, id, MetricForDpi(SM_CXICON, dpi)));
    CIcon small(LoadIconAtSize(module, id, MetricForDpi(SM_CXSMICON, dpi)));
    ::SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.Get()));
    ::SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.Get()));
    // The icons before are destroyed only now that the window has let go of them.
    m_big = std::move(big);
    m_small = std::move(small);
}

CDialogLayout::~CDialogLayout() {
    if (m_scaledFont) ::DeleteObject(m_scaledFont);
}

void CDialogLayout::Record(HWND hDlg, UINT dpi) {
    m_dpi = dpi;
    RECT client{};
    ::GetClientRect(hDlg, &client);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    m_client = {client.right, client.bottom};
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(hDlg, WM_GETFONT, 0, 0));
    // GetObjectW returns the bytes it stored; anything but a full LOGFONTW leaves the dialog
    // without a recorded font, and Apply then changes no fonts.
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
    HFONT font = nullptr;
    if (m_hasFont) {
        LOGFONTW scaled = m_font;
        // A negative height, meaning character height, keeps its sign: -12 at 96 becomes -18 at
        // 144. A zero width stays zero, leaving the choice to the font mapper.
        scaled.lfHeight = scale(scaled.lfHeight);
        scaled.lfWidth = scale(scaled.lfWidth);
        font = ::CreateFontIndirectW(&scaled);
    }
    constexpr UINT kPlace = SWP_NOZORDER | SWP_NOACTIVATE;
    for (const auto& [child, rect] : m_children) {
        // A child may have been destroyed since it was recorded.
        if (!::IsWindow(child)) continue;
        // Edges are scaled, not widths, so controls that touch still touch after rounding. From 96
        // to 120, edges 10 and 21 become 13 and 26, a width of 13, where scaling the width 11
        // alone would give 14.
        const LONG left = scale(rect.left), top = scale(rect.top);
        ::SetWindowPos(child, nullptr, left, top, scale(rect.right) - left, scale(rect.bottom) - top, kPlace);
        if (font) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (font) {
        // The previous font goes only after the loop has handed out the new one. If creation
        // failed, the children keep the old font and it stays owned here.
        if (m_scaledFont) ::DeleteObject(m_scaledFont);
        m_scaledFont = font;
    }
    if (windowRect) {
        ::SetWindowPos(hDlg, nullptr, windowRect->left, windowRect->top, windowRect->right - windowRect->left,
                       windowRect->bottom - windowRect->top, kPlace);
        return;
    }
    RECT window{}, client{};
    ::GetWindowRect(hDlg, &window);
    ::GetClientRect(hDlg, &client);
    // Growth is measured on the client area and added to the window size, which leaves the frame
    // out of the scaling. A client width recorded as 400 at 96 and still 400 grows by 200 at 144,
    // and the left edge moves 100 to the left.
    const LONG growX = scale(m_client.cx) - client.right, growY = scale(m_client.cy) - client.bottom;
    ::SetWindowPos(hDlg, nullptr, window.left - growX / 2, window.top - growY / 2, window.right - window.left + growX,
                   window.bottom - window.top + growY, kPlace);
}
