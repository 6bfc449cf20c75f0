// Icons at the size a DPI calls for. The system never rescales an icon it was
// given: a window whose DPI changes loads its icons again.
#pragma once
#include <windows.h>

#include "framework/Handle.h"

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
