// The call-window hooks of the dialog threads. A dialog is recognised by its
// caption: when it equals the main window's current title, the dialog is
// brought to the foreground and made topmost.
//
// Every dialog of the system has an empty template caption and sets its real
// caption in its initialisation, then sends itself WM_LM_DIALOGSHOWN; the hook
// sees that message before the dialog does, with the caption already in place.
// A message box has its caption from creation on, so WM_INITDIALOG suffices.
#include "app/LabelMonitorApp.h"
#include "dialogs/ForegroundOwner.h"
#include "dialogs/HookSwap.h"
#include "link/RequestCodes.h"
#include "mainwnd/MainWnd.h"

namespace {

// Captions are read into a buffer of this many units.
constexpr int kCaptionUnits = 260;

// True when `hWnd` still exists, the main window is there and the window's
// caption equals the main window's current title (the title's lock is held
// only for the comparison).
bool HasCurrentTitle(HWND hWnd, const CMainWnd** mainWnd) {
    if (!::IsWindow(hWnd)) return false;
    const auto* wnd = static_cast<const CMainWnd*>(ZIVAVEvu.m_pMainWnd.load());
    if (!wnd) return false;
    wchar_t caption[kCaptionUnits] = {};
    ::GetWindowTextW(hWnd, caption, kCaptionUnits);
    if (!wnd->m_strTitle.Equals(caption)) return false;
    *mainWnd = wnd;
    return true;
}

void MakeTopmost(HWND hWnd) {
    ::SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
}

// The foreground may belong to another process: joining the input of the
// foreground window's thread lets this thread take the foreground from it.
// No result is looked at; with no foreground window both attachments fail
// without effect. A window of the main thread in front is taken over without
// joining its input (see ForegroundOwner.h).
void TakeForeground(HWND hWnd, const CMainWnd& wnd) {
    const HWND foreground = ::GetForegroundWindow();
    if (IsMainThreadWindow(wnd, foreground)) {
        ::SetForegroundWindow(hWnd);
        return;
    }
    const DWORD foregroundThread = ::GetWindowThreadProcessId(foreground, nullptr);
    const DWORD self = ::GetCurrentThreadId();
    ::AttachThreadInput(self, foregroundThread, TRUE);
    ::SetForegroundWindow(hWnd);
    ::AttachThreadInput(self, foregroundThread, FALSE);
}

LRESULT PassOn(int code, WPARAM wParam, LPARAM lParam) {
    return ::CallNextHookEx(ZIVAVEvu.m_hHook.load(), code, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK DialogHookProc(int code, WPARAM wParam, LPARAM lParam) {
    try {
        const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        const CMainWnd* wnd = nullptr;
        if (code >= 0 && msg && (msg->message == WM_INITDIALOG || msg->message == WM_LM_DIALOGSHOWN) &&
            HasCurrentTitle(msg->hwnd, &wnd)) {
            if (wnd->IsTapeFeedDialog(msg->hwnd))
                ::SetForegroundWindow(msg->hwnd);
            else
                TakeForeground(msg->hwnd, *wnd);
            MakeTopmost(msg->hwnd);
        }
    } catch (...) {
        // Nothing escapes into the system; the message goes on unchanged.
    }
    return PassOn(code, wParam, lParam);
}

LRESULT CALLBACK MsgBoxHookProc(int code, WPARAM wParam, LPARAM lParam) {
    try {
        const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        const CMainWnd* wnd = nullptr;
        if (code >= 0 && msg && msg->message == WM_INITDIALOG && HasCurrentTitle(msg->hwnd, &wnd)) {
            ::SetForegroundWindow(msg->hwnd);
            MakeTopmost(msg->hwnd);
        }
    } catch (...) {
        // Nothing escapes into the system; the message goes on unchanged.
    }
    return PassOn(code, wParam, lParam);
}
