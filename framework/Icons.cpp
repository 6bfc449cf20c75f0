#include "framework/Icons.h"

#include <mutex>
#include <vector>

#include "framework/Dpi.h"
#include "framework/Handle.h"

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

HICON LoadModuleIcon(HINSTANCE module, ULONG_PTR id, int size) {
    // Not LR_SHARED, which would ignore the size.
    return static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

HICON LoadSystemIcon(HINSTANCE, ULONG_PTR id, int size) {
    HICON icon = nullptr;
    return SUCCEEDED(ScaleDownLoader()(nullptr, MAKEINTRESOURCEW(id), size, size, &icon)) ? icon : nullptr;
}

struct KeptIcon {
    HINSTANCE module;  // null for the system's
    ULONG_PTR id;
    int size;
    CIcon icon;  // null when the load failed: not tried again
};

// Loading happens under the lock: LoadImageW sends no message, so no other
// thread's window can be waiting on the holder.
std::mutex g_lock;
std::vector<KeptIcon> g_kept;

HICON Kept(HINSTANCE module, ULONG_PTR id, int size, HICON (*load)(HINSTANCE, ULONG_PTR, int)) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (const KeptIcon& k : g_kept) {
        if (k.module == module && k.id == id && k.size == size) return k.icon.Get();
    }
    g_kept.push_back({module, id, size, CIcon(load(module, id, size))});
    return g_kept.back().icon.Get();
}

}  // namespace

HICON IconAtSize(HINSTANCE module, UINT id, int size) { return Kept(module, id, size, &LoadModuleIcon); }

HICON SystemIconAtSize(LPCWSTR name, int size) {
    return Kept(nullptr, reinterpret_cast<ULONG_PTR>(name), size, &LoadSystemIcon);
}

size_t KeptIconCount() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_kept.size();
}

SIZE IconSizeOf(HICON icon) {
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info)) return {};
    // The info's bitmaps are copies, ours to delete.
    const CScoped<GdiObjectTraits<HBITMAP>> color(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    ::GetObjectW(color ? color.Get() : mask.Get(), sizeof bm, &bm);
    // A monochrome icon's mask holds the AND and the XOR image, one above the other.
    return {bm.bmWidth, color ? bm.bmHeight : bm.bmHeight / 2};
}

void CWindowIcons::Set(HWND hWnd, HINSTANCE module, UINT id, UINT dpi) {
    m_big = IconAtSize(module, id, MetricForDpi(SM_CXICON, dpi));
    m_small = IconAtSize(module, id, MetricForDpi(SM_CXSMICON, dpi));
    ::SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_big));
    ::SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_small));
}
