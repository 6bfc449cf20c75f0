#include "dialogs/ProgressNotice.h"

#include "framework/ResourceModule.h"
#include "link/RequestCodes.h"
#include "res/resource.h"

namespace {
const MessageEntry<CProgressNotice> kMessages[] = {
    {WM_LM_ENDDIALOG, &CProgressNotice::OnLMEndDialog},
    {WM_HELP, &CProgressNotice::OnHelpInfo},
};
}  // namespace

CProgressNotice::CProgressNotice(const std::wstring& title, UINT templateId, CWnd* parent)
    : CDialog(templateId, parent ? parent->GetSafeHwnd() : nullptr),
      m_strTitle(title),
      m_hIcon(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

BOOL CProgressNotice::OnInitDialog() {
    if (!CDialog::OnInitDialog()) return FALSE;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(m_strTitle.c_str());
    // The window now exists for the main thread. An end it asked for earlier
    // is carried out here; such a dialog is never shown.
    const bool endAsked = m_slotLink.WindowUp(this, m_hWnd);
    // The main thread goes on before the dialog is brought forward, which may
    // have to wait on another program.
    m_slotLink.Ready();
    if (endAsked) {
        EndDialog(IDOK);
        return TRUE;
    }
    // For the foreground hook, which recognises the dialog by its caption.
    SendMessage(WM_LM_DIALOGSHOWN);
    return TRUE;
}

void CProgressNotice::OnOK() {}      // Enter leaves the dialog open
void CProgressNotice::OnCancel() {}  // so do Esc and a close request

LRESULT CProgressNotice::OnLMEndDialog(WPARAM, LPARAM) {
    EndDialog(IDOK);
    return 0;
}

LRESULT CProgressNotice::OnHelpInfo(WPARAM, LPARAM) { return TRUE; }

bool CProgressNotice::OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return DispatchTable(this, kMessages, message, wParam, lParam, pResult) ||
           CDialog::OnDialogMsg(message, wParam, lParam, pResult);
}
