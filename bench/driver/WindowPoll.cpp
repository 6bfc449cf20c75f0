#include "bench/driver/WindowPoll.h"

namespace lmbench {

namespace {
const wchar_t* const kDialogClass = MAKEINTATOM(0x8002);  // #32770
}

HWND FindDialog(const std::wstring& caption, DWORD pid, bool topmost) {
    HWND candidate = nullptr;
    while ((candidate = ::FindWindowExW(nullptr, candidate, kDialogClass, caption.c_str())) != nullptr) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(candidate, &owner);
        if (owner != pid || !::IsWindowVisible(candidate)) continue;
        if (topmost && (::GetWindowLongPtrW(candidate, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0) continue;
        return candidate;
    }
    return nullptr;
}

HWND WaitDialog(const std::wstring& caption, DWORD pid, bool topmost, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (HWND found = FindDialog(caption, pid, topmost)) return found;
        if (::GetTickCount64() >= deadline) return nullptr;
        ::Sleep(1);
    }
}

}  // namespace lmbench
