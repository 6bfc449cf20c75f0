// The scale a window is drawn at, and the sizes and icons that follow from it.
//
// The programs declare per-monitor DPI awareness (v2, with the older forms as
// fall-backs) in their manifests, so each window is drawn for the DPI of the
// monitor it is on instead of being stretched by the system. The per-monitor
// functions of user32 (Windows 10 1607 and later) are looked up at run time:
// where one is missing, the system DPI (the screen's LOGPIXELSX) stands in for
// the window's and system metrics are scaled from it, which is all older
// Windows knows (one DPI for the whole session).
//
// Who lays a dialog out again when its DPI changes (DialogScalingOf):
//   per-monitor v2 (Windows 10 1703 and later): the dialog manager, for
//     dialogs built from templates: size, control positions and fonts;
//   per-monitor v1 (Windows 8.1, Windows 10 before 1703): nobody but the
//     dialog, which keeps its layout as created (CDialogLayout) and applies it
//     again at the new DPI;
//   unaware or system aware: nothing changes; the system stretches the window.
// Icons are never rescaled by the system: the window loads them again.
#pragma once
#include <windows.h>

#include <utility>
#include <vector>

// The user32 functions behind this unit, each null where the system lacks it
// (looked up once). Tests replace them to put a window at another DPI or on a
// system without them: under Wine one prefix has one DPI.
struct DpiCalls {
    UINT(WINAPI* getDpiForWindow)(HWND);
    int(WINAPI* getSystemMetricsForDpi)(int, UINT);
    DPI_AWARENESS_CONTEXT(WINAPI* getWindowDpiAwarenessContext)(HWND);
    DPI_AWARENESS(WINAPI* getAwarenessFromDpiAwarenessContext)(DPI_AWARENESS_CONTEXT);
    BOOL(WINAPI* areDpiAwarenessContextsEqual)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
    // Never null: the screen's LOGPIXELSX, the DPI the system lays out
    // windows at that do not scale per monitor.
    UINT (*getSystemDpi)();
};
const DpiCalls& PlatformDpiCalls();
// Replaces the calls (null restores the platform's). Not while a window may
// be asking.
void SetDpiCalls(const DpiCalls* calls);

// The DPI hWnd is drawn at; the system DPI where the system cannot say.
UINT WindowDpi(HWND hWnd);
// The DPI the system lays out windows at that do not scale per monitor.
UINT SystemDpi();
// GetSystemMetrics(index) as it is at `dpi`.
int MetricForDpi(int index, UINT dpi);

enum class DialogScaling {
    System,  // per-monitor v2: the dialog manager rescales the dialog
    Own,     // per-monitor v1 (or a system too old to say): the dialog rescales itself
    None,    // unaware or system aware: its DPI never changes
};
DialogScaling DialogScalingOf(HWND hDlg);

// An icon, destroyed with its owner. A window given it (WM_SETICON,
// STM_SETICON) does not copy it: the owner outlives the window's use.
class CIcon {
public:
    CIcon() noexcept = default;
    explicit CIcon(HICON icon) noexcept : m_icon(icon) {}
    CIcon(CIcon&& other) noexcept : m_icon(std::exchange(other.m_icon, nullptr)) {}
    CIcon& operator=(CIcon&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_icon, nullptr));
        return *this;
    }
    CIcon(const CIcon&) = delete;
    CIcon& operator=(const CIcon&) = delete;
    ~CIcon() { Reset(); }

    HICON Get() const noexcept { return m_icon; }
    void Reset(HICON icon = nullptr) noexcept {
        if (m_icon) ::DestroyIcon(m_icon);
        m_icon = icon;
    }

private:
    HICON m_icon = nullptr;
};

// Icon `id` of `module` at `size` pixels square: the image of the group the
// system picks as nearest, scaled to the size (LoadImageW). Null when there is
// no such icon. Not shared: the caller destroys it.
HICON LoadIconAtSize(HINSTANCE module, UINT id, int size);
// System icon `name` (IDI_WARNING, ...) at `size` pixels square, scaled down
// from the nearest larger image (LoadIconWithScaleDown, in version 6 of the
// common controls, loaded on first use). Null where that is missing: the
// system's icons load at other sizes only so. The caller destroys it.
HICON LoadSystemIconAtSize(LPCWSTR name, int size);

// A window's big and small icon for its DPI: icon `id` of `module` at
// SM_CXICON and SM_CXSMICON of `dpi` (LoadIconAtSize), set with WM_SETICON. Set again when the
// DPI changes; the icons before are destroyed once replaced. The window must
// be gone, or have other icons, before this object is destroyed.
class CWindowIcons {
public:
    void Set(HWND hWnd, HINSTANCE module, UINT id, UINT dpi);
    HICON Big() const noexcept { return m_big.Get(); }
    HICON Small() const noexcept { return m_small.Get(); }

private:
    CIcon m_big, m_small;
};

// A dialog's layout as the dialog manager made it, for a dialog that scales
// itself (DialogScaling::Own): the client size, every child's rectangle and
// the font, recorded at the DPI they were made for and applied at another,
// always from the record, so that moves back and forth do not drift.
class CDialogLayout {
public:
    CDialogLayout() = default;
    CDialogLayout(const CDialogLayout&) = delete;
    CDialogLayout& operator=(const CDialogLayout&) = delete;
    ~CDialogLayout();

    void Record(HWND hDlg, UINT dpi);
    bool Recorded() const noexcept { return m_dpi != 0; }
    // Scales the record to `dpi`: the children moved and given a font of the
    // scaled height, the window put at `windowRect` (WM_DPICHANGED's
    // suggestion) or, when null, resized about its centre.
    void Apply(HWND hDlg, UINT dpi, const RECT* windowRect);

private:
    UINT m_dpi = 0;
    SIZE m_client{};
    LOGFONTW m_font{};
    bool m_hasFont = false;
    std::vector<std::pair<HWND, RECT>> m_children;
    HFONT m_scaledFont = nullptr;  // owned; given to the children
};
