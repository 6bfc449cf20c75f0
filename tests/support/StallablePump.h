// A window's message loop that stops answering on request, as a hung program
// does, and the controller's side that stops it. The window of another program
// (lm_hung_program.exe) and a test window on a thread of its own both run it.
//
// How it works:
// 1. The loop dispatches the thread's messages until its window is gone.
// 2. StallPump sets `stall` and polls the window until it no longer answers.
// 3. The loop, seeing `stall`, dispatches nothing until `release` is set (at
//    most maxStallMs), then clears `stall` and goes on as before.
#pragma once
#include <windows.h>

// Runs the calling thread's message loop until hWnd is destroyed or WM_QUIT
// arrives, stalling as above.
void RunStallablePump(HWND hWnd, HANDLE stall, HANDLE release, DWORD maxStallMs);

// Stops the loop that serves hWnd; true once hWnd no longer answers (within
// a few seconds).
bool StallPump(HWND hWnd, HANDLE stall, HANDLE release);
