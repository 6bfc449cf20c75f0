// The reprint confirmation (template 1009): names the page printing resumes
// from and asks whether to resume (button 2014, the default) or cancel. Both
// answers end the modal run with IDCANCEL; only m_nReprintChoice tells them
// apart: 1 resume, 2 cancel.
#pragma once
#include <windows.h>

#include <string>

#include "dialogs/LMDialog.h"

class CReprintConfirm : public CLMDialog {
public:
    CReprintConfirm(const std::wstring& title, int page, HWND parent);

    // Runs the dialog, then stores the choice through pChoice (when not null),
    // also when the dialog could not be shown; returns DoModal's result.
    virtual INT_PTR DoModalEx(int* pChoice);

    // Message handlers (the dialog's thread).
    void OnResume();  // button 2014: choice 1

    int m_nReprintPage;
    // Cancel until a button says otherwise: a dialog that never appeared
    // answers "cancel", never "resume".
    int m_nReprintChoice = 2;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    bool OnDialogMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r) override;
};
