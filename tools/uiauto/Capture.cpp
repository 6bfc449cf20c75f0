// Pictures of windows as they look on screen, caption and frame included.
//
// The screen is read (BitBlt from the screen DC) over the window rectangle:
// that is what a person sees, for a window of any process. Both are taken in
// physical pixels (PhysicalPixels), so a picture holds the real pixels at any
// display scale. PrintWindow is no
// use under Wine 8 (it gives the client background only: no controls, no
// caption). Reading the screen needs the window on top, uncovered and
// painted; CaptureWindow checks the first two and waits for the third: no
// update region left, then two reads in a row that agree.
#include "tools/uiauto/UiAuto.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace uiauto {
namespace {

constexpr DWORD kReadGapMs = 50;
constexpr DWORD kPollMs = 10;

// ---- GDI owners: one each, not copyable ----

class ScreenDC {
public:
    ScreenDC() noexcept : m_dc(GetDC(nullptr)) {}
    ~ScreenDC() {
        if (m_dc) ReleaseDC(nullptr, m_dc);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC Get() const noexcept { return m_dc; }

private:
    HDC m_dc;
};

class MemoryDC {
public:
    explicit MemoryDC(HDC compatible) noexcept : m_dc(CreateCompatibleDC(compatible)) {}
    ~MemoryDC() {
        if (m_dc) DeleteDC(m_dc);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC Get() const noexcept { return m_dc; }

private:
    HDC m_dc;
};

class GdiBitmap {
public:
    explicit GdiBitmap(HBITMAP bmp) noexcept : m_bmp(bmp) {}
    ~GdiBitmap() {
        if (m_bmp) DeleteObject(m_bmp);
    }
    GdiBitmap(const GdiBitmap&) = delete;
    GdiBitmap& operator=(const GdiBitmap&) = delete;
    HBITMAP Get() const noexcept { return m_bmp; }

private:
    HBITMAP m_bmp;
};

// Selects an object into a DC for its lifetime and puts the old one back.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ obj) noexcept : m_dc(dc), m_old(SelectObject(dc, obj)) {}
    ~Selection() {
        if (m_old && m_old != HGDI_ERROR) SelectObject(m_dc, m_old);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    bool Ok() const noexcept { return m_old && m_old != HGDI_ERROR; }

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// Reads the screen over `rc` into `out` as opaque 32-bit pixels.
bool ReadScreen(const RECT& rc, Image& out) {
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return false;
    ScreenDC screen;
    if (!screen.Get()) return false;
    MemoryDC mem(screen.Get());
    if (!mem.Get()) return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    GdiBitmap dib(CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib.Get() || !bits) return false;
    {
        Selection sel(mem.Get(), dib.Get());
        if (!sel.Ok()) return false;
        if (!BitBlt(mem.Get(), 0, 0, w, h, screen.Get(), rc.left, rc.top, SRCCOPY | CAPTUREBLT)) return false;
    }
    GdiFlush();
    out.w = w;
    out.h = h;
    out.px.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::memcpy(out.px.data(), bits, out.px.size() * sizeof(uint32_t));
    for (auto& p : out.px) p |= 0xFF000000u;  // the screen has no alpha
    return true;
}

// True when a visible window above `hwnd` in the z-order overlaps `rc`.
bool Covered(HWND hwnd, const RECT& rc) {
    for (HWND above = GetWindow(hwnd, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        RECT other, overlap;
        if (IsWindowVisible(above) && GetWindowRect(above, &other) && IntersectRect(&overlap, &rc, &other)) return true;
    }
    return false;
}

bool OnScreen(const RECT& rc) {
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return rc.left >= screen.left && rc.top >= screen.top && rc.right <= screen.right && rc.bottom <= screen.bottom;
}

BOOL CALLBACK ChildNeedsPaint(HWND child, LPARAM param) noexcept {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
    }
    return TRUE;
}

// True while the window or one of its children still has something to paint.
bool NeedsPaint(HWND hwnd) {
    if (GetUpdateRect(hwnd, nullptr, FALSE)) return true;
    bool pending = false;
    EnumChildWindows(hwnd, ChildNeedsPaint, reinterpret_cast<LPARAM>(&pending));
    return pending;
}

// The foreground window's caption is drawn active on Windows. Wine draws it
// inactive when the window activated itself on showing (its WM_NCACTIVATE
// then says inactive) and active when another window handed the foreground
// over, so a picture would depend on how the window came up. Telling the
// foreground window it is active, as it is, makes the caption the same every
// time.
void ShowActive(HWND hwnd) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(hwnd, WM_NCACTIVATE, TRUE, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &ignored);
}

}  // namespace

bool CaptureWindow(HWND hwnd, Image& out, DWORD settleMs) {
    if (!IsWindow(hwnd) || !IsWindowVisible(hwnd) || IsIconic(hwnd)) return false;
    // The window's rectangle and the screen's pixels as they are, at any DPI.
    const PhysicalPixels physical;
    const ULONGLONG deadline = GetTickCount64() + settleMs;
    // On top: the foreground if the system allows, at least the top of its
    // band (a topmost window stays above ordinary ones whatever we do).
    if (BringToForeground(hwnd, settleMs / 3)) {
        ShowActive(hwnd);
    } else {
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    while (NeedsPaint(hwnd) && GetTickCount64() < deadline) Sleep(kPollMs);

    Image last;
    bool haveLast = false;
    for (;;) {
        RECT rc;
        if (!GetWindowRect(hwnd, &rc) || !OnScreen(rc)) return false;
        Image now;
        if (Covered(hwnd, rc)) {
            // Something came over it since (another window raising itself
            // late): bring it forward again within the same bound.
            const ULONGLONG left = deadline - std::min(deadline, GetTickCount64());
            if (BringToForeground(hwnd, static_cast<DWORD>(left))) ShowActive(hwnd);
        } else if (ReadScreen(rc, now)) {
            if (haveLast && now.w == last.w && now.h == last.h && now.px == last.px) {
                out = std::move(now);
                return true;
            }
            last = std::move(now);
            haveLast = true;
        }
        if (GetTickCount64() >= deadline) break;
        Sleep(kReadGapMs);
    }
    // Never two equal reads in a row (something on it keeps changing): the
    // latest read, if the window was ever seen uncovered.
    if (!haveLast) return false;
    out = std::move(last);
    return true;
}

bool SaveWindowPng(HWND hwnd, const std::wstring& path) {
    Image img;
    return CaptureWindow(hwnd, img) && SavePng(img, path);
}

}  // namespace uiauto
