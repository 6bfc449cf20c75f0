// Questions about the viewer process whose handle the main window holds.
#pragma once
#include <windows.h>

// How long a query waits on the viewer process before taking it as running.
constexpr DWORD kViewerProcessWaitMs = 10;

// True when the viewer has ended: no process handle is held, or a wait of at
// most kViewerProcessWaitMs on it does not time out.
bool ViewerProcessEnded(HANDLE hProcess);

// True when hWnd is a window of the process hProcess (false when either is
// missing).
bool IsWindowOfProcess(HWND hWnd, HANDLE hProcess);
