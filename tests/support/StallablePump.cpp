/*
 * Runs a message loop that can be made to hang, and the call that hangs it and confirms this by
 * probing the window.
 */
#include "tests/support/StallablePump.h"

#include "tests/support/Poll.h"

namespace {
constexpr DWORD kStopMs = 5000;  // for a stalled loop to stop answering
constexpr UINT kProbeMs = 50;    // one probe of the window
}  // namespace

void RunStallablePump(HWND hWnd, HANDLE stall, HANDLE release, DWORD maxStallMs) {
    while (::IsWindow(hWnd)) {
        if (::MsgWaitForMultipleObjects(1, &stall, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) {
            ::WaitForSingleObject(release, maxStallMs);  // not pumping: hung
            ::ResetEvent(stall);
            continue;
        }
        MSG msg;
        // Empties the queue, since the wait above wakes for new input and could sleep over a
        // message left behind.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// release is reset before stall is set; still signalled from an earlier round, it would end the
// new stall at once.
bool StallPump(HWND hWnd, HANDLE stall, HANDLE release) {
    if (!hWnd) return false;
    ::ResetEvent(release);
    ::SetEvent(stall);
    return PollFor(
        [hWnd] {
            DWORD_PTR ignored = 0;
            return ::SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kProbeMs, &ignored) == 0;
        },
        kStopMs);
}
