/*
 * A button handler stores the choice in m_nReprintChoice and ends the modal loop; DoModalEx copies
 * the choice out once the loop has returned. Resume arrives through the command table, Cancel
 * through the OnCancel override.
 */
#include "dialogs/ReprintConfirm.h"

#include "framework/Strings.h"
#include "res/resource.h"

namespace {
const CommandEntry<CReprintConfirm> kCommands[] = {
    {IDC_RESUME, &CReprintConfirm::OnResume},
};
}  // namespace

CReprintConfirm::CReprintConfirm(const std::wstring& title, int page, HWND parent)
    : CLMDialog(IDD_REPRINT, title, parent), m_nReprintPage(page) {}

INT_PTR CReprintConfirm::DoModalEx(int* pChoice) {
    const INT_PTR result = DoModal();
    if (pChoice) *pChoice = m_nReprintChoice;
    return result;
}

BOOL CReprintConfirm::OnInitDialog() {
    if (!CLMDialog::OnInitDialog()) return FALSE;
    SetDlgItemText(IDC_REPRINTPAGE, FormatResString(IDS_REPRINTPAGE, m_nReprintPage).c_str());
    // Comes after the page text is set, since this brings the dialog forward.
    AnnounceShown();
    return TRUE;  // the focus goes to the first tab stop, the resume button
}

void CReprintConfirm::OnResume() {
    m_nReprintChoice = 1;
    EndDialog(IDCANCEL);
}

void CReprintConfirm::OnCancel() {
    m_nReprintChoice = 2;
    EndDialog(IDCANCEL);
}

// The dialog's own commands are tried first; whatever they leave goes to the base.
bool CReprintConfirm::OnDialogMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    return DispatchCommands(this, kCommands, m, w, l, r) || CLMDialog::OnDialogMsg(m, w, l, r);
}
