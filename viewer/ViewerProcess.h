// Questions about the viewer process whose handle the main window holds, and
// which windows may speak for the viewer.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Handle.h"

// How long a query waits on the viewer process before taking it as running.
constexpr DWORD kViewerProcessWaitMs = 10;

// True when the viewer has ended: no process handle is held, or a wait of at
// most kViewerProcessWaitMs on it does not time out.
bool ViewerProcessEnded(HANDLE hProcess);

// True when hWnd is a window of the process hProcess (false when either is
// missing).
bool IsWindowOfProcess(HWND hWnd, HANDLE hProcess);

// Whether an announced window speaks for the viewer, and which process to
// watch from then on.
//
// How it works: the window of the process we started is the viewer's, as is
// a window whose process runs the very program we started, the same full
// image path (compared case-insensitively, as Windows names files): the
// installed viewer may hand its work to another process of its own, a
// launcher that starts the real viewer and ends, or a single-instance program
// that passes the work to its running copy. A window of any other program,
// even one with the viewer's file name elsewhere, is refused.
struct ViewerAnnouncer {
    bool accepted = false;
    // Set when the window belongs to a process other than the one we started:
    // that process is the viewer from now on (its end is the viewer's end).
    CHandle otherProcess;
};
ViewerAnnouncer CheckViewerAnnouncer(HWND hWnd, HANDLE hStarted, const std::wstring& startedImage);
