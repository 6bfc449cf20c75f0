#include "dialogs/CheckDialog.h"

#include <utility>

#include "framework/Dpi.h"
#include "framework/Icons.h"
#include "framework/Strings.h"

CCheckDialog::CCheckDialog(UINT templateId, LPCWSTR title, HWND parent)
    : CLMDialog(templateId, title ? title : L"", parent) {}

INT_PTR CCheckDialog::DoModalEx(int* pNoDisplay) {
    const INT_PTR result = DoModal();
    if (pNoDisplay) *pNoDisplay = m_bNoDisplay;
    return result;
}

void CCheckDialog::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_NODISPLAY, m_chkNoDisplay); }

BOOL CCheckDialog::OnInitDialog() {
    if (!CLMDialog::OnInitDialog()) return FALSE;
    ShowValues();
    AnnounceShown();
    Beep();
    return TRUE;
}

void CCheckDialog::ShowIcons(UINT dpi) {
    CLMDialog::ShowIcons(dpi);
    // The first control of each check template, the system's warning sign.
    HWND sign = ::GetWindow(m_hWnd, GW_CHILD);
    if (!sign || (::GetWindowLongW(sign, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return;
    // The static keeps the icon it has when that is of the size already (the
    // template's, at the system DPI), or when there is no other.
    const int size = MetricForDpi(SM_CXICON, dpi);
    if (IconSizeOf(reinterpret_cast<HICON>(::SendMessageW(sign, STM_GETICON, 0, 0))).cx == size) return;
    const HICON icon = SystemIconAtSize(IDI_WARNING, size);
    if (icon) ::SendMessageW(sign, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

void CCheckDialog::OnOK() { EndWith(IDOK); }
void CCheckDialog::OnCancel() { EndWith(IDCANCEL); }

void CCheckDialog::EndWith(int result) {
    m_bNoDisplay = m_chkNoDisplay.GetCheck() == BST_CHECKED ? 1 : 0;
    EndDialog(result);
}

CTapeCheck::CTapeCheck(LPCWSTR title, int setWidth, int loadedWidth, BOOL setWidthMM, BOOL loadedWidthMM, HWND parent)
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

extern const TAPECODEENTRY g_TapeCodeTable[12] = {
    {274, IDS_TAPE_4MM},  {259, IDS_TAPE_6MM},  {260, IDS_TAPE_9MM},      {261, IDS_TAPE_12MM},
    {262, IDS_TAPE_18MM}, {263, IDS_TAPE_24MM}, {264, IDS_TAPE_36MM},     {275, IDS_TAPE_24MM},
    {277, IDS_TAPE_24MM}, {276, IDS_TAPE_36MM}, {299, IDS_TAPE_CUTLABEL}, {0, 0},
};

UINT GetTapeStringId(int code) {
    // 0 ends the table, so it is never a tape code.
    for (const TAPECODEENTRY* entry = g_TapeCodeTable; entry->nCode != 0; ++entry) {
        if (entry->nCode == code) return entry->nStringID;
    }
    return 0;
}
