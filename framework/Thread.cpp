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

}  // namespace

// What the new thread runs: its object's until a resume lets the thread run,
// the thread's from then on.
struct CWinThread::CStartBlock {
    AFX_THREADPROC proc;
    LPVOID param;

    static unsigned __stdcall Entry(void* p) {
        const std::unique_ptr<CStartBlock> start(static_cast<CStartBlock*>(p));
        try {
            return start->proc(start->param);
        } catch (...) {
            // Nothing escapes into the system's thread start.
            return kThreadExceptionExitCode;
        }
    }
};

CWinThread::CWinThread() noexcept = default;

CWinThread::~CWinThread() = default;

void AfxFailNextThreadStarts(int n) noexcept { g_failNextStarts.store(n > 0 ? n : 0); }

void AfxFailNextThreadResumes(int n) noexcept { g_failNextResumes.store(n > 0 ? n : 0); }

DWORD CWinThread::ResumeThread() noexcept {
    if (TakeInjectedFailure(g_failNextResumes)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return static_cast<DWORD>(-1);
    }
    return LetRun();
}

DWORD CWinThread::LetRun() noexcept {
    // The thread's before it can run; back here when it cannot.
    CStartBlock* start = m_pStart.release();
    const DWORD previous = ::ResumeThread(m_hThread.Get());
    if (previous == static_cast<DWORD>(-1)) m_pStart.reset(start);
    return previous;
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
    if (object) object->m_pStart.reset(new (std::nothrow) CWinThread::CStartBlock{proc, param});
    if (!object || !object->m_pStart) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    unsigned id = 0;
    // Suspended, so the priority is in place before the body runs.
    object->m_hThread.Reset(reinterpret_cast<HANDLE>(::_beginthreadex(sa, stackSize, &CWinThread::CStartBlock::Entry,
                                                                      object->m_pStart.get(), CREATE_SUSPENDED, &id)));
    if (!object->m_hThread) return nullptr;
    object->m_nThreadID = id;
    ::SetThreadPriority(object->GetHandle(), priority);
    if (!(flags & CREATE_SUSPENDED) && object->LetRun() == static_cast<DWORD>(-1)) {
        // It never ran: the object, going now, frees the start block.
        const DWORD error = ::GetLastError();
        ::TerminateThread(object->GetHandle(), 0);
        ::SetLastError(error);
        return nullptr;
    }
    return object;
}
