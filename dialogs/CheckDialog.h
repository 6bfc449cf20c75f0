// The check dialogs: each asks whether to go on. OK goes on, Cancel stops; box
// 2003 asks not to show the message again. CCheckDialog holds what they share;
// the embossing check (template 1005) and the ink-print check (1006) are
// nothing more, the tape width check (CTapeCheck, template 1001) adds its two
// width rows: the tape width set for the job and the width of the tape in the
// printer, each in millimetres or as the name of a tape code.
//
// Initialisation: icons and caption, then the dialog's own values
// (ShowValues), then the announce to the foreground hook and one beep. A
// control that could not be bound has ended the dialog: it is never shown, so
// it is neither announced nor does it beep. The focus goes to the first tab
// stop, OK. The warning sign of the templates is the system's, shown at the
// icon size of the dialog's DPI like the dialog's own icons.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "dialogs/LMDialog.h"
#include "framework/Controls.h"
#include "res/resource.h"

class CCheckDialog : public CLMDialog {
public:
    // Runs the dialog; then stores the box's state (1 ticked, else 0) through
    // pNoDisplay when it is not null, also when the dialog could not be shown.
    // Returns IDOK, IDCANCEL or -1 as DoModal does.
    // Virtual although nothing overrides it: the check dialogs and the reprint
    // confirmation add it in the same slot behind CDialog's own virtuals.
    virtual INT_PTR DoModalEx(int* pNoDisplay);

protected:
    // The title is copied. `parent` is the owner window, or null for none.
    CCheckDialog(UINT templateId, LPCWSTR title, HWND parent);

    // Fills what a dialog shows beyond its caption; the base shows nothing.
    virtual void ShowValues() {}

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void ShowIcons(UINT dpi) override;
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

// The tape code table: the codes the printer side sends in place of a width in
// millimetres, each with the string-table entry that names the tape.
struct TAPECODEENTRY {
    int32_t nCode;
    uint32_t nStringID;
};

// Ended by the record whose nCode is 0; nothing modifies it.
extern const TAPECODEENTRY g_TapeCodeTable[12];

// The string id of `code`, or 0 when the code is not in the table.
UINT GetTapeStringId(int code);
