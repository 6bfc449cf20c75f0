// Watching another process's dialogs come up, from outside.
#pragma once
#include <windows.h>

#include <string>

namespace lmbench {

// The dialog (class #32770) of process pid whose caption is `caption` and
// that is visible, and topmost when `topmost`; null if there is none now.
HWND FindDialog(const std::wstring& caption, DWORD pid, bool topmost);
// Polls FindDialog about every millisecond until it finds one or timeoutMs
// has passed.
HWND WaitDialog(const std::wstring& caption, DWORD pid, bool topmost, DWORD timeoutMs);

}  // namespace lmbench
