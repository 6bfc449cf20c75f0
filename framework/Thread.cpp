#include "framework/Thread.h"

#include <process.h>

#include <atomic>
#include <new>

namespace {

std::atomic<int> g_failNextStarts{0};
std::atomic<int> g_failNextResumes{0};

// Takes one pending failure request of `requests`, if any.
bool TakeInjectedFailure(std::atomic<int>& requests = g_failNextStarts) noexcept {
    int n = requests.load();
    while (n > 0) {
        if (requests.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

// What the new thread runs; the thread owns it once it has been let run.
struct StartBlock {
    AFX_THREADPROC proc;
    LPVOID param;
};

unsigned __stdcall ThreadEntry(void* p) {
    std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(p));
    try {
        return start->proc(start->param);
    } catch (...) {
        // Nothing escapes into the system's thread start.
        return kThreadExceptionExitCode;
    }
}

}  // namespace

void AfxFailNextThreadStarts(int n) noexcept { g_failNextStarts.store(n > 0 ? n : 0); }

void AfxFailNextThreadResumes(int n) noexcept { g_failNextResumes.store(n > 0 ? n : 0); }

DWORD CWinThread::ResumeThread() const noexcept {
    if (TakeInjectedFailure(g_failNextResumes)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return static_cast<DWORD>(-1);
    }
    return ::ResumeThread(m_hThread.Get());
}

std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD flags,
                                           LPSECURITY_ATTRIBUTES sa) noexcept {
    if (!proc) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (TakeInjectedFailure()) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Everything that can fail to allocate is made before the thread exists.
    std::unique_ptr<CWinThread> object(new (std::nothrow) CWinThread());
    std::unique_ptr<StartBlock> start(new (std::nothrow) StartBlock{proc, param});
    if (!object || !start) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    unsigned id = 0;
    // Suspended, so the priority is in place before the body runs.
    CHandle thread(
        reinterpret_cast<HANDLE>(::_beginthreadex(sa, stackSize, &ThreadEntry, start.get(), CREATE_SUSPENDED, &id)));
    if (!thread) return nullptr;
    ::SetThreadPriority(thread.Get(), priority);
    if (!(flags & CREATE_SUSPENDED) && ::ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) {
        // It never ran, so the start block is still ours to free.
        const DWORD error = ::GetLastError();
        ::TerminateThread(thread.Get(), 0);
        ::SetLastError(error);
        return nullptr;
    }
    // From here on the thread frees the start block when its body returns.
    start.release();  // NOLINT(bugprone-unused-return-value): ownership passed to the thread, which frees it
    object->m_hThread = std::move(thread);
    object->m_nThreadID = id;
    return object;
}
