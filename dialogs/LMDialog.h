// The conventions every dialog of the monitor shares, written once.
//
// Each dialog takes its caption from the request (m_strTitle), shows the
// application icon 101 as its big and its small icon, each at the size its DPI
// calls for (made from the nearest image of the group), and, once the caption
// is in place, sends itself WM_LM_DIALOGSHOWN so that the foreground hook, which
// recognises a dialog by its caption, sees the right caption and brings the
// dialog forward (the hook sees WM_INITDIALOG while the window still has the
// template's empty caption). WM_HELP is answered TRUE and nothing else, so F1
// shows no help.
//
// DPI (framework/Dpi.h): the template's layout in dialog units is made for the
// DPI of the dialog's monitor, as it comes up and again when that changes
// (WM_DPICHANGED): by the dialog manager of per-monitor v2, elsewhere by the
// dialog itself from the layout it recorded. Either way the dialog is given
// the icons of the new sizes (ShowIcons).
//
// A derived class calls CLMDialog::OnInitDialog first (icons and caption),
// does its own setting up, and calls AnnounceShown() when the dialog is about
// to appear. Its message handler dispatches its own table and then calls
// CLMDialog::OnDialogMsg.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Dialog.h"
#include "framework/DialogLayout.h"
#include "framework/Icons.h"

// The beep's platform call. Tests replace it to count the beeps, as the
// foreground's calls are replaced (dialogs/Foreground.h); null restores
// MessageBeep.
using BeepCall = BOOL (*)(UINT type);
void SetBeepCall(BeepCall call);

class CLMDialog : public CDialog {
public:
    // WM_HELP: answered TRUE, nothing else.
    LRESULT OnHelpInfo(WPARAM wParam, LPARAM lParam);

    CWindowIcons m_icons;  // the application icon at the dialog's DPI
    std::wstring m_strTitle;

protected:
    // The title is copied. `parent` is the owner window (of any thread or
    // process), or null for none.
    CLMDialog(UINT templateId, std::wstring title, HWND parent);

    // Binds the controls; then scales the layout where the dialog does so
    // itself, sets the icons and the caption. FALSE when a control could not
    // be bound: the dialog has ended and is never shown.
    BOOL OnInitDialog() override;
    // Sets the big and the small icon for `dpi`; a derived class with icons of
    // its own calls this first.
    virtual void ShowIcons(UINT dpi);
    // Tells the foreground hook that the dialog now carries its caption. Sent,
    // not posted: the hook must act before the dialog appears.
    void AnnounceShown();
    // The simple beep (MessageBeep(0xFFFFFFFF)), through the seam below.
    static void Beep();
    bool OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // WM_DPICHANGED: handled (true) only where the dialog scales itself.
    bool OnDpiChanged(UINT dpi, const RECT* suggested);

    CDialogLayout m_layout;  // recorded only where the dialog scales itself
};
