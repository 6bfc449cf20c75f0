// The requests of the progress dialogs (tape feed, printing, embossing) and of
// the reprint confirmation, defined in ProgressRequests.cpp with their thread
// bodies.
//
// Opening an asynchronous dialog answers once its thread has taken its inputs
// and published the dialog; a thread that cannot be started is answered 0.
// Ending one goes through its slot, which never loses an end asked for before
// the dialog's window exists (the hand-shake: AsyncDialog.h).
//
// Each thread body takes the main window as its one argument and returns 0.
#pragma once
#include <windows.h>

// Asynchronous: read their inputs from the main window, publish their dialog
// in its slot, set their start signal once its window exists, then run the
// dialog until it ends.
UINT TapeFeedThreadProc(LPVOID pMainWnd);
UINT PrintingThreadProc(LPVOID pMainWnd);
UINT DakokuPrintThreadProc(LPVOID pMainWnd);

// Synchronous: runs the reprint confirmation; the choice goes to m_nReprintChoice.
UINT ReprintConfirmThreadProc(LPVOID pMainWnd);

// Points in an asynchronous dialog thread's life where tests step in.
enum class AsyncDialogStep {
    Started,  // first thing in the thread body, before it reads any input
    Ending,   // last thing, after the dialog is gone and the hook removed
};
// Test seam: `step` is called at those points on the dialog thread (null,
// the default, calls nothing). Tests hold a thread there to reach a start
// that times out, or slow a thread's end to show who waits for it.
void SetAsyncDialogStepHook(void (*step)(AsyncDialogStep));
