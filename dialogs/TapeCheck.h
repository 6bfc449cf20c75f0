// The tape width check (template 1001): a check dialog that also shows the
// tape width set for the job and the width of the tape in the printer, each in
// millimetres or as the name of a tape code.
#pragma once
#include <windows.h>

#include <string>

#include "dialogs/CheckDialog.h"
#include "framework/Controls.h"

class CTapeCheck : public CCheckDialog {
public:
    // The title is copied; the four values are kept in this order. `parent`
    // is the owner window, or null for none.
    CTapeCheck(LPCWSTR title, int setWidth, int loadedWidth, BOOL setWidthMM, BOOL loadedWidthMM, HWND parent);

    // Loads the name of tape code `code` into `str`; FALSE, leaving `str`
    // alone, when the code is not in the tape code table.
    BOOL GetTapeString(int code, std::wstring& str) const;
    // What a width row shows: "%2dmm" of the value when it is millimetres or
    // not a known code, else the tape code's name.
    std::wstring WidthText(int value, BOOL mm) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void ShowValues() override;

private:
    int m_nSetWidth;
    int m_nLoadedWidth;
    BOOL m_bSetWidthMM;
    BOOL m_bLoadedWidthMM;
    CStatic m_stcSetWidth;
    CStatic m_stcLoadedWidth;
};
