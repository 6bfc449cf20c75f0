// One window message held for the viewer until it announces its window, and
// how many are held at most.
#pragma once
#include <windows.h>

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
