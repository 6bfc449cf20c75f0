// One owner for each thing the system hands out and we must give back: a kernel
// handle, an icon, a GDI object. Written once (CScoped) and named per use
// (CHandle, CIcon, CFont): movable, not copyable, given back exactly once, by
// its owner. A window given an icon or a font (WM_SETICON, STM_SETICON,
// WM_SETFONT) does not copy it: the owner outlives the window's use.
#pragma once
#include <windows.h>

#include <utility>

// Traits: `Type`, `Valid(Type)` (false for every value that is not a live
// object: such a value is stored as null) and `Free(Type)`.
template <class Traits>
class CScoped {
public:
    using Type = typename Traits::Type;

    CScoped() noexcept = default;
    explicit CScoped(Type h) noexcept : m_h(Traits::Valid(h) ? h : nullptr) {}
    CScoped(CScoped&& other) noexcept : m_h(std::exchange(other.m_h, nullptr)) {}
    CScoped& operator=(CScoped&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_h, nullptr));
        return *this;
    }
    CScoped(const CScoped&) = delete;
    CScoped& operator=(const CScoped&) = delete;
    ~CScoped() { Reset(); }

    Type Get() const noexcept { return m_h; }
    explicit operator bool() const noexcept { return m_h != nullptr; }
    void Reset(Type h = nullptr) noexcept {
        if (m_h) Traits::Free(m_h);
        m_h = Traits::Valid(h) ? h : nullptr;
    }
    Type Release() noexcept { return std::exchange(m_h, nullptr); }

private:
    Type m_h = nullptr;
};

struct KernelHandleTraits {
    using Type = HANDLE;
    static bool Valid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Free(HANDLE h) noexcept { ::CloseHandle(h); }
};
struct IconTraits {
    using Type = HICON;
    static bool Valid(HICON h) noexcept { return h != nullptr; }
    static void Free(HICON h) noexcept { ::DestroyIcon(h); }
};
template <class T>
struct GdiObjectTraits {
    using Type = T;
    static bool Valid(T h) noexcept { return h != nullptr; }
    static void Free(T h) noexcept { ::DeleteObject(h); }
};

using CHandle = CScoped<KernelHandleTraits>;
using CIcon = CScoped<IconTraits>;
using CFont = CScoped<GdiObjectTraits<HFONT>>;
