// The viewer liaison, defined in ViewerRequests.cpp: the viewer requests
// (LMCMD_VIEWER_OPEN, _SEND, _NOTIFY, _STATUS, _CLOSED) and the viewer's own
// messages to the main window (its announcement, a status, its end). Main
// thread only.
//
// How it works: LMCMD_VIEWER_OPEN starts the viewer program and changes
// nothing else; the viewer makes itself known later by announcing its window
// (WM_VIEWER_ATTACH), and only a window that speaks for the viewer we started
// is taken (ViewerProcess.h). Until then every command is held in
// m_arrPending; the announcement delivers them all, in order. After it, each
// command is sent to the viewer's window at once, bounded in time.
#pragma once
#include <windows.h>

// One window message held for the viewer until it announces its window.
struct tagLMMSG {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The most commands held while no viewer has announced itself. A command
// beyond it is refused (nHandled 0) and not held.
//
// Why this many: a requester sends a few commands after opening the viewer,
// and the viewer announces itself within about a second of its start; far
// fewer than this are ever held in ordinary use. A viewer that never
// announces (not installed right, or one that hands off to a program we do
// not accept) would otherwise gather every command for the rest of the run.
// And all held commands are delivered in one go, on the main thread, when the
// viewer announces itself: the bound keeps that burst short (docs/viewer.md
// gives the time measured for a full queue).
constexpr INT_PTR kViewerQueueLimit = 256;

// The viewer is another program: a send to it may never come back. Each send
// waits at most this long, and not at all for a viewer the system already
// considers hung. While it waits, the main thread still takes the messages
// that other threads and processes send to its windows (the viewer's
// notifications among them), exactly as a plain send would.
constexpr UINT kViewerSendTimeoutMs = 5000;
