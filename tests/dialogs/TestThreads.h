// Threads and windows the check dialog tests stand up around the code under
// test: a visible window on a thread of its own that keeps its messages
// flowing (a window that is disabled as an owner must answer the messages
// that come with it), and threads that stand for a recorded dialog thread.
// A body on a thread of its own is the shared ModalRunner; polls are the
// shared PollFor.
//
// Every wait is bounded. A thread that does not end in time would leave the
// test's stack objects in use, so the test program reports and ends instead.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "framework/Handle.h"
#include "framework/Thread.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/Poll.h"

namespace checktest {

// A visible top-level window with `caption`, on a thread of its own.
class TopWindow {
public:
    explicit TopWindow(const std::wstring& caption);
    ~TopWindow();
    TopWindow(const TopWindow&) = delete;
    TopWindow& operator=(const TopWindow&) = delete;

    HWND Get() const { return m_hWnd.load(); }
    DWORD ThreadId() const;

private:
    static UINT ThreadProc(LPVOID param);
    std::wstring m_caption;
    std::atomic<HWND> m_hWnd{nullptr};
    CHandle m_ready;
    std::unique_ptr<CWinThread> m_thread;
};

// Threads that do nothing until released (at the latest when the object goes),
// standing for a recorded asynchronous dialog thread.
class ParkedThread {
public:
    ParkedThread();
    ~ParkedThread();
    ParkedThread(const ParkedThread&) = delete;
    ParkedThread& operator=(const ParkedThread&) = delete;
    // Starts one more parked thread; null when it cannot be started.
    std::unique_ptr<CWinThread> Start();

private:
    static UINT ThreadProc(LPVOID release);
    CHandle m_release;
};

}  // namespace checktest
