#include "dialogs/LMDialog.h"

#include <utility>

#include "framework/ResourceModule.h"
#include "mainwnd/WindowMessages.h"
#include "res/resource.h"

namespace {
const MessageEntry<CLMDialog> kMessages[] = {
    {WM_HELP, &CLMDialog::OnHelpInfo},
};
}  // namespace

CLMDialog::CLMDialog(UINT templateId, std::wstring title, HWND parent)
    : CDialog(templateId, parent),
      m_hIcon(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_strTitle(std::move(title)) {}

BOOL CLMDialog::OnInitDialog() {
    if (!CDialog::OnInitDialog()) return FALSE;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(m_strTitle.c_str());
    return TRUE;
}

void CLMDialog::AnnounceShown() { SendMessage(WM_LM_DIALOGSHOWN, 0, 0); }

LRESULT CLMDialog::OnHelpInfo(WPARAM, LPARAM) { return TRUE; }

bool CLMDialog::OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return DispatchTable(this, kMessages, message, wParam, lParam, pResult) ||
           CDialog::OnDialogMsg(message, wParam, lParam, pResult);
}
