// A progress notice: a dialog that says the printer is busy and stays up
// until the printer side ends it with WM_LM_ENDDIALOG. The user cannot close
// it: Enter, Esc and a close request leave it open. Two dialogs are nothing
// more: the tape feed dialog (template 1002, or 1003 for feed and cut) and the
// embossing-in-progress dialog (1007).
#pragma once
#include <windows.h>

#include <string>

#include "dialogs/AsyncDialog.h"
#include "res/resource.h"

class CProgressNotice : public CAsyncDialog {
protected:
    CProgressNotice(const std::wstring& title, UINT templateId, HWND parent)
        : CAsyncDialog(templateId, title, parent) {}

    void OnOK() override {}      // Enter leaves the dialog open
    void OnCancel() override {}  // so do Esc and a close request
};

class CTapeFeed : public CProgressNotice {
public:
    CTapeFeed(const std::wstring& title, UINT templateId, HWND parent) : CProgressNotice(title, templateId, parent) {}
};

class CDakokuPrint : public CProgressNotice {
public:
    CDakokuPrint(const std::wstring& title, HWND parent) : CProgressNotice(title, IDD_DAKOKUPRINT, parent) {}
};
