#include "dialogs/ForegroundOwner.h"

#include "mainwnd/MainWnd.h"

bool IsMainThreadWindow(const CMainWnd& wnd, HWND hWnd) {
    // Not the window's handle: the main thread empties that when the window
    // is destroyed, while dialog threads may be asking.
    const DWORD mainThread = wnd.m_nMainThreadId.load();
    return hWnd && mainThread != 0 && ::GetWindowThreadProcessId(hWnd, nullptr) == mainThread;
}

HWND ForegroundOwner(const CMainWnd& wnd) {
    const HWND foreground = ::GetForegroundWindow();
    return IsMainThreadWindow(wnd, foreground) ? nullptr : foreground;
}
