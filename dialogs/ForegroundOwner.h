// Windows of the main thread, seen from a dialog thread.
//
// The main thread waits for a synchronous dialog thread without serving
// messages. While the tape feed dialog is up it shows a message box itself,
// and a request arriving meanwhile is served inside that box's loop; when it
// starts a dialog thread and waits, the box is still in front. Disabling the
// box as an owner, or joining its thread's input to take the foreground from
// it, would make the dialog thread wait for the waiting main thread: neither
// ever completes. So a dialog thread treats a window of the main thread as if
// nothing were in front.
#pragma once
#include <windows.h>

class CMainWnd;

// True when `hWnd` belongs to the thread of the main window.
bool IsMainThreadWindow(const CMainWnd& wnd, HWND hWnd);

// The foreground window as an owner for a dialog; none when nothing is in
// front or the window in front belongs to the main thread.
HWND ForegroundOwner(const CMainWnd& wnd);
