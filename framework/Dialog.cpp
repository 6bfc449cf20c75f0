#include "framework/Dialog.h"

#include "framework/ResourceModule.h"

#include <algorithm>

namespace {

// Messages whose dialog-procedure result is the message's result itself
// rather than a handled flag (DWLP_MSGRESULT is not read for them).
bool ReturnsResultDirectly(UINT message) noexcept {
    switch (message) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM: return true;
    default: return false;
    }
}

}  // namespace

CDialog::CDialog(UINT templateId, HWND owner) noexcept : m_nIDTemplate(templateId), m_hWndOwner(owner) {}

INT_PTR CDialog::DoModal() {
    m_bInitialized = false;
    m_bEnded = false;
    const LPCWSTR name = MAKEINTRESOURCEW(m_nIDTemplate);
    const INT_PTR result = ::DialogBoxParamW(AfxFindResourceHandle(name, RT_DIALOG), name, m_hWndOwner,
                                             &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    const bool created = m_bInitialized;
    ForgetWindow();  // the window is gone, whichever way the run ended
    // DialogBoxParamW gives 0, not -1, for an owner that is not a window.
    return created ? result : -1;
}

void CDialog::EndDialog(int result) {
    if (!m_hWnd) return;
    m_bEnded = true;
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

bool CDialog::BindControl(int id, CWnd& control) {
    HWND item = GetDlgItem(id);
    if (!item) return false;
    if (std::find(m_boundControls.begin(), m_boundControls.end(), &control) == m_boundControls.end())
        m_boundControls.push_back(&control);
    control.m_hWnd = item;
    return true;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (!pDX) return;
    if (!pDX->m_pDlgWnd || !pDX->m_pDlgWnd->BindControl(id, control)) pDX->Fail();
}

BOOL CDialog::OnInitDialog() {
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnDialogMsg(UINT message, WPARAM wParam, LPARAM, LRESULT* pResult) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            *pResult = 0;
            return true;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            *pResult = 0;
            return true;
        }
    }
    return false;
}

void CDialog::ForgetWindow() noexcept {
    m_hWnd = nullptr;
    for (CWnd* control : m_boundControls) control->m_hWnd = nullptr;
    m_boundControls.clear();
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        CDialog* self = reinterpret_cast<CDialog*>(lParam);
        if (!self) return FALSE;
        ::SetWindowLongPtrW(hWnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->m_hWnd = hWnd;
        self->m_bInitialized = true;
        try {
            return self->OnInitDialog();
        } catch (...) {
            // Nothing escapes into the dialog manager; a dialog that could not
            // initialise is not shown.
            self->EndDialog(-1);
            return FALSE;
        }
    }

    CDialog* self = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hWnd, DWLP_USER));
    if (!self) return FALSE;  // before WM_INITDIALOG: the dialog manager's defaults

    if (message == WM_WINDOWPOSCHANGING && self->m_bEnded) {
        // An ended dialog stays hidden, whoever tries to show it.
        reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
    }

    LRESULT result = 0;
    bool handled = false;
    try {
        handled = self->OnDialogMsg(message, wParam, lParam, &result);
    } catch (...) {
        // Nothing escapes into the dialog manager; the message counts as handled.
        handled = true;
        result = 0;
    }

    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hWnd, DWLP_USER, 0);
        self->ForgetWindow();
    }
    if (!handled) return FALSE;
    if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}
