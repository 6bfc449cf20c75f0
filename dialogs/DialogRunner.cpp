// Starting dialog threads and waiting for them (main thread only).
#include "mainwnd/MainWnd.h"

namespace {
// How long the main thread waits for a new asynchronous dialog thread to take
// its inputs, publish its dialog and initialise it. Nothing in that time waits
// for the main thread, so this bound only guards against a thread that is
// never scheduled; the dialog's end is not lost even then.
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
    // Once the dialog is published and initialised, a later request can end it
    // or update it, and the inputs it read can be rewritten.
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
