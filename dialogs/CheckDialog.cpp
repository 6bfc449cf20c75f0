#include "dialogs/CheckDialog.h"

CCheckDialog::CCheckDialog(UINT templateId, LPCWSTR title, HWND parent)
    : CLMDialog(templateId, title ? title : L"", parent) {}

INT_PTR CCheckDialog::DoModalEx(int* pNoDisplay) {
    const INT_PTR result = DoModal();
    if (pNoDisplay) *pNoDisplay = m_bNoDisplay;
    return result;
}

void CCheckDialog::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_NODISPLAY, m_chkNoDisplay); }

BOOL CCheckDialog::OnInitDialog() {
    if (!CLMDialog::OnInitDialog()) return FALSE;
    ShowValues();
    AnnounceShown();
    ::MessageBeep(0xFFFFFFFF);
    return TRUE;
}

void CCheckDialog::OnOK() { EndWith(IDOK); }
void CCheckDialog::OnCancel() { EndWith(IDCANCEL); }

void CCheckDialog::EndWith(int result) {
    m_bNoDisplay = m_chkNoDisplay.GetCheck() == BST_CHECKED ? 1 : 0;
    EndDialog(result);
}
