#include "dialogs/ProgressNotice.h"
#include "mainwnd/WindowMessages.h"

namespace {
const MessageEntry<CProgressNotice> kMessages[] = {
    {WM_LM_ENDDIALOG, &CProgressNotice::OnLMEndDialog},
};
}  // namespace

CProgressNotice::CProgressNotice(const std::wstring& title, UINT templateId, HWND parent)
    : CLMDialog(templateId, title, parent) {}

BOOL CProgressNotice::OnInitDialog() {
    if (!CLMDialog::OnInitDialog()) return FALSE;
    // The window now exists for the main thread, which goes on. An end it
    // asked for earlier is carried out here; such a dialog is never shown.
    const bool endAsked = m_slotLink.WindowReady(this, m_hWnd);
    if (endAsked) {
        EndDialog(IDOK);
        return TRUE;
    }
    AnnounceShown();
    return TRUE;
}

void CProgressNotice::OnOK() {}      // Enter leaves the dialog open
void CProgressNotice::OnCancel() {}  // so do Esc and a close request

LRESULT CProgressNotice::OnLMEndDialog(WPARAM, LPARAM) {
    EndDialog(IDOK);
    return 0;
}

bool CProgressNotice::OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return DispatchTable(this, kMessages, message, wParam, lParam, pResult) ||
           CLMDialog::OnDialogMsg(message, wParam, lParam, pResult);
}
