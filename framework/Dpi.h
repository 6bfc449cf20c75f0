// The scale a window is drawn at, and the metrics that follow from it.
//
// The programs declare per-monitor DPI awareness (v2, with the older forms as
// fall-backs) in their manifests, so each window is drawn for the DPI of the
// monitor it is on instead of being stretched by the system. The per-monitor
// functions of user32 (Windows 10 1607 and later) are looked up at run time;
// each one missing is replaced by a fall-back that answers as older Windows
// does: one DPI for the whole session (the screen's LOGPIXELSX), system
// metrics scaled from it, every window laid out by itself on a DPI change.
//
// Who lays a dialog out again when its DPI changes (DialogScalingOf):
//   per-monitor v2 (Windows 10 1703 and later): the dialog manager, for
//     dialogs built from templates: size, control positions and fonts;
//   per-monitor v1 (Windows 8.1, Windows 10 before 1703): nobody but the
//     dialog, which keeps its layout as created (CDialogLayout,
//     framework/DialogLayout.h) and applies it again at the new DPI;
//   unaware or system aware: nothing changes; the system stretches the window.
#pragma once
#include <windows.h>

// The user32 functions behind this unit, never null: where the system lacks
// one, its fall-back (FallbackDpiCalls) stands in. Tests replace them to put a
// window at another DPI or on a system without them: under Wine one prefix
// has one DPI.
struct DpiCalls {
    UINT(WINAPI* getDpiForWindow)(HWND);
    int(WINAPI* getSystemMetricsForDpi)(int, UINT);
    DPI_AWARENESS_CONTEXT(WINAPI* getWindowDpiAwarenessContext)(HWND);
    DPI_AWARENESS(WINAPI* getAwarenessFromDpiAwarenessContext)(DPI_AWARENESS_CONTEXT);
    BOOL(WINAPI* areDpiAwarenessContextsEqual)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
    // The DPI the system lays out windows at that do not scale per monitor;
    // the screen's LOGPIXELSX on every system.
    UINT (*getSystemDpi)();
};
// The system's functions, each looked up once, with the fall-backs where missing.
const DpiCalls& PlatformDpiCalls();
// The calls of a system that has none of the per-monitor functions: every
// window at SystemDpi(), metrics scaled from the system's, every window
// per-monitor v1 (it scales itself).
const DpiCalls& FallbackDpiCalls();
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
