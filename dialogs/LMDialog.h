// The conventions every dialog of the monitor shares, written once.
//
// Each dialog takes its caption from the request (m_strTitle), shows the
// application icon 101 as its big and its small icon, and, once the caption is
// in place, sends itself WM_LM_DIALOGSHOWN so that the foreground hook, which
// recognises a dialog by its caption, sees the right caption and brings the
// dialog forward (the hook sees WM_INITDIALOG while the window still has the
// template's empty caption). WM_HELP is answered TRUE and nothing else, so F1
// shows no help.
//
// A derived class calls CLMDialog::OnInitDialog first (icons and caption),
// does its own setting up, and calls AnnounceShown() when the dialog is about
// to appear. Its message handler dispatches its own table and then calls
// CLMDialog::OnDialogMsg.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Dialog.h"

class CLMDialog : public CDialog {
public:
    // WM_HELP: answered TRUE, nothing else.
    LRESULT OnHelpInfo(WPARAM wParam, LPARAM lParam);

    HICON m_hIcon;  // the application icon; shared, never destroyed here
    std::wstring m_strTitle;

protected:
    // The title is copied. `parent` is the owner window (of any thread or
    // process), or null for none.
    CLMDialog(UINT templateId, std::wstring title, HWND parent);

    // Binds the controls; then sets the big icon, the small icon and the
    // caption. FALSE when a control could not be bound: the dialog has ended
    // and is never shown.
    BOOL OnInitDialog() override;
    // Tells the foreground hook that the dialog now carries its caption. Sent,
    // not posted: the hook must act before the dialog appears.
    void AnnounceShown();
    bool OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
