// Sends to the viewer's window, bounded in time.
//
// The viewer is another program: a send to it may never come back. Each send
// waits at most kViewerSendTimeoutMs, and not at all for a viewer the system
// already considers hung. While it waits, the main thread still takes the
// messages that other threads and processes send to its windows (the
// viewer's notifications among them), exactly as a plain send would.
#pragma once
#include <windows.h>

constexpr UINT kViewerSendTimeoutMs = 5000;

// Sends the message and waits for the viewer's answer. True with the answer in
// *pAnswer when the viewer answered, and true with 0 when the window no longer
// exists (a plain send yields 0 there as well). False when the viewer did not
// answer in time or is hung.
bool SendToViewer(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pAnswer);

// The viewer carried out a command when its answer's low 32 bits, read as a
// signed integer, are 0 or more.
inline bool ViewerCarriedOut(LRESULT answer) { return static_cast<INT32>(static_cast<UINT32>(answer)) >= 0; }
