// Looking at a running monitor from outside: its resource figures once it
// has settled (its hidden window: tests/support/MonitorWindow.h).
#pragma once
#include <windows.h>

#include <string>

#include "bench/host/ProcessStats.h"

// Private bytes and handles once the monitor is back to `idleThreads` threads
// (dialog threads that were ending have gone, with their memory) and a short
// pause has passed; ok is false when the threads did not go within 30 s.
lmbench::ProcessStats SettledStats(DWORD pid, DWORD idleThreads);

// "12.3 MB, 87 handles" for messages.
std::string Describe(const lmbench::ProcessStats& stats);
