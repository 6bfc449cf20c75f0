// Control objects attached to a dialog's controls, and the data exchange that
// attaches them.
//
// A control object wraps a control the dialog manager created from the
// template; it never destroys it. DDX_Control, called from a dialog's
// DoDataExchange, attaches a control by id; when the dialog has no such
// control the exchange fails and UpdateData returns FALSE. The dialog detaches
// its bound objects when its window is destroyed.
#pragma once
#include <windows.h>

#include "framework/Wnd.h"

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* pDlgWnd, BOOL saveAndValidate) noexcept
        : m_pDlgWnd(pDlgWnd), m_bSaveAndValidate(saveAndValidate) {}
    CDataExchange(const CDataExchange&) = delete;
    CDataExchange& operator=(const CDataExchange&) = delete;

    // Marks the exchange as failed; it carries on, UpdateData reports it.
    void Fail() noexcept { m_bFailed = true; }
    bool Failed() const noexcept { return m_bFailed; }

    CDialog* const m_pDlgWnd;
    const BOOL m_bSaveAndValidate;  // TRUE: controls to fields; FALSE: initialisation

private:
    bool m_bFailed = false;
};

// Attaches control `id` of the exchanging dialog to `control`; fails the
// exchange when there is no such control.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CButton : public CWnd {
public:
    CButton() noexcept = default;
    ~CButton() override { m_hWnd = nullptr; }  // the dialog owns the control

    // BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE (BM_GETCHECK).
    int GetCheck() const noexcept { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) const noexcept { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    // Gives the button the keyboard focus; returns the window that had it.
    HWND SetFocus() const noexcept { return ::SetFocus(m_hWnd); }
};

class CStatic : public CWnd {
public:
    CStatic() noexcept = default;
    ~CStatic() override { m_hWnd = nullptr; }  // the dialog owns the control
};
