// The check dialog requests (tape width, embossing, ink print), defined in
// CheckRequests.cpp with their thread bodies: the inputs go into the main
// window, the dialog runs on a thread of its own while the main thread waits
// without serving anything, and the answer is built from the results the
// thread left behind.
//
// Each thread body takes the main window as its argument, reads its inputs
// from the main window's fields and leaves the dialog's end code in
// m_nDlgResult and the box's state in m_bNoDisplay.
//
// Retry rule: a dialog that cannot be shown (end code -1) is tried again with
// a fresh dialog object after a pause, up to kCheckAttempts attempts; the
// results are stored after every attempt, so after the last failure they are
// -1 and 0. The thread's hook is installed once before the first attempt and
// removed once after the last.
#pragma once
#include <windows.h>

class CMainWnd;

constexpr int kCheckAttempts = 5;
constexpr DWORD kCheckRetryPauseMs = 500;  // after every failed attempt, the last one too

// Who owns a check dialog in a given attempt.
enum class CheckOwnerRule {
    None,        // no owner in any attempt (tape width check)
    Foreground,  // the foreground window in attempts 0 to 2, none after (embossing, ink print)
};
// The owner for attempt `attempt` (0-based) under `rule` (see Foreground.h).
HWND CheckDialogOwner(const CMainWnd& wnd, CheckOwnerRule rule, int attempt);

UINT TapeCheckThreadProc(LPVOID pParam);
UINT DakokuCheckThreadProc(LPVOID pParam);
UINT SumijiCheckThreadProc(LPVOID pParam);
