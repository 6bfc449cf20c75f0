// A modal dialog built from a resource template and run on the calling thread.
//
// How it works: DoModal runs DialogBoxParamW with the template from the
// module AfxFindResourceHandle names and passes `this`. The dialog
// procedure keeps the object in the window (DWLP_USER) from WM_INITDIALOG on,
// calls OnInitDialog there and the virtual OnDialogMsg for every later message.
// A handled message's result goes back through DWLP_MSGRESULT (or as the
// procedure's own result for the few messages that return it directly), so a
// sender on another thread receives it. WM_COMMAND with IDOK or IDCANCEL (the
// buttons, Enter, Esc, the close box) reaches OnOK or OnCancel.
//
// Once EndDialog has been called the window is never shown again: a dialog
// that ends while it initialises (a control that cannot be bound) does not
// flash up, even when its initialisation or a hook asks to show it. The dialog
// manager destroys the window before DoModal returns, however the run ends
// (EndDialog, WM_QUIT, the window destroyed by its thread). At WM_NCDESTROY
// the object forgets its window and detaches the controls bound by
// DDX_Control, called from DoDataExchange.
//
// Rules: the object outlives DoModal and is used only on the thread that runs
// it; other threads talk to the dialog by messages only. Bound control objects
// live at least as long as the window (normally they are members).
#pragma once
#include <windows.h>

#include <vector>

#include "framework/CommandTable.h"
#include "framework/MessageTable.h"
#include "framework/Wnd.h"

class CDialog;

// One run of a dialog's DoDataExchange.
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

class CDialog : public CWnd {
public:
    // templateId: the dialog template in the resource module. owner: the window
    // disabled while the dialog is up, of any thread or process; null for none.
    explicit CDialog(UINT templateId, HWND owner = nullptr) noexcept;

    // Runs the dialog to its end and returns the code given to EndDialog; -1
    // when the template is missing, the window cannot be created (an owner
    // that is no longer a window included) or a control cannot be bound.
    virtual INT_PTR DoModal();
    // Ends the modal run with `result`; call it on the dialog's own thread.
    void EndDialog(int result);

    // Runs DoDataExchange; FALSE when a control could not be bound.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // Attaches control `id` to `control` until the window is destroyed; false
    // when the dialog has no such control. Used by DDX_Control.
    bool BindControl(int id, CWnd& control);

    HWND GetDlgItem(int id) const noexcept { return ::GetDlgItem(m_hWnd, id); }
    BOOL SetDlgItemText(int id, LPCWSTR text) const noexcept { return ::SetDlgItemTextW(m_hWnd, id, text); }
    UINT GetTemplateId() const noexcept { return m_nIDTemplate; }
    HWND GetOwner() const noexcept { return m_hWndOwner; }

protected:
    // Base: binds the controls (UpdateData(FALSE)) and returns TRUE so the
    // dialog manager sets the focus; when binding fails it ends the dialog
    // with -1 and returns FALSE.
    virtual BOOL OnInitDialog();
    // Base: binds nothing.
    virtual void DoDataExchange(CDataExchange* pDX);
    // Base: EndDialog(IDOK) / EndDialog(IDCANCEL).
    virtual void OnOK();
    virtual void OnCancel();
    // Handles one message after WM_INITDIALOG; true when handled, with the
    // result in *pResult. Derived classes dispatch their MessageEntry and
    // CommandEntry tables and then call the base, which routes IDOK/IDCANCEL.
    virtual bool OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void ForgetWindow() noexcept;

    UINT m_nIDTemplate;
    HWND m_hWndOwner;
    bool m_bInitialized = false;  // WM_INITDIALOG reached this object in the current run
    bool m_bEnded = false;        // EndDialog was called in the current run
    std::vector<CWnd*> m_boundControls;
};

// Attaches control `id` of the exchanging dialog to `control`; fails the
// exchange when there is no such control.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
