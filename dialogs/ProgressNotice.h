// A progress notice: a dialog that says the printer is busy (tape feed,
// embossing) and stays up until the printer side ends it with
// WM_LM_ENDDIALOG. The user cannot close it: Enter, Esc and a close request
// leave it open.
#pragma once
#include <windows.h>

#include <string>

#include "dialogs/AsyncDialog.h"
#include "dialogs/LMDialog.h"

class CProgressNotice : public CLMDialog {
public:
    // Message handlers (the dialog's thread).
    LRESULT OnLMEndDialog(WPARAM wParam, LPARAM lParam);  // ends the dialog with IDOK

    CSlotLink m_slotLink;  // where the dialog is published, and its end request

protected:
    CProgressNotice(const std::wstring& title, UINT templateId, HWND parent);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
