// Finding a running monitor's hidden main window from outside.
#pragma once
#include <windows.h>

// The monitor's hidden window: the framework's plain window of that process
// (the process also has the system's IME windows); null when there is none.
HWND FindMonitorWindow(DWORD pid);
