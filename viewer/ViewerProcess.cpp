#include "viewer/ViewerProcess.h"

bool ViewerProcessEnded(HANDLE hProcess) {
    return hProcess == nullptr || ::WaitForSingleObject(hProcess, kViewerProcessWaitMs) != WAIT_TIMEOUT;
}

bool IsWindowOfProcess(HWND hWnd, HANDLE hProcess) {
    if (hWnd == nullptr || hProcess == nullptr) return false;
    // The id stays with the process while we hold its handle, even after it
    // has ended, so it cannot name another process meanwhile.
    const DWORD processId = ::GetProcessId(hProcess);
    DWORD windowProcessId = 0;
    if (processId == 0 || ::GetWindowThreadProcessId(hWnd, &windowProcessId) == 0) return false;
    return windowProcessId == processId;
}
