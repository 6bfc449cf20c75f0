// Shared pieces of the UI-automation tests.
#pragma once
#include <windows.h>

#include <string>

namespace uitest {

// Bounds for the tests' waits.
inline constexpr DWORD kAppearMs = 10000;  // a dialog to appear
inline constexpr DWORD kEndMs = 5000;      // a dialog to end after input

// A caption no other window on the shared display has: the process id and a
// counter keep concurrent test programs and repeated cases apart.
inline std::wstring UniqueCaption(const wchar_t* what) {
    static int counter = 0;
    return std::wstring(L"UIテスト ") + what + L" " + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter);
}

// Owns a window the test creates on its own thread; destroyed with the owner.
class OwnedWindow {
public:
    explicit OwnedWindow(HWND hwnd) noexcept : m_hwnd(hwnd) {}
    ~OwnedWindow() {
        if (m_hwnd) DestroyWindow(m_hwnd);
    }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    HWND Get() const noexcept { return m_hwnd; }

private:
    HWND m_hwnd;
};

}  // namespace uitest
