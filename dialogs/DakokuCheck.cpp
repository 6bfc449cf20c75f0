#include "dialogs/DakokuCheck.h"

#include "dialogs/CheckDialogSteps.h"
#include "res/resource.h"

namespace {
const MessageEntry<CDakokuCheck> kMessages[] = {
    {WM_HELP, &CDakokuCheck::OnHelpInfo},
};
}  // namespace

CDakokuCheck::CDakokuCheck(LPCWSTR title, HWND parent)
    : CDialog(IDD_DAKOKUCHECK, parent), m_hIcon(LoadCheckDialogIcon()), m_strTitle(title ? title : L"") {}

INT_PTR CDakokuCheck::DoModalEx(int* pNoDisplay) {
    const INT_PTR result = DoModal();
    if (pNoDisplay) *pNoDisplay = m_bNoDisplay;
    return result;
}

void CDakokuCheck::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_NODISPLAY, m_chkNoDisplay); }

BOOL CDakokuCheck::OnInitDialog() {
    // A control that could not be bound has ended the dialog: it is never
    // shown, so it is neither announced nor does it beep.
    if (!CDialog::OnInitDialog()) return FALSE;
    SetCheckDialogFrame(*this, m_hIcon, m_strTitle);
    AnnounceCheckDialog(*this);
    return TRUE;  // the focus goes to the first tab stop, OK
}

void CDakokuCheck::OnOK() {
    m_bNoDisplay = NoDisplayFromBox(m_chkNoDisplay);
    EndDialog(IDOK);
}

void CDakokuCheck::OnCancel() {
    m_bNoDisplay = NoDisplayFromBox(m_chkNoDisplay);
    EndDialog(IDCANCEL);
}

LRESULT CDakokuCheck::OnHelpInfo(WPARAM, LPARAM) { return TRUE; }

bool CDakokuCheck::OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return DispatchTable(this, kMessages, message, wParam, lParam, pResult) ||
           CDialog::OnDialogMsg(message, wParam, lParam, pResult);
}
