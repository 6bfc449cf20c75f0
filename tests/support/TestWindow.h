// Windows of the test program on the shared display: captions no other window
// has, and a plain window owned by the test, on the calling thread or on a
// thread of its own that keeps its messages flowing and can stop answering.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "framework/Handle.h"

// "what pid-n": a caption no other window on the shared display has (the
// process id and a counter keep concurrent test programs and repeated cases
// apart).
std::wstring UniqueCaption(const wchar_t* what);

// A top-level window of the test, destroyed with the object (bounded). Its
// class answers every message the default way, so a click on it lands on it.
class TestWindow {
public:
    struct Options {
        std::wstring caption{};
        DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        DWORD exStyle = 0;
        RECT at = {40, 40, 360, 240};  // left, top, right, bottom
        // On a thread of its own that dispatches its messages, as another
        // program's window does (a window disabled as a dialog's owner must
        // answer the messages that come with it); only such a window can stall.
        bool ownThread = false;
    };

    explicit TestWindow(Options options);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // The window; null when it could not be made.
    HWND Get() const { return m_hWnd.load(); }
    // The thread that runs it.
    DWORD ThreadId() const { return m_threadId; }
    // Stops its thread's message loop (tests/support/StallablePump.h); true
    // once it no longer answers. False for a window on the calling thread.
    bool Stall();
    // Lets its thread pump again.
    void Release();

private:
    static DWORD WINAPI ThreadMain(LPVOID param) noexcept;
    HWND Make() const;

    Options m_options;
    std::atomic<HWND> m_hWnd{nullptr};
    DWORD m_threadId = 0;
    CHandle m_ready, m_stall, m_release;
    CHandle m_thread;
};
