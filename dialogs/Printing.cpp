#include "dialogs/Printing.h"

#include "dialogs/Foreground.h"
#include "framework/Strings.h"
#include "mainwnd/WindowMessages.h"
#include "res/resource.h"

namespace {
const MessageEntry<CPrinting> kMessages[] = {
    {WM_LM_ENABLECANCEL, &CPrinting::OnLMEnableCancel},
    {WM_LM_PRINTCOUNT, &CPrinting::OnLMPrintCount},
};
}  // namespace

CPrinting::CPrinting(const std::wstring& title, int printCount, UINT templateId, HWND parent)
    : CAsyncDialog(templateId, title, parent), m_nPrintCount(printCount) {}

void CPrinting::DoDataExchange(CDataExchange* pDX) {
    CAsyncDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

void CPrinting::OnPrepare() {
    SetDlgItemText(IDC_PRINTSTATE, LoadResString(IDS_PRINTING).c_str());
    SetDlgItemText(IDC_PRINTCOUNT, FormatResString(IDS_PRINTCOUNT, m_nPrintCount).c_str());
    m_btnCancel.EnableWindow(FALSE);  // until the printer side enables it
    EnableSystemClose(FALSE);
}

void CPrinting::OnShown() {
    // In front now: the hook is removed rather than at the thread's end, so the
    // count updates sent for the rest of the job do not each pass through the
    // hook chain (three server calls per sent message under Wine).
    RemoveOwnHook();
}

void CPrinting::EnableSystemClose(BOOL enable) {
    HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
    if (menu) ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void CPrinting::OnOK() {}  // Enter leaves the dialog open

void CPrinting::OnCancel() {
    // However IDCANCEL was raised: the flag goes to 1 and stays there, and the
    // button stays disabled whatever the printer side asks later.
    m_bCancel.store(1);
    m_btnCancel.EnableWindow(FALSE);
}

LRESULT CPrinting::OnLMEnableCancel(WPARAM wParam, LPARAM) {
    if (m_bCancel.load() != 0) return 0;
    const bool enable = static_cast<uint32_t>(wParam) != 0;
    m_btnCancel.EnableWindow(enable ? TRUE : FALSE);
    if (enable) m_btnCancel.SetFocus();
    return 0;
}

LRESULT CPrinting::OnLMPrintCount(WPARAM wParam, LPARAM) {
    const int count = static_cast<int>(wParam & 0xFFFF);  // 0 to 65535
    SetDlgItemText(IDC_PRINTCOUNT, FormatResString(IDS_PRINTCOUNT, count).c_str());
    // A screen reader reads the new count from this event; Wine's static
    // raises none of its own on a new text.
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, GetDlgItem(IDC_PRINTCOUNT), OBJID_WINDOW, CHILDID_SELF);
    return 0;
}

bool CPrinting::OnDialogMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    return DispatchTable(this, kMessages, m, w, l, r) || CAsyncDialog::OnDialogMsg(m, w, l, r);
}
