// lm_hung_program.exe: stands for another program in the foreground that stops
// responding. Its whole command line is a name N: it shows a window captioned
// N, takes the foreground and sets the event "N.ready". When "N.stall" is set
// it stops pumping messages until "N.release" is set (at most kStallMs), then
// goes on as before. It ends when its window is closed.
#include <windows.h>

#include <string>

#include "tests/support/StallablePump.h"

namespace {
constexpr DWORD kStallMs = 30000;

HANDLE OpenNamed(const std::wstring& name) {
    return ::OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str());
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    const std::wstring name = ::GetCommandLineW();
    const HANDLE ready = OpenNamed(name + L".ready");
    const HANDLE stall = OpenNamed(name + L".stall");
    const HANDLE release = OpenNamed(name + L".release");
    if (!ready || !stall || !release) return 2;

    WNDCLASSW wc{};
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"LMHungProgram";
    if (!::RegisterClassW(&wc)) return 3;
    const HWND hWnd = ::CreateWindowExW(0, wc.lpszClassName, name.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80,
                                        360, 220, nullptr, nullptr, instance, nullptr);
    if (!hWnd) return 4;
    ::SetForegroundWindow(hWnd);
    ::SetEvent(ready);

    RunStallablePump(hWnd, stall, release, kStallMs);
    return 0;
}
