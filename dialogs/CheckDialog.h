// The check dialogs: each asks whether to go on. OK goes on, Cancel stops; box
// 2003 asks not to show the message again. CCheckDialog holds what they share;
// the embossing check (template 1005) and the ink-print check (1006) are
// nothing more, the tape width check (CTapeCheck) adds its two width rows.
//
// Initialisation: icons and caption, then the dialog's own values
// (ShowValues), then the announce to the foreground hook and one beep. A
// control that could not be bound has ended the dialog: it is never shown, so
// it is neither announced nor does it beep. The focus goes to the first tab
// stop, OK.
#pragma once
#include <windows.h>

#include "dialogs/LMDialog.h"
#include "framework/Controls.h"
#include "res/resource.h"

class CCheckDialog : public CLMDialog {
public:
    // Runs the dialog; then stores the box's state (1 ticked, else 0) through
    // pNoDisplay when it is not null, also when the dialog could not be shown.
    // Returns IDOK, IDCANCEL or -1 as DoModal does.
    virtual INT_PTR DoModalEx(int* pNoDisplay);

protected:
    // The title is copied. `parent` is the owner window, or null for none.
    CCheckDialog(UINT templateId, LPCWSTR title, HWND parent);

    // Fills what a dialog shows beyond its caption; the base shows nothing.
    virtual void ShowValues() {}

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Both buttons keep the box's state before the dialog ends.
    void EndWith(int result);

    int m_bNoDisplay = 0;
    CButton m_chkNoDisplay;
};

class CDakokuCheck : public CCheckDialog {
public:
    CDakokuCheck(LPCWSTR title, HWND parent) : CCheckDialog(IDD_DAKOKUCHECK, title, parent) {}
};

class CSumijiCheck : public CCheckDialog {
public:
    CSumijiCheck(LPCWSTR title, HWND parent) : CCheckDialog(IDD_SUMIJICHECK, title, parent) {}
};
