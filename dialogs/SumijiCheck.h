// The ink-print check (template 1006): asks whether to go on. OK goes on,
// Cancel stops; box 2003 asks not to show the message again.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Controls.h"
#include "framework/Dialog.h"

class CSumijiCheck : public CDialog {
public:
    // The title is copied. `parent` is the owner window, or null for none.
    CSumijiCheck(LPCWSTR title, HWND parent);

    // Runs the dialog; then stores the box's state (1 ticked, else 0) through
    // pNoDisplay when it is not null, also when the dialog could not be shown.
    // Returns IDOK, IDCANCEL or -1 as DoModal does.
    virtual INT_PTR DoModalEx(int* pNoDisplay);

    // WM_HELP: answered TRUE, nothing else, so F1 shows no help.
    LRESULT OnHelpInfo(WPARAM wParam, LPARAM lParam);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    HICON m_hIcon;
    std::wstring m_strTitle;
    int m_bNoDisplay = 0;
    CButton m_chkNoDisplay;
};
