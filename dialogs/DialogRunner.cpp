// Starting dialog threads and waiting for them (main thread only).
#include "mainwnd/MainWnd.h"

namespace {
// How long the main thread waits for a new asynchronous dialog thread to take
// its inputs and publish its dialog. It does nothing else in that time (no
// window, no send), so this bound only guards against a thread that is never
// scheduled; the dialog's end is not lost even then.
constexpr DWORD kPublishWaitMs = 5000;
}  // namespace

bool CMainWnd::RunSyncDialog(UINT (*proc)(LPVOID)) {
    std::unique_ptr<CWinThread> thread = AfxBeginThread(proc, this);
    if (!thread) return false;
    thread->Wait(INFINITE);
    return true;
}

bool CMainWnd::StartAsyncDialog(UINT (*proc)(LPVOID)) {
    ::ResetEvent(m_evDialogPublished.Get());
    std::unique_ptr<CWinThread> thread = AfxBeginThread(proc, this);
    if (!thread) return false;
    // Once published, a later request can end the dialog, and the inputs it
    // read can be rewritten by the next request.
    const HANDLE handles[] = {m_evDialogPublished.Get(), thread->GetHandle()};
    ::WaitForMultipleObjects(2, handles, FALSE, kPublishWaitMs);
    m_pDlgThread = std::move(thread);  // the earlier thread is not waited for
    return true;
}

void CMainWnd::WaitRecordedThread() {
    if (!m_pDlgThread) return;
    m_pDlgThread->Wait(INFINITE);
    m_pDlgThread.reset();
}
