// Bringing a dialog that has just come up to the foreground, topmost: the
// hand-off that the dialog threads' hooks carry out.
//
// How it works: the process shows no window of its own, so the system may
// refuse it the foreground. The way that works on Windows joins the input of
// the thread that owns the foreground window (AttachThreadInput), takes the
// foreground and detaches again. That way waits on the other thread: after
// joining the input of a thread that has stopped pumping, SetForegroundWindow
// returns only when that thread pumps again, and no call of the hand-off has a
// time limit. So the input is joined only when the foreground window's thread
// answers a WM_NULL within kForegroundProbeMs (SMTO_ABORTIFHUNG); a thread
// that does not answer gets the plain way: SetForegroundWindow alone. The
// window is made topmost on every path, so even a refused foreground leaves it
// in front of all other windows.
//
// The plain way is also taken, with no probe, for the tape feed dialog (its
// thread is marked when it installs its hook, before any message of the
// dialog can reach the hook), and when the window in front belongs to the main
// thread (see ForegroundOwner.h).
#pragma once
#include <windows.h>

class CMainWnd;

// How long the foreground window's thread may take to answer before it counts
// as not responding.
constexpr UINT kForegroundProbeMs = 200;

// The platform calls of the hand-off. Tests replace them to record which way a
// dialog was brought forward (Wine shows both ways alike on screen) and to
// hold a hand-off while they look at what the main thread does meanwhile.
struct ForegroundCalls {
    HWND (*getForegroundWindow)();
    // SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout, ...):
    // non-zero when the window's thread answered in time.
    LRESULT (*probe)(HWND hWnd, UINT timeoutMs);
    BOOL (*attachThreadInput)(DWORD idAttach, DWORD idAttachTo, BOOL attach);
    BOOL (*setForegroundWindow)(HWND hWnd);
    BOOL (*setWindowPos)(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
};
const ForegroundCalls& PlatformForegroundCalls();
// Replaces the calls (null restores the platform's). Not for use while a
// dialog thread may be in a hand-off.
void SetForegroundCalls(const ForegroundCalls* calls);

// Brings hWnd forward by the way its thread and the foreground call for.
// `plain`: the caller has decided on SetForegroundWindow alone.
void BringForward(HWND hWnd, const CMainWnd& wnd, bool plain);
