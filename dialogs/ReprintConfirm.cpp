#include "dialogs/ReprintConfirm.h"

#include "framework/ResourceModule.h"
#include "framework/Strings.h"
#include "link/RequestCodes.h"
#include "res/resource.h"

namespace {
const MessageEntry<CReprintConfirm> kMessages[] = {
    {WM_HELP, &CReprintConfirm::OnHelpInfo},
};
const CommandEntry<CReprintConfirm> kCommands[] = {
    {IDC_RESUME, &CReprintConfirm::OnResume},
};
}  // namespace

CReprintConfirm::CReprintConfirm(const std::wstring& title, int page, CWnd* parent)
    : CDialog(IDD_REPRINT, parent ? parent->GetSafeHwnd() : nullptr),
      m_hIcon(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_strTitle(title),
      m_nReprintPage(page) {}

INT_PTR CReprintConfirm::DoModalEx(int* pChoice) {
    const INT_PTR result = DoModal();
    if (pChoice) *pChoice = m_nReprintChoice;
    return result;
}

BOOL CReprintConfirm::OnInitDialog() {
    if (!CDialog::OnInitDialog()) return FALSE;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(m_strTitle.c_str());
    SetDlgItemText(IDC_REPRINTPAGE, FormatResString(IDS_REPRINTPAGE, m_nReprintPage).c_str());
    // For the foreground hook, which recognises the dialog by its caption.
    SendMessage(WM_LM_DIALOGSHOWN);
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

LRESULT CReprintConfirm::OnHelpInfo(WPARAM, LPARAM) { return TRUE; }

bool CReprintConfirm::OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return DispatchTable(this, kMessages, message, wParam, lParam, pResult) ||
           DispatchCommands(this, kCommands, message, wParam, lParam, pResult) ||
           CDialog::OnDialogMsg(message, wParam, lParam, pResult);
}
