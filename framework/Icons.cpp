#include "framework/Icons.h"

#include <utility>

#include "framework/Dpi.h"

namespace {

using LoadIconWithScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);

// Where the common controls lack it: no icon.
HRESULT WINAPI NoScaledIcon(HINSTANCE, PCWSTR, int, int, HICON* icon) {
    *icon = nullptr;
    return E_NOTIMPL;
}

// Version 6 of the common controls (the manifest asks for it) has it. Loaded
// when a dialog first needs a system icon, not at start; it stays loaded for
// the life of the process.
LoadIconWithScaleDownFn ScaleDownLoader() {
    static const LoadIconWithScaleDownFn loader = [] {
        HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
        if (!comctl) comctl = ::LoadLibraryW(L"comctl32.dll");
        const auto found = comctl ? reinterpret_cast<LoadIconWithScaleDownFn>(
                                        reinterpret_cast<void*>(::GetProcAddress(comctl, "LoadIconWithScaleDown")))
                                  : nullptr;
        return found ? found : &NoScaledIcon;
    }();
    return loader;
}

}  // namespace

HICON LoadIconAtSize(HINSTANCE module, UINT id, int size) {
    // Not LR_SHARED, which would ignore the size.
    return static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

HICON LoadSystemIconAtSize(LPCWSTR name, int size) {
    HICON icon = nullptr;
    return SUCCEEDED(ScaleDownLoader()(nullptr, name, size, size, &icon)) ? icon : nullptr;
}

void CWindowIcons::Set(HWND hWnd, HINSTANCE module, UINT id, UINT dpi) {
    CIcon big(LoadIconAtSize(module, id, MetricForDpi(SM_CXICON, dpi)));
    CIcon small(LoadIconAtSize(module, id, MetricForDpi(SM_CXSMICON, dpi)));
    ::SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.Get()));
    ::SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.Get()));
    // The icons before are destroyed only now that the window has let go of them.
    m_big = std::move(big);
    m_small = std::move(small);
}
