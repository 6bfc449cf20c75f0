#include "dialogs/LMDialog.h"

#include <atomic>
#include <utility>

#include "framework/Dpi.h"
#include "framework/ResourceModule.h"
#include "mainwnd/WindowMessages.h"
#include "res/resource.h"

namespace {
const MessageEntry<CLMDialog> kMessages[] = {
    {WM_HELP, &CLMDialog::OnHelpInfo},
};
std::atomic<BeepCall> g_beep{&::MessageBeep};
}  // namespace

void SetBeepCall(BeepCall call) { g_beep.store(call ? call : &::MessageBeep); }

void CLMDialog::Beep() { g_beep.load()(0xFFFFFFFF); }

CLMDialog::CLMDialog(UINT templateId, std::wstring title, HWND parent)
    : CDialog(templateId, parent), m_strTitle(std::move(title)) {}

BOOL CLMDialog::OnInitDialog() {
    if (!CDialog::OnInitDialog()) return FALSE;
    const UINT dpi = WindowDpi(m_hWnd);
    if (DialogScalingOf(m_hWnd) == DialogScaling::Own) {
        // The dialog manager laid it out at the system DPI, whatever the monitor's.
        m_layout.Record(m_hWnd, SystemDpi());
        // Needs the Record above first: with system DPI 96 and monitor DPI 144, Apply gets 144;
        // with equal values it is skipped.
        if (dpi != SystemDpi()) m_layout.Apply(m_hWnd, dpi, nullptr);
    }
    ShowIcons(dpi);
    SetWindowText(m_strTitle.c_str());
    return TRUE;
}

void CLMDialog::ShowIcons(UINT dpi) {
    m_icons.Set(m_hWnd, AfxFindResourceHandle(MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON), IDR_MAINFRAME, dpi);
}

bool CLMDialog::OnDpiChanged(UINT dpi, const RECT* suggested) {
    const bool own = DialogScalingOf(m_hWnd) == DialogScaling::Own;
    if (own) m_layout.Apply(m_hWnd, dpi, suggested);
    ShowIcons(dpi);
    // False leaves the message unhandled, with only the icons changed here.
    return own;
}

// Sent, not posted, since a WH_CALLWNDPROC hook does not see posted messages.
void CLMDialog::AnnounceShown() { SendMessage(WM_LM_DIALOGSHOWN, 0, 0); }

// Without this entry, DefWindowProc would pass WM_HELP to the parent.
LRESULT CLMDialog::OnHelpInfo(WPARAM, LPARAM) { return TRUE; }

bool CLMDialog::OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DPICHANGED) {
        *pResult = 0;
        // Unhandled, it goes on to the dialog manager, which scales per-monitor v2 dialogs.
        return OnDpiChanged(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
    }
    return DispatchTable(this, kMessages, message, wParam, lParam, pResult) ||
           CDialog::OnDialogMsg(message, wParam, lParam, pResult);
}
