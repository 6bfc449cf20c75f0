#include "dialogs/ForegroundHandOff.h"

#include <atomic>

#include "dialogs/ForegroundOwner.h"

namespace {

LRESULT Probe(HWND hWnd, UINT timeoutMs) {
    DWORD_PTR answer = 0;
    return ::SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &answer);
}

const ForegroundCalls kPlatform = {
    &::GetForegroundWindow, &Probe, &::AttachThreadInput, &::SetForegroundWindow, &::SetWindowPos,
};
std::atomic<const ForegroundCalls*> g_calls{&kPlatform};

// True when the foreground window's thread is ours to wait on: no window in
// front (both attachments then fail without effect, as they always did), or
// a window whose thread answers in time.
bool Responds(const ForegroundCalls& calls, HWND foreground) {
    return foreground == nullptr || calls.probe(foreground, kForegroundProbeMs) != 0;
}

}  // namespace

const ForegroundCalls& PlatformForegroundCalls() { return kPlatform; }

void SetForegroundCalls(const ForegroundCalls* calls) { g_calls.store(calls ? calls : &kPlatform); }

void BringForward(HWND hWnd, const CMainWnd& wnd, bool plain) {
    const ForegroundCalls& calls = *g_calls.load();
    const HWND foreground = calls.getForegroundWindow();
    if (plain || IsMainThreadWindow(wnd, foreground) || !Responds(calls, foreground)) {
        calls.setForegroundWindow(hWnd);
    } else {
        const DWORD foregroundThread = ::GetWindowThreadProcessId(foreground, nullptr);
        const DWORD self = ::GetCurrentThreadId();
        calls.attachThreadInput(self, foregroundThread, TRUE);
        calls.setForegroundWindow(hWnd);
        calls.attachThreadInput(self, foregroundThread, FALSE);
    }
    calls.setWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
}
