#include "tests/support/MonitorWindow.h"

#include <cwchar>

#include "tests/support/Poll.h"

namespace {
HWND FindOnce(DWORD pid) {
    struct Find {
        DWORD pid;
        HWND found;
    } find{pid, nullptr};
    // The window has no owner and no parent, so it is listed among the
    // desktop window's children.
    ::EnumChildWindows(
        ::GetDesktopWindow(),
        [](HWND h, LPARAM p) -> BOOL {
            auto* f = reinterpret_cast<Find*>(p);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(h, &owner);
            wchar_t cls[64] = {};
            ::GetClassNameW(h, cls, 64);
            if (owner == f->pid && std::wcscmp(cls, L"LMPlainWnd") == 0) {
                f->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}
}  // namespace

HWND FindMonitorWindow(DWORD pid, DWORD waitMs) {
    HWND found = nullptr;
    PollFor([&] { return (found = FindOnce(pid)) != nullptr; }, waitMs);
    return found;
}
