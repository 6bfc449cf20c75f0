// Shared pieces of the UI-automation tests (captions and windows of the test:
// tests/support/TestWindow.h).
#pragma once
#include <windows.h>

namespace uitest {

// Bounds for the tests' waits.
inline constexpr DWORD kAppearMs = 10000;  // a dialog to appear
inline constexpr DWORD kEndMs = 5000;      // a dialog to end after input

}  // namespace uitest
