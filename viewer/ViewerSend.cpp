#include "viewer/ViewerSend.h"

bool SendToViewer(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pAnswer) {
    *pAnswer = 0;
    DWORD_PTR answer = 0;
    ::SetLastError(ERROR_SUCCESS);
    // SMTO_NORMAL, not SMTO_BLOCK: the viewer's notifications and its
    // announcement may arrive, sent, while we wait, and must be served.
    if (::SendMessageTimeoutW(hWnd, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG, kViewerSendTimeoutMs,
                              &answer) != 0) {
        *pAnswer = static_cast<LRESULT>(answer);
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_TIMEOUT) return false;
    // A window that is gone counts as an answer of 0.
    return error == ERROR_INVALID_WINDOW_HANDLE || !::IsWindow(hWnd);
}
