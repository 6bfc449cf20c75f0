// Icons at the size a DPI calls for, loaded once per size and kept. The system
// never rescales an icon it was given: a window whose DPI changes is given
// the icons of the new size.
//
// How it works:
// 1. The first ask for an icon at a size loads it (LoadImageW, or
//    LoadIconWithScaleDown for a system icon) and keeps it in a table.
// 2. Every later ask, from any thread, gets the same icon: a dialog shown
//    again loads nothing, creates no icon and destroys none.
// 3. The icons stay until the process ends. The table holds one entry per
//    icon, module and size asked for: the monitor asks for two of its own
//    and one of the system's per DPI it is shown at.
// A module whose icons were asked for must stay loaded while it is asked
// again (the executable and the language library do, for the process's life).
#pragma once
#include <windows.h>

#include <cstddef>

// Icon `id` of `module` at `size` pixels square: the image of the group the
// system picks as nearest, scaled to the size. Null when there is no such
// icon. Kept: the caller never destroys it.
HICON IconAtSize(HINSTANCE module, UINT id, int size);
// System icon `name` (an IDI_ ordinal: IDI_WARNING, ...) at `size` pixels
// square, scaled down from the nearest larger image (LoadIconWithScaleDown,
// in version 6 of the common controls, loaded on first use). Null where that
// is missing: the system's icons load at other sizes only so. Kept: the
// caller never destroys it.
HICON SystemIconAtSize(LPCWSTR name, int size);
// How many icons are kept: it grows with the sizes asked for, never with the
// number of asks.
size_t KeptIconCount();
// The width and height of `icon` in pixels; 0 by 0 for none.
SIZE IconSizeOf(HICON icon);

// A window's big and small icon for its DPI: icon `id` of `module` at
// SM_CXICON and SM_CXSMICON of `dpi` (IconAtSize), set with WM_SETICON; set
// again when the DPI changes.
class CWindowIcons {
public:
    void Set(HWND hWnd, HINSTANCE module, UINT id, UINT dpi);
    HICON Big() const noexcept { return m_big; }
    HICON Small() const noexcept { return m_small; }

private:
    HICON m_big = nullptr;
    HICON m_small = nullptr;
};
