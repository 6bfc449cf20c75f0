#include "tools/uiauto/UiAuto.h"

namespace uiauto {
namespace {

using SetContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

// SetThreadDpiAwarenessContext, Windows 10 1607 and later; null before.
SetContextFn SetThreadContext() {
    static const SetContextFn fn = reinterpret_cast<SetContextFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    return fn;
}

}  // namespace

PhysicalPixels::PhysicalPixels() noexcept {
    const SetContextFn set = SetThreadContext();
    if (!set) return;
    // Per-monitor v2 from Windows 10 1703 on; 1607 knows only the first form.
    m_previous = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (!m_previous) m_previous = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

PhysicalPixels::~PhysicalPixels() {
    if (m_previous) SetThreadContext()(m_previous);
}

}  // namespace uiauto
