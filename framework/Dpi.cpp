#include "framework/Dpi.h"

#include <atomic>

namespace {

UINT ScreenDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ::ReleaseDC(nullptr, screen);
    // Without a screen DC, or with a zero reading, the result is 96, so callers can divide by it.
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// The fall-backs answer as a system with one DPI for the session does.
UINT WINAPI SessionDpiForWindow(HWND) { return SystemDpi(); }
int WINAPI ScaledSystemMetric(int index, UINT dpi) {
    const int value = ::GetSystemMetrics(index);
    const UINT system = SystemDpi();
    return dpi == system ? value : ::MulDiv(value, static_cast<int>(dpi), static_cast<int>(system));
}
// Before Windows 10 1607 only a per-monitor (v1) window gets WM_DPICHANGED.
DPI_AWARENESS_CONTEXT WINAPI PerMonitorV1Context(HWND) { return DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE; }
DPI_AWARENESS WINAPI AwarenessOfContext(DPI_AWARENESS_CONTEXT context) {
    if (context == DPI_AWARENESS_CONTEXT_UNAWARE || context == DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED)
        return DPI_AWARENESS_UNAWARE;
    if (context == DPI_AWARENESS_CONTEXT_SYSTEM_AWARE) return DPI_AWARENESS_SYSTEM_AWARE;
    if (context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE || context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)
        return DPI_AWARENESS_PER_MONITOR_AWARE;
    return DPI_AWARENESS_INVALID;
}
BOOL WINAPI SameContext(DPI_AWARENESS_CONTEXT a, DPI_AWARENESS_CONTEXT b) { return a == b; }

const DpiCalls kFallbacks{&SessionDpiForWindow, &ScaledSystemMetric, &PerMonitorV1Context,
                          &AwarenessOfContext,  &SameContext,        &ScreenDpi};

template <class F>
F Lookup(HMODULE module, const char* name, F fallback) {
    const auto found = module ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
    return found ? found : fallback;
}

const DpiCalls& Platform() {
    static const DpiCalls calls = [] {
        const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        const DpiCalls& f = kFallbacks;
        return DpiCalls{
            Lookup(user32, "GetDpiForWindow", f.getDpiForWindow),
            Lookup(user32, "GetSystemMetricsForDpi", f.getSystemMetricsForDpi),
            Lookup(user32, "GetWindowDpiAwarenessContext", f.getWindowDpiAwarenessContext),
            Lookup(user32, "GetAwarenessFromDpiAwarenessContext", f.getAwarenessFromDpiAwarenessContext),
            Lookup(user32, "AreDpiAwarenessContextsEqual", f.areDpiAwarenessContextsEqual),
            f.getSystemDpi,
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

}  // namespace

const DpiCalls& PlatformDpiCalls() { return Platform(); }

const DpiCalls& FallbackDpiCalls() { return kFallbacks; }

void SetDpiCalls(const DpiCalls* calls) { g_calls.store(calls); }

UINT WindowDpi(HWND hWnd) {
    // 0 for a window that is gone.
    const UINT dpi = Calls().getDpiForWindow(hWnd);
    return dpi ? dpi : SystemDpi();
}

UINT SystemDpi() { return Calls().getSystemDpi(); }

int MetricForDpi(int index, UINT dpi) { return Calls().getSystemMetricsForDpi(index, dpi); }

DialogScaling DialogScalingOf(HWND hDlg) {
    const DpiCalls& calls = Calls();
    const DPI_AWARENESS_CONTEXT context = calls.getWindowDpiAwarenessContext(hDlg);
    if (calls.getAwarenessFromDpiAwarenessContext(context) != DPI_AWARENESS_PER_MONITOR_AWARE)
        return DialogScaling::None;
    return calls.areDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)
               ? DialogScaling::System
               : DialogScaling::Own;
}
