// A progress notice: a dialog that says the printer is busy (tape feed,
// embossing) and stays up until the printer side ends it with
// WM_LM_ENDDIALOG. The user cannot close it: Enter, Esc and a close request
// leave it open.
#pragma once
#include <windows.h>

#include <string>

#include "dialogs/SlotLink.h"
#include "framework/Dialog.h"

class CProgressNotice : public CDialog {
public:
    // Message handlers (the dialog's thread).
    LRESULT OnLMEndDialog(WPARAM wParam, LPARAM lParam);  // ends the dialog with IDOK
    LRESULT OnHelpInfo(WPARAM wParam, LPARAM lParam);     // no help: TRUE

    std::wstring m_strTitle;
    HICON m_hIcon;          // the application icon; shared, never destroyed here
    CSlotLink m_slotLink;   // where the dialog is published, and its end request

protected:
    CProgressNotice(const std::wstring& title, UINT templateId, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
