// The main window's dialog threads: starting them, waiting for them and
// ending them (main thread only). The hand-shake of an asynchronous start is
// described in AsyncDialog.h.
#include <algorithm>

#include "dialogs/AsyncDialog.h"
#include "mainwnd/MainWnd.h"

bool CMainWnd::RunSyncDialog(UINT (*proc)(LPVOID)) {
    std::unique_ptr<CWinThread> thread = AfxBeginThread(proc, this);
    if (!thread) return false;
    thread->Wait(INFINITE);
    return true;
}

bool CMainWnd::StartAsyncDialog(UINT (*proc)(LPVOID)) {
    // Suspended until its signal is registered: the thread may set it at once.
    std::unique_ptr<CWinThread> thread = AfxBeginThread(proc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) return false;
    const DWORD id = thread->GetThreadId();
    const CHandle published = m_startSignals.Register(id);
    thread->ResumeThread();
    if (published) {
        const HANDLE handles[] = {published.Get(), thread->GetHandle()};
        WaitServingSentMessages(handles, 2, kPublishWaitMs);
    } else {
        const HANDLE handles[] = {thread->GetHandle()};
        WaitServingSentMessages(handles, 1, kPublishWaitMs);
    }
    m_startSignals.Unregister(id);
    // The earlier thread is not waited for here; it is kept so that the main
    // window can end it before it goes (EndDialogThreads).
    std::erase_if(m_arrUnwaitedThreads, [](const auto& t) { return t->Wait(0) == WAIT_OBJECT_0; });
    if (m_pDlgThread) m_arrUnwaitedThreads.push_back(std::move(m_pDlgThread));
    m_pDlgThread = std::move(thread);
    return true;
}

void CMainWnd::WaitRecordedThread() {
    if (!m_pDlgThread) return;
    m_pDlgThread->Wait(INFINITE);
    m_pDlgThread.reset();
}

bool CMainWnd::EndDialogThreads(DWORD timeoutMs) {
    // Every progress dialog still up, also one a later open replaced in its
    // slot, is told to end; one that is not up yet ends as it comes up.
    m_pTapeFeedDlg.Close();
    m_pPrintingDlg.Close();
    m_pDakokuPrintDlg.Close();
    if (m_pDlgThread) {
        m_arrUnwaitedThreads.push_back(std::move(m_pDlgThread));
    }
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    while (!m_arrUnwaitedThreads.empty()) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        const HANDLE handles[] = {m_arrUnwaitedThreads.back()->GetHandle()};
        if (WaitServingSentMessages(handles, 1, left) != WAIT_OBJECT_0) return false;
        m_arrUnwaitedThreads.pop_back();
    }
    return true;
}
