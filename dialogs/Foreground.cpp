#include "dialogs/Foreground.h"

#include <atomic>

#include "app/LabelMonitorApp.h"
#include "dialogs/ThreadSteps.h"
#include "mainwnd/MainWnd.h"  // the hook reads the contract's m_strTitle and m_pTapeFeedDlg: an edge of the include circle
#include "mainwnd/WindowMessages.h"

namespace {

// The hook the current thread installed and has not removed yet.
thread_local HHOOK t_ownHook = nullptr;
// The kind of dialog the current thread runs.
thread_local DialogThreadKind t_kind = DialogThreadKind::Other;
// The listener of the asynchronous dialog the current thread runs, or null.
thread_local HandOffListener* t_listener = nullptr;
// The current thread's hook went into the slot (else only this thread knows it).
thread_local bool t_ownHookInSlot = false;
// Late dialogs still coming up (CountLateDialog).
std::atomic<int> g_lateDialogs{0};

bool EndRequested() { return t_listener && t_listener->EndRequested(); }

void Unhook(HHOOK hook) {
    if (hook) ::UnhookWindowsHookEx(hook);
}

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

LRESULT Probe(HWND hWnd, UINT timeoutMs) {
    DWORD_PTR answer = 0;
    return ::SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &answer);
}

const ForegroundCalls kPlatform = {
    &::GetForegroundWindow, &Probe, &::AttachThreadInput, &::SetForegroundWindow, &::SetWindowPos,
};
std::atomic<const ForegroundCalls*> g_calls{&kPlatform};

// True when the foreground window's thread is ours to wait on: no window in
// front (both attachments then fail without effect, as they always did), or
// a window whose thread answers in time.
bool Responds(const ForegroundCalls& calls, HWND foreground) {
    return foreground == nullptr || calls.probe(foreground, kForegroundProbeMs) != 0;
}

}  // namespace

CDialogHook::CDialogHook(HOOKPROC proc, DialogThreadKind kind, HandOffListener* listener) {
    t_kind = kind;
    t_listener = listener;
    // The hook in the slot is read before the claim: whatever it holds then
    // was stored before the main thread could give up on this dialog and
    // start the next one. Claimed next: once the main thread has given up on
    // this dialog, it counts among the late ones before anything else can
    // start. The hook read is taken only while the slot still holds it, so a
    // thread slow after its claim never takes a hook stored after it.
    HHOOK found = ZIVAVEvu.m_hHook.load();
    const bool onTime = !listener || listener->ClaimHookSlot();
    const bool mayTake = found && onTime && g_lateDialogs.load() == 0;
    Step(ThreadStep::HookClaimed);
    if (mayTake && ZIVAVEvu.m_hHook.compare_exchange_strong(found, nullptr)) Unhook(found);
    const HHOOK mine = ::SetWindowsHookExW(WH_CALLWNDPROC, proc, nullptr, ::GetCurrentThreadId());
    t_ownHook = mine;
    // Into the slot only when it is empty: a hook another thread stored
    // meanwhile, or a late dialog's, may not have brought its dialog forward.
    HHOOK empty = nullptr;
    t_ownHookInSlot = mine && ZIVAVEvu.m_hHook.compare_exchange_strong(empty, mine);
}

void CDialogHook::Remove() noexcept {
    RemoveOwnHook();
    t_listener = nullptr;
}

void RemoveOwnHook() noexcept {
    HHOOK mine = t_ownHook;
    t_ownHook = nullptr;
    if (!mine) return;
    // Never in the slot: nobody else knows it.
    if (!t_ownHookInSlot) {
        Unhook(mine);
        return;
    }
    // When displaced, it was removed by the thread that displaced it.
    if (ZIVAVEvu.m_hHook.compare_exchange_strong(mine, nullptr)) Unhook(mine);
}

DialogThreadKind CurrentDialogThreadKind() { return t_kind; }

void CountLateDialog(int delta) noexcept { g_lateDialogs.fetch_add(delta); }

bool BringForwardIfCurrent(HWND hWnd) {
    const CMainWnd* wnd = nullptr;
    if (!HasCurrentTitle(hWnd, &wnd)) return false;
    // The tape feed dialog is known by its thread; the published window is
    // asked too, for a hook run outside the thread bodies.
    const bool plain = CurrentDialogThreadKind() == DialogThreadKind::TapeFeed || wnd->IsTapeFeedDialog(hWnd);
    BringForward(hWnd, *wnd, plain);
    return true;
}

LRESULT CALLBACK DialogHookProc(int code, WPARAM wParam, LPARAM lParam) {
    try {
        const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        const DialogThreadKind kind = CurrentDialogThreadKind();
        const bool watched = msg && (msg->message == WM_LM_DIALOGSHOWN ||
                                     (msg->message == WM_INITDIALOG && kind == DialogThreadKind::Other));
        if (code >= 0 && watched && BringForwardIfCurrent(msg->hwnd)) {
            // The main thread, waiting for this dialog to come up, goes on.
            if (msg->message == WM_LM_DIALOGSHOWN && t_listener) t_listener->HandedOff();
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

bool IsMainThreadWindow(const CMainWnd& wnd, HWND hWnd) {
    // Not the window's handle: the main thread empties that when the window
    // is destroyed, while dialog threads may be asking.
    const DWORD mainThread = wnd.m_nMainThreadId.load();
    return hWnd && mainThread != 0 && ::GetWindowThreadProcessId(hWnd, nullptr) == mainThread;
}

HWND ForegroundOwner(const CMainWnd& wnd) {
    const ForegroundCalls& calls = *g_calls.load();
    const HWND foreground = calls.getForegroundWindow();
    if (!foreground || IsMainThreadWindow(wnd, foreground)) return nullptr;
    return Responds(calls, foreground) ? foreground : nullptr;
}

bool Answers(HWND hWnd) {
    DWORD_PTR answer = 0;
    return ::SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kForegroundProbeMs, &answer) != 0;
}

const ForegroundCalls& PlatformForegroundCalls() { return kPlatform; }

void SetForegroundCalls(const ForegroundCalls* calls) { g_calls.store(calls ? calls : &kPlatform); }

void BringForward(HWND hWnd, const CMainWnd& wnd, bool plain) {
    const ForegroundCalls& calls = *g_calls.load();
    const HWND foreground = calls.getForegroundWindow();
    const bool mainInFront = IsMainThreadWindow(wnd, foreground);
    if (!plain && !mainInFront) Step(ThreadStep::HandOffProbing);
    const bool joined = !plain && !mainInFront && Responds(calls, foreground);
    // An end may have arrived while the probe waited.
    if (EndRequested()) return;
    Step(ThreadStep::HandOffForeground);
    if (!joined) {
        calls.setForegroundWindow(hWnd);
    } else {
        const DWORD foregroundThread = ::GetWindowThreadProcessId(foreground, nullptr);
        const DWORD self = ::GetCurrentThreadId();
        calls.attachThreadInput(self, foregroundThread, TRUE);
        calls.setForegroundWindow(hWnd);
        calls.attachThreadInput(self, foregroundThread, FALSE);
    }
    Step(ThreadStep::HandOffTopmost);
    calls.setWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
}
