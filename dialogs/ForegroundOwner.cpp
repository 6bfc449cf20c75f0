#include "dialogs/ForegroundOwner.h"

#include "mainwnd/MainWnd.h"

bool IsMainThreadWindow(const CMainWnd& wnd, HWND hWnd) {
    // The main window's handle does not change while dialog threads run.
    const DWORD mainThread = ::GetWindowThreadProcessId(wnd.m_hWnd, nullptr);
    return hWnd && mainThread != 0 && ::GetWindowThreadProcessId(hWnd, nullptr) == mainThread;
}

HWND ForegroundOwner(const CMainWnd& wnd) {
    const HWND foreground = ::GetForegroundWindow();
    return IsMainThreadWindow(wnd, foreground) ? nullptr : foreground;
}
