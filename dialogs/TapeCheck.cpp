#include "dialogs/TapeCheck.h"

#include "dialogs/CheckDialogSteps.h"
#include "dialogs/TapeCodes.h"
#include "framework/Strings.h"
#include "res/resource.h"

namespace {
const MessageEntry<CTapeCheck> kMessages[] = {
    {WM_HELP, &CTapeCheck::OnHelpInfo},
};
}  // namespace

CTapeCheck::CTapeCheck(LPCWSTR title, int setWidth, int loadedWidth, BOOL setWidthMM, BOOL loadedWidthMM,
                       HWND parent)
    : CDialog(IDD_TAPECHECK, parent),
      m_hIcon(LoadCheckDialogIcon()),
      m_strTitle(title ? title : L""),
      m_nSetWidth(setWidth),
      m_nLoadedWidth(loadedWidth),
      m_bSetWidthMM(setWidthMM),
      m_bLoadedWidthMM(loadedWidthMM) {}

INT_PTR CTapeCheck::DoModalEx(int* pNoDisplay) {
    const INT_PTR result = DoModal();
    if (pNoDisplay) *pNoDisplay = m_bNoDisplay;
    return result;
}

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
    DDX_Control(pDX, IDC_NODISPLAY, m_chkNoDisplay);
    DDX_Control(pDX, IDC_SETWIDTH, m_stcSetWidth);
    DDX_Control(pDX, IDC_LOADEDWIDTH, m_stcLoadedWidth);
}

BOOL CTapeCheck::OnInitDialog() {
    // A control that could not be bound has ended the dialog: it is never
    // shown, so it is neither announced nor does it beep.
    if (!CDialog::OnInitDialog()) return FALSE;
    SetCheckDialogFrame(*this, m_hIcon, m_strTitle);
    m_stcSetWidth.SetWindowText(WidthText(m_nSetWidth, m_bSetWidthMM).c_str());
    m_stcLoadedWidth.SetWindowText(WidthText(m_nLoadedWidth, m_bLoadedWidthMM).c_str());
    AnnounceCheckDialog(*this);
    return TRUE;  // the focus goes to the first tab stop, OK
}

void CTapeCheck::OnOK() {
    m_bNoDisplay = NoDisplayFromBox(m_chkNoDisplay);
    EndDialog(IDOK);
}

void CTapeCheck::OnCancel() {
    m_bNoDisplay = NoDisplayFromBox(m_chkNoDisplay);
    EndDialog(IDCANCEL);
}

LRESULT CTapeCheck::OnHelpInfo(WPARAM, LPARAM) { return TRUE; }

bool CTapeCheck::OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return DispatchTable(this, kMessages, message, wParam, lParam, pResult) ||
           CDialog::OnDialogMsg(message, wParam, lParam, pResult);
}
