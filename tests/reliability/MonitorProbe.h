// Looking at a running monitor from outside: its hidden window, its
// resource figures, and whether it still runs.
#pragma once
#include <windows.h>

#include <string>

#include "bench/host/ProcessStats.h"

// The monitor's hidden main window (the framework's plain window class).
HWND MonitorMainWindow(DWORD pid);

// Private bytes and handles once the monitor is back to `idleThreads` threads
// (dialog threads that were ending have gone, with their memory) and a short
// pause has passed; ok is false when the threads did not go within 30 s.
lmbench::ProcessStats SettledStats(DWORD pid, DWORD idleThreads);

// "12.3 MB, 87 handles" for messages.
std::string Describe(const lmbench::ProcessStats& stats);
