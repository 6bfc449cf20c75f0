// Control objects: each wraps a control the dialog manager created from the
// template. A dialog attaches them by id (DDX_Control, framework/Dialog.h) and
// detaches them when its window is destroyed; like every window object, they
// never destroy their control.
#pragma once
#include <windows.h>

#include "framework/Wnd.h"

class CButton : public CWnd {
public:
    // BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE (BM_GETCHECK).
    int GetCheck() const noexcept { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) const noexcept { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    // Gives the button the keyboard focus; returns the window that had it.
    HWND SetFocus() const noexcept { return ::SetFocus(m_hWnd); }
};

class CStatic : public CWnd {};
