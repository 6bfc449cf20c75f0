#include "dialogs/CheckDialogSteps.h"

#include "framework/ResourceModule.h"
#include "link/RequestCodes.h"
#include "res/resource.h"

HICON LoadCheckDialogIcon() { return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME)); }

void SetCheckDialogFrame(CDialog& dialog, HICON icon, const std::wstring& title) {
    dialog.SetIcon(icon, TRUE);
    dialog.SetIcon(icon, FALSE);
    dialog.SetWindowText(title.c_str());
}

void AnnounceCheckDialog(CDialog& dialog) {
    // Sent, not posted: the hook must act before the dialog appears.
    dialog.SendMessage(WM_LM_DIALOGSHOWN, 0, 0);
    ::MessageBeep(0xFFFFFFFF);
}

int NoDisplayFromBox(const CButton& box) { return box.GetCheck() == BST_CHECKED ? 1 : 0; }
