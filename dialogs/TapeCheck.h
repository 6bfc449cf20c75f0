// The tape width check (template 1001): asks whether to print, showing the
// tape width set for the job and the width of the tape in the printer, each in
// millimetres or as the name of a tape code. OK goes on, Cancel stops; box
// 2003 asks not to show the message again.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Controls.h"
#include "framework/Dialog.h"

class CTapeCheck : public CDialog {
public:
    // The title is copied; the four values are kept in this order. `parent`
    // is the owner window, or null for none.
    CTapeCheck(LPCWSTR title, int setWidth, int loadedWidth, BOOL setWidthMM, BOOL loadedWidthMM, HWND parent);

    // Runs the dialog; then stores the box's state (1 ticked, else 0) through
    // pNoDisplay when it is not null, also when the dialog could not be shown.
    // Returns IDOK, IDCANCEL or -1 as DoModal does.
    virtual INT_PTR DoModalEx(int* pNoDisplay);

    // Loads the name of tape code `code` into `str`; FALSE, leaving `str`
    // alone, when the code is not in the tape code table.
    BOOL GetTapeString(int code, std::wstring& str) const;
    // What a width row shows: "%2dmm" of the value when it is millimetres or
    // not a known code, else the tape code's name.
    std::wstring WidthText(int value, BOOL mm) const;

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
    int m_nSetWidth;
    int m_nLoadedWidth;
    int m_bNoDisplay = 0;
    BOOL m_bSetWidthMM;
    BOOL m_bLoadedWidthMM;
    CButton m_chkNoDisplay;
    CStatic m_stcSetWidth;
    CStatic m_stcLoadedWidth;
};
