// Worker threads: a thread object that owns the thread's handle.
//
// How it works: AfxBeginThread creates the thread suspended, sets its priority
// and lets it run (unless the caller asked for CREATE_SUSPENDED). The returned
// object keeps the thread handle until the object itself is destroyed, so the
// handle can be waited on at any time, also long after the thread has ended.
// The object does not delete itself and does not wait when it is destroyed; it
// only closes its handle. What the thread is to run (its start block) is the
// object's until a resume lets the thread run, then the thread's, which frees
// it when its body returns; so the object frees it for a thread that never
// ran. An exception escaping the thread body is caught at the thread's entry
// and ends the thread with kThreadExceptionExitCode.
//
// A thread created suspended is either let run or terminated before its
// object goes. A thread terminated before it ran still leaves the C runtime's
// own block for it allocated: only the thread's return frees that.
#pragma once
#include <windows.h>

#include <memory>

#include "framework/Handle.h"

// Exit code of a thread whose body let an exception escape.
constexpr DWORD kThreadExceptionExitCode = 0xFFFFFFFFu;

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread;

// Starts proc(param) on a new thread with the given priority, stack size
// (0: the default), creation flags (CREATE_SUSPENDED keeps it suspended until
// ResumeThread) and security attributes. Null when the thread cannot be
// started (GetLastError tells why).
std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                                           UINT stackSize = 0, DWORD flags = 0,
                                           LPSECURITY_ATTRIBUTES sa = nullptr) noexcept;

class CWinThread {
public:
    ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    HANDLE GetHandle() const noexcept { return m_hThread.Get(); }
    DWORD GetThreadId() const noexcept { return m_nThreadID; }

    // WaitForSingleObject on the thread handle: WAIT_OBJECT_0 once the thread has ended.
    DWORD Wait(DWORD milliseconds) const noexcept { return ::WaitForSingleObject(m_hThread.Get(), milliseconds); }
    // The thread's exit code; FALSE when it cannot be read (STILL_ACTIVE while running).
    BOOL GetExitCode(DWORD* pExitCode) const noexcept { return ::GetExitCodeThread(m_hThread.Get(), pExitCode); }
    // Lets a thread started with CREATE_SUSPENDED run, handing it its start
    // block; the previous suspend count, or (DWORD)-1 (the block stays here).
    DWORD ResumeThread() noexcept;

private:
    friend std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD,
                                                      LPSECURITY_ATTRIBUTES) noexcept;
    struct CStartBlock;
    CWinThread() noexcept;
    DWORD LetRun() noexcept;

    CHandle m_hThread;
    DWORD m_nThreadID = 0;
    std::unique_ptr<CStartBlock> m_pStart;  // until a resume hands it to the thread
};

// Test seam: the next n calls of AfxBeginThread fail as if the system had
// refused the thread (null, ERROR_NOT_ENOUGH_MEMORY); 0 clears the request.
void AfxFailNextThreadStarts(int n) noexcept;
// Test seam: the next n calls of CWinThread::ResumeThread fail as if the
// system had refused them ((DWORD)-1, ERROR_ACCESS_DENIED; the thread stays
// suspended); 0 clears the request.
void AfxFailNextThreadResumes(int n) noexcept;
