/*
 * Turns each width, a number with a flag for its unit, into the text of its row. ShowValues asks
 * WidthText for both rows and writes to the controls that DoDataExchange has bound, so the binding
 * must come first.
 */
#include "dialogs/TapeCheck.h"

#include "dialogs/TapeCodes.h"
#include "framework/Strings.h"
#include "res/resource.h"

CTapeCheck::CTapeCheck(LPCWSTR title, int setWidth, int loadedWidth, BOOL setWidthMM, BOOL loadedWidthMM,
                       HWND parent)
    : CCheckDialog(IDD_TAPECHECK, title, parent),
      m_nSetWidth(setWidth),
      m_nLoadedWidth(loadedWidth),
      m_bSetWidthMM(setWidthMM),
      m_bLoadedWidthMM(loadedWidthMM) {}

BOOL CTapeCheck::GetTapeString(int code, std::wstring& str) const {
    const UINT id = GetTapeStringId(code);
    if (id == 0) return FALSE;
    str = LoadResString(id);
    return TRUE;
}

// The flag decides before the table is asked. With mm FALSE, 261 gives the name IDS_TAPE_12MM,
// while 12 matches no code and is formatted with IDS_WIDTH_CODE.
std::wstring CTapeCheck::WidthText(int value, BOOL mm) const {
    if (mm) return FormatResString(IDS_WIDTH_MM, value);
    std::wstring text;
    if (GetTapeString(value, text)) return text;
    // Not a known code: shown as if it were millimetres.
    return FormatResString(IDS_WIDTH_CODE, value);
}

void CTapeCheck::DoDataExchange(CDataExchange* pDX) {
    CCheckDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SETWIDTH, m_stcSetWidth);
    DDX_Control(pDX, IDC_LOADEDWIDTH, m_stcLoadedWidth);
}

void CTapeCheck::ShowValues() {
    m_stcSetWidth.SetWindowText(WidthText(m_nSetWidth, m_bSetWidthMM).c_str());
    m_stcLoadedWidth.SetWindowText(WidthText(m_nLoadedWidth, m_bLoadedWidthMM).c_str());
}
