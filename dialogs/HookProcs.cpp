// The call-window hooks of the dialog threads. A dialog is recognised by its
// caption: when it equals the main window's current title, the dialog is
// brought to the foreground and made topmost.
//
// Every dialog of the system has an empty template caption and sets its real
// caption in its initialisation, then sends itself WM_LM_DIALOGSHOWN; the hook
// sees that message before the dialog does, with the caption already in place.
// A message box has its caption from creation on, so WM_INITDIALOG suffices.
//
// On the thread of an asynchronous (progress) dialog the hook waits for
// WM_LM_DIALOGSHOWN even when the caption matches at WM_INITDIALOG already (an
// empty title): the main thread's wait for that dialog ends once the window
// is published, in its initialisation, and a hand-off at WM_INITDIALOG would
// come before that. The dialog is brought forward once, right after.
// How the window is brought forward: ForegroundHandOff.h.
#include "app/LabelMonitorApp.h"
#include "dialogs/ForegroundHandOff.h"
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

LRESULT PassOn(int code, WPARAM wParam, LPARAM lParam) {
    return ::CallNextHookEx(ZIVAVEvu.m_hHook.load(), code, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK DialogHookProc(int code, WPARAM wParam, LPARAM lParam) {
    try {
        const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        const CMainWnd* wnd = nullptr;
        const DialogThreadKind kind = CurrentDialogThreadKind();
        const bool watched = msg && (msg->message == WM_LM_DIALOGSHOWN ||
                                     (msg->message == WM_INITDIALOG && kind == DialogThreadKind::Other));
        if (code >= 0 && watched && HasCurrentTitle(msg->hwnd, &wnd)) {
            // The tape feed dialog is known by its thread; the published
            // window is asked too, for a hook run outside the thread bodies.
            const bool plain = kind == DialogThreadKind::TapeFeed || wnd->IsTapeFeedDialog(msg->hwnd);
            BringForward(msg->hwnd, *wnd, plain);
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
        if (code >= 0 && msg && msg->message == WM_INITDIALOG && HasCurrentTitle(msg->hwnd, &wnd))
            BringForward(msg->hwnd, *wnd, true);
    } catch (...) {
        // Nothing escapes into the system; the message goes on unchanged.
    }
    return PassOn(code, wParam, lParam);
}
