// In-process helpers: a modal dialog run on a thread of its own, as a dialog
// thread runs it, so the test thread can talk to it by messages; and the
// monitor's resources made the resource module for one scope.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "framework/ResourceModule.h"
#include "framework/Thread.h"
#include "tests/support/Process.h"

namespace progress {

class DialogThread {
public:
    static constexpr INT_PTR kNotDone = -0x7777;
    static constexpr INT_PTR kForcedEnd = -0x5A5A;

    explicit DialogThread(std::function<INT_PTR()> body) : m_body(std::move(body)) {
        m_thread = AfxBeginThread(&DialogThread::ThreadProc, this);
        if (!m_thread) Abort("the dialog thread did not start");
    }
    DialogThread(const DialogThread&) = delete;
    DialogThread& operator=(const DialogThread&) = delete;

    // Bounded: a dialog the test left open is ended here; if even that does
    // not end the thread, the test process ends, since the dialog object
    // would otherwise be destroyed under a running dialog.
    ~DialogThread() {
        if (m_thread->Wait(0) == WAIT_OBJECT_0) return;
        ::EnumThreadWindows(m_thread->GetThreadId(), &DialogThread::ForceEnd, 0);
        if (m_thread->Wait(5000) != WAIT_OBJECT_0) Abort("a dialog could not be ended");
    }

    // True when the body has returned within `ms`.
    bool Wait(DWORD ms) { return m_thread->Wait(ms) == WAIT_OBJECT_0; }
    INT_PTR Result() const { return m_result.load(); }

private:
    static UINT ThreadProc(LPVOID p) {
        auto* self = static_cast<DialogThread*>(p);
        self->m_result = self->m_body();
        return 0;
    }
    static BOOL CALLBACK ForceEnd(HWND hWnd, LPARAM) {
        ::EndDialog(hWnd, kForcedEnd);
        ::PostMessageW(hWnd, WM_NULL, 0, 0);
        return TRUE;
    }
    [[noreturn]] static void Abort(const char* why) {
        std::fprintf(stderr, "DialogThread: %s; ending the test process\n", why);
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 99);
        for (;;) ::Sleep(INFINITE);
    }

    std::function<INT_PTR()> m_body;
    std::atomic<INT_PTR> m_result{kNotDone};
    std::unique_ptr<CWinThread> m_thread;
};

// Makes `module` the resource module for one scope (null: the test program,
// which has no resources at all).
class ResourceScope {
public:
    explicit ResourceScope(HINSTANCE module) : m_previous(AfxGetResourceHandle()) {
        AfxSetResourceHandle(module ? module : ::GetModuleHandleW(nullptr));
    }
    ~ResourceScope() { AfxSetResourceHandle(m_previous); }
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};

// LabelMonitor.exe beside the test program, loaded for its resources only.
class MonitorResources {
public:
    MonitorResources() {
        const std::wstring exe = ModuleDir() + L"LabelMonitor.exe";
        m_module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    ~MonitorResources() {
        if (m_module) ::FreeLibrary(m_module);
    }
    MonitorResources(const MonitorResources&) = delete;
    MonitorResources& operator=(const MonitorResources&) = delete;
    HINSTANCE Get() const { return m_module; }

private:
    HINSTANCE m_module = nullptr;
};

// Polls `condition` every 10 ms for up to `ms`.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD ms) {
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    while (!condition()) {
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(10);
    }
    return true;
}

}  // namespace progress
