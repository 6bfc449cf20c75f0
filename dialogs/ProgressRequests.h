// The requests of the progress dialogs (tape feed, printing, embossing) and of
// the reprint confirmation, defined in ProgressRequests.cpp with their thread
// bodies.
//
// Opening an asynchronous dialog runs the hand-shake of AsyncDialog.h; a
// thread that cannot be started is answered 0.
//
// Each thread body takes the main window as its one argument and returns 0.
#pragma once
#include <windows.h>

// Asynchronous: run their dialog for the start the main thread handed them
// (RunAsyncDialogThread).
UINT TapeFeedThreadProc(LPVOID pMainWnd);
UINT PrintingThreadProc(LPVOID pMainWnd);
UINT DakokuPrintThreadProc(LPVOID pMainWnd);

// Synchronous: runs the reprint confirmation; the choice goes to m_nReprintChoice.
UINT ReprintConfirmThreadProc(LPVOID pMainWnd);
