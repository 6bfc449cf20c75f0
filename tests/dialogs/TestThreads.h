// Threads and windows the check dialog tests stand up around the code under
// test: a body run on a worker thread, and a visible window on a thread of its
// own that keeps its messages flowing (a window that is disabled as an owner
// must answer the messages that come with it).
//
// Every wait is bounded. A thread that does not end in time would leave the
// test's stack objects in use, so the test program reports and ends instead.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "framework/Handle.h"
#include "framework/Thread.h"

namespace checktest {

// Ends the test program with a message: the last resort of a bounded wait.
[[noreturn]] void Abandon(const char* why);

// Runs `body` on a new thread; the destructor waits (bounded) for it.
class Worker {
public:
    explicit Worker(std::function<void()> body);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // True once the body has returned (waits up to `ms`).
    bool Wait(DWORD ms) const;
    DWORD ThreadId() const;

private:
    static UINT ThreadProc(LPVOID param);
    std::function<void()> m_body;
    std::unique_ptr<CWinThread> m_thread;
};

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

// Polls `condition` every 10 ms for up to `ms`.
bool PollFor(const std::function<bool()>& condition, DWORD ms);

}  // namespace checktest
