#include "tests/reliability/MonitorProbe.h"

#include <cstdio>
#include <cwchar>

HWND MonitorMainWindow(DWORD pid) {
    struct Find {
        DWORD pid;
        HWND found;
    } find{pid, nullptr};
    // The window is a child of the desktop window, so it is listed with the
    // top-level windows.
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

lmbench::ProcessStats SettledStats(DWORD pid, DWORD idleThreads) {
    const bool idle = lmbench::WaitThreadsAtMost(pid, idleThreads, 30000);
    ::Sleep(300);
    lmbench::ProcessStats stats = lmbench::ReadProcessStats(pid);
    stats.ok = stats.ok && idle;
    return stats;
}

std::string Describe(const lmbench::ProcessStats& stats) {
    char text[96];
    std::snprintf(text, sizeof text, "%.2f MB, %lu handles, %lu threads", stats.privateBytes / 1048576.0,
                  stats.handles, stats.threads);
    return text;
}
