// Finding a running monitor's hidden main window from outside.
#pragma once
#include <windows.h>

// The monitor's hidden window: the framework's plain window of that process
// (the process also has the system's IME windows); null when there is none
// within waitMs. The monitor connects to the link before it creates its
// window, so a spooler side that has just seen it connect may look before the
// window exists: the search is repeated until then.
HWND FindMonitorWindow(DWORD pid, DWORD waitMs = 5000);
