// A window object: wraps one window handle and dispatches its messages through
// the class's message table. It does not own the window: an object that goes
// leaves its window as it is. A class whose objects own their window destroys
// it itself; a dialog's window ends with its modal run (framework/Dialog.h).
//
// How it works: Create passes `this` in the creation parameters; the window
// procedure keeps it in the window (GWLP_USERDATA) from WM_NCCREATE on and calls
// the virtual OnWndMsg, which each class overrides with its own table. Messages
// no table takes go to DefWindowProcW. When the window is destroyed the object
// forgets its handle; if it was the application's main window, the application's
// reference is cleared and the quit message posted. An object that goes first
// takes itself out of its window (whose later messages go to DefWindowProcW)
// and out of the application's reference.
#pragma once
#include <windows.h>

#include "framework/MessageTable.h"

class CWnd {
public:
    CWnd() noexcept = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Creates a plain window of the layer's default class; the child style is
    // always added. TRUE when the window exists.
    BOOL Create(LPCWSTR windowName, DWORD style, const RECT& rect, HWND parent, UINT id);
    BOOL DestroyWindow();

    HWND GetSafeHwnd() const noexcept { return m_hWnd; }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    void SetWindowText(LPCWSTR text) const { ::SetWindowTextW(m_hWnd, text); }
    void SetIcon(HICON icon, BOOL big) const {
        ::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    BOOL EnableWindow(BOOL enable = TRUE) const { return ::EnableWindow(m_hWnd, enable); }

    // The window handle; written only by the window's own thread.
    HWND m_hWnd = nullptr;

protected:
    // Handles one message; true when handled, with the result in *pResult.
    virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Called after WM_NCDESTROY, when the handle has been forgotten.
    virtual void PostNcDestroy() {}

private:
    // The layer's default class for plain windows, registered on first use.
    static LPCWSTR PlainWindowClass();
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};
