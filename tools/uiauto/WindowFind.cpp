// Finding top-level windows by caption and reading their controls, from any
// process. Reads use SendMessageTimeout so a hung target cannot hang us.
#include "tools/uiauto/UiAuto.h"

#include <algorithm>

namespace uiauto {
namespace {

// Bound for one message to another thread or process.
constexpr UINT kMessageTimeoutMs = 2000;
constexpr DWORD kPollMs = 20;

struct FindState {
    const std::wstring* caption;
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) noexcept {
    auto& st = *reinterpret_cast<FindState*>(param);
    if (!IsWindowVisible(hwnd)) return TRUE;
    if (st.pid) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (pid != st.pid) return TRUE;
    }
    // The caption the system stores for the window: read without sending a
    // message, so a hung window cannot stall the search. The buffer has room
    // for one character more than the caption, so a longer one cannot match.
    try {
        std::wstring text(st.caption->size() + 2, L'\0');
        const int len = InternalGetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
        if (len >= 0 && text.compare(0, static_cast<size_t>(len), *st.caption) == 0 &&
            static_cast<size_t>(len) == st.caption->size())
            st.found.push_back(hwnd);
    } catch (...) {
        return FALSE;  // out of memory: stop with what we have
    }
    return TRUE;
}

}  // namespace

std::vector<HWND> FindWindows(const std::wstring& caption, DWORD pid) {
    // EnumWindows lists every top-level window, dialogs (#32770) and message
    // boxes included, whatever thread or process owns them.
    FindState st{&caption, pid, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&st));
    return st.found;
}

HWND WaitForWindow(const std::wstring& caption, DWORD timeoutMs, DWORD pid) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        auto found = FindWindows(caption, pid);
        if (!found.empty()) return found.front();
        if (GetTickCount64() >= deadline) return nullptr;
        Sleep(kPollMs);
    }
}

bool WaitForWindowGone(HWND hwnd, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(kPollMs);
    }
}

std::wstring WindowText(HWND hwnd) {
    // GetWindowTextW does not send WM_GETTEXT to another process's windows
    // (it reads the caption the system stores, never a control's text), and
    // it waits without bound on a window of this process; ask the window
    // itself, bounded.
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kMessageTimeoutMs, &len))
        return {};
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG | SMTO_BLOCK, kMessageTimeoutMs, &copied))
        return {};
    // WM_GETTEXT answers the number of characters copied, without the NUL.
    text.resize(std::min<size_t>(static_cast<size_t>(copied), static_cast<size_t>(len)));
    return text;
}

std::wstring ControlText(HWND dlg, int id) {
    HWND ctrl = GetDlgItem(dlg, id);
    return ctrl ? WindowText(ctrl) : std::wstring();
}

bool IsControlEnabled(HWND dlg, int id) {
    HWND ctrl = GetDlgItem(dlg, id);
    return ctrl && IsWindowEnabled(ctrl);
}

int CheckState(HWND dlg, int id) {
    HWND ctrl = GetDlgItem(dlg, id);
    DWORD_PTR state = 0;
    if (!ctrl ||
        !SendMessageTimeoutW(ctrl, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kMessageTimeoutMs, &state))
        return -1;
    return static_cast<int>(state);
}

bool IsTopmost(HWND hwnd) { return IsWindow(hwnd) && (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

HWND Owner(HWND hwnd) { return GetWindow(hwnd, GW_OWNER); }

bool IsForeground(HWND hwnd) { return hwnd && GetForegroundWindow() == hwnd; }

}  // namespace uiauto
