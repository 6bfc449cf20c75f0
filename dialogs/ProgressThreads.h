// Thread bodies of the progress dialogs and of the reprint confirmation. Each
// takes the main window as its one argument and returns 0.
#pragma once
#include <windows.h>

// Asynchronous: read their inputs from the main window, publish their dialog
// in its slot, signal m_evDialogPublished, then run the dialog until it ends.
UINT TapeFeedThreadProc(LPVOID pMainWnd);
UINT PrintingThreadProc(LPVOID pMainWnd);
UINT DakokuPrintThreadProc(LPVOID pMainWnd);

// Synchronous: runs the reprint confirmation; the choice goes to m_nReprintChoice.
UINT ReprintConfirmThreadProc(LPVOID pMainWnd);
