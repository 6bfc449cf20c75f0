// Helpers of the framework tests: bounded waits that keep the calling thread's
// messages flowing, and a runner that takes a modal dialog onto a worker thread.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "framework/Thread.h"

namespace fwtest {

// Waits up to `ms` for `handle`, dispatching the calling thread's messages
// meanwhile (it may own a window that the other thread sends to). True when
// the handle was signalled.
inline bool WaitPumping(HANDLE handle, DWORD ms) {
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        const DWORD r = ::MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) return true;
        if (r != WAIT_OBJECT_0 + 1) return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// Polls `condition` every 10 ms for up to `ms`, dispatching messages meanwhile.
inline bool PollPumping(const std::function<bool()>& condition, DWORD ms) {
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    for (;;) {
        if (condition()) return true;
        if (::GetTickCount64() >= deadline) return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    }
}

// Runs `body` (normally a DoModal) on a worker thread started at construction.
//
// Bounded in every case: when the destructor finds the thread still running
// (the test's own logic failed to end the dialog), it ends every dialog of
// that thread with kWatchdogCode; if even that does not end the thread within
// a few seconds, it reports and ends the test process, because the dialog
// object on the test's stack must not be destroyed under a running dialog.
class ModalRunner {
public:
    static constexpr INT_PTR kWatchdogCode = 0x5A5A;
    static constexpr INT_PTR kNotRun = -0x1234;

    explicit ModalRunner(std::function<INT_PTR()> body) : m_body(std::move(body)) {
        m_thread = AfxBeginThread(&ModalRunner::ThreadProc, this);
        if (!m_thread) Abort("the modal runner's thread did not start");
    }
    ModalRunner(const ModalRunner&) = delete;
    ModalRunner& operator=(const ModalRunner&) = delete;

    ~ModalRunner() {
        if (m_thread->Wait(0) == WAIT_OBJECT_0) return;
        ::EnumThreadWindows(m_thread->GetThreadId(), &ModalRunner::EndDialogWindow, 0);
        if (!WaitPumping(m_thread->GetHandle(), 5000)) Abort("a dialog could not be ended");
    }

    // Waits, pumping, up to `ms` for the body to return.
    bool WaitDone(DWORD ms = 10000) { return WaitPumping(m_thread->GetHandle(), ms); }
    // What the body returned; kNotRun while it runs.
    INT_PTR Result() const { return m_result.load(); }
    DWORD ThreadId() const { return m_thread->GetThreadId(); }

private:
    static UINT ThreadProc(LPVOID p) {
        auto* self = static_cast<ModalRunner*>(p);
        self->m_result = self->m_body();
        return 0;
    }
    static BOOL CALLBACK EndDialogWindow(HWND hWnd, LPARAM) {
        wchar_t cls[16] = {};
        ::GetClassNameW(hWnd, cls, 16);
        if (std::wstring(cls) == L"#32770") ::EndDialog(hWnd, kWatchdogCode);
        ::PostMessageW(hWnd, WM_NULL, 0, 0);
        return TRUE;
    }
    [[noreturn]] static void Abort(const char* why) {
        std::fprintf(stderr, "ModalRunner: %s; ending the test process\n", why);
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 99);
        for (;;) ::Sleep(INFINITE);
    }

    std::function<INT_PTR()> m_body;
    std::atomic<INT_PTR> m_result{kNotRun};
    std::unique_ptr<CWinThread> m_thread;
};

// Makes `module` the resource module for one scope, then restores the previous one.
class ResourceModuleScope {
public:
    explicit ResourceModuleScope(HINSTANCE module);
    ~ResourceModuleScope();
    ResourceModuleScope(const ResourceModuleScope&) = delete;
    ResourceModuleScope& operator=(const ResourceModuleScope&) = delete;

private:
    HINSTANCE m_previous;
};

// The tests' language resource library, loaded as a resource library beside
// the test executable; freed when the object goes.
class TestLanguageLibrary {
public:
    TestLanguageLibrary();
    ~TestLanguageLibrary();
    TestLanguageLibrary(const TestLanguageLibrary&) = delete;
    TestLanguageLibrary& operator=(const TestLanguageLibrary&) = delete;
    HINSTANCE Get() const { return m_module; }

private:
    HINSTANCE m_module = nullptr;
};

}  // namespace fwtest
