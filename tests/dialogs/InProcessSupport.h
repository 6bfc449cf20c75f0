// In-process support: the main window object as dialog threads and hooks see
// it, a check request served as the dispatcher would, threads that stand for
// a recorded dialog thread, and the dialog threads' steps under the test's
// control (a function run at each step, a thread held at one).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "app/LabelMonitorApp.h"
#include "dialogs/ThreadSteps.h"
#include "framework/Handle.h"
#include "framework/ResourceModule.h"
#include "framework/Thread.h"
#include "link/RequestCodes.h"
#include "mainwnd/MainWnd.h"
#include "tests/support/Resources.h"
#include "tests/support/Spooler.h"

// A main window object without a connection (an empty server name opens
// none), made the application's main window while the scope lasts.
class MainWndScope {
public:
    MainWndScope() : wnd(L"") { ZIVAVEvu.m_pMainWnd.store(&wnd); }
    ~MainWndScope() { ZIVAVEvu.m_pMainWnd.store(nullptr); }
    MainWndScope(const MainWndScope&) = delete;
    MainWndScope& operator=(const MainWndScope&) = delete;

    CMainWnd wnd;
};

// Serves one check request on this thread, as the dispatcher would; the tape
// width check gets the widths 263 and 264 as tape codes.
inline int ServeCheck(CMainWnd& wnd, int32_t code, const std::wstring& caption, LMRESPONSE& resp) {
    std::memset(&resp, 0, sizeof resp);
    if (code == LMCMD_TAPECHECK) {
        auto req = MakeRequest<LMREQ_TAPECHECK>(code);
        SetSlot(req.szCaption, caption);
        req.nSetWidth = 263;
        req.nLoadedWidth = 264;
        return wnd.DoTapeCheckRequest(req, resp);
    }
    auto req = MakeRequest<LMREQ_CAPTION>(code);
    SetSlot(req.szText, caption);
    return code == LMCMD_DAKOKUCHECK ? wnd.DoDakokuCheckRequest(req, resp) : wnd.DoSumijiCheckRequest(req, resp);
}

// Waits for the recorded thread as a request would (bounded), then forgets it.
inline void WaitRecordedThread(CMainWnd& wnd) { wnd.WaitRecordedThread(wnd.RecordedThread(), CDialogDeadline()); }

// Threads that do nothing until released (at the latest when the object goes,
// or after kParkedMs), standing for a recorded asynchronous dialog thread.
class ParkedThread {
public:
    static constexpr DWORD kParkedMs = 10000;

    ParkedThread() = default;
    ~ParkedThread() { ::SetEvent(m_release.Get()); }
    ParkedThread(const ParkedThread&) = delete;
    ParkedThread& operator=(const ParkedThread&) = delete;
    // Starts one more parked thread; null when it cannot be started.
    std::unique_ptr<CWinThread> Start() { return AfxBeginThread(&ThreadProc, m_release.Get()); }

private:
    static UINT ThreadProc(LPVOID release) {
        ::WaitForSingleObject(static_cast<HANDLE>(release), kParkedMs);
        return 0;
    }
    CHandle m_release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// The thread step seam, run by a function the test gives; restored when the
// scope ends. One scope at a time.
inline std::function<void(ThreadStep)> g_testStep;
inline void RunTestStep(ThreadStep step) {
    if (g_testStep) g_testStep(step);
}
class StepScope {
public:
    explicit StepScope(std::function<void(ThreadStep)> step) {
        g_testStep = std::move(step);
        SetThreadStepHook(&RunTestStep);
    }
    ~StepScope() {
        SetThreadStepHook(nullptr);
        g_testStep = nullptr;
    }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;
};

// Holds the nth thread that takes `step` there, until released (at the
// latest after kHoldMs).
class StepHold {
public:
    static constexpr DWORD kHoldMs = 10000;

    StepHold(ThreadStep step, int nth)
        : m_scope([this, step, nth](ThreadStep s) {
              if (s != step || ++m_count != nth) return;
              ::SetEvent(m_held.Get());
              ::WaitForSingleObject(m_release.Get(), kHoldMs);
          }) {}
    bool WaitHeld() const { return ::WaitForSingleObject(m_held.Get(), kHoldMs) == WAIT_OBJECT_0; }
    void Release() const { ::SetEvent(m_release.Get()); }

private:
    CHandle m_held{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CHandle m_release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> m_count{0};
    StepScope m_scope;  // last: hooked once the events exist, unhooked first
};

// Runs `action` on a thread of its own after `delayMs`; joined when it goes.
class Later {
public:
    Later(DWORD delayMs, std::function<void()> action)
        : m_thread([delayMs, action = std::move(action)] {
              ::Sleep(delayMs);
              action();
          }) {}
    ~Later() { m_thread.join(); }
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;

private:
    std::thread m_thread;
};
