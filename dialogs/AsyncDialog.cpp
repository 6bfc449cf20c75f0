#include "dialogs/AsyncDialog.h"

#include <algorithm>

#include "mainwnd/MainWnd.h"
#include "mainwnd/WindowMessages.h"

CHandle CStartSignals::Register(DWORD threadId) {
    CHandle signal(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (signal) {
        std::lock_guard lock(m_lock);
        m_signals[threadId] = signal.Get();
    }
    return signal;
}

void CStartSignals::Unregister(DWORD threadId) {
    std::lock_guard lock(m_lock);
    m_signals.erase(threadId);
}

void CStartSignals::Signal() {
    std::lock_guard lock(m_lock);
    const auto it = m_signals.find(::GetCurrentThreadId());
    if (it == m_signals.end()) return;
    ::SetEvent(it->second);
    m_signals.erase(it);
}

DWORD WaitServingSentMessages(const HANDLE* handles, DWORD count, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        const DWORD r = ::MsgWaitForMultipleObjectsEx(count, handles, left, QS_SENDMESSAGE, 0);
        if (r != WAIT_OBJECT_0 + count) return r;
        // Only sent messages are handled here; nothing is taken off the queue.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void CDialogSlot::Publish(CDialog* dialog, std::atomic<bool>* endFlag) {
    std::lock_guard lock(m_lock);
    if (m_bClosed) endFlag->store(true);
    if (m_pDialog) m_arrReplaced.push_back({m_pDialog, m_pEndFlag, m_hWnd});
    m_pDialog = dialog;
    m_pEndFlag = endFlag;
    m_hWnd = nullptr;
}

bool CDialogSlot::WindowUp(CDialog* dialog, HWND hWnd, std::atomic<bool>* endFlag) {
    std::lock_guard lock(m_lock);
    if (m_pDialog == dialog) m_hWnd = hWnd;
    for (Entry& e : m_arrReplaced)
        if (e.dialog == dialog) e.hWnd = hWnd;
    return endFlag->load();
}

void CDialogSlot::Withdraw(CDialog* dialog) {
    std::lock_guard lock(m_lock);
    std::erase_if(m_arrReplaced, [dialog](const Entry& e) { return e.dialog == dialog; });
    if (m_pDialog != dialog) return;
    m_pDialog = nullptr;
    m_pEndFlag = nullptr;
    m_hWnd = nullptr;
}

void CDialogSlot::End() {
    HWND target = nullptr;
    {
        std::lock_guard lock(m_lock);
        if (!m_pDialog) return;
        // Marked under the lock: the dialog cannot be destroyed meanwhile, and a
        // window that is not up yet sees the mark in WindowUp.
        m_pEndFlag->store(true);
        target = m_hWnd;
        m_pDialog = nullptr;
        m_pEndFlag = nullptr;
        m_hWnd = nullptr;
    }
    if (target) ::SendMessageW(target, WM_LM_ENDDIALOG, 0, 0);
}

void CDialogSlot::Close() {
    std::vector<HWND> targets;
    {
        std::lock_guard lock(m_lock);
        m_bClosed = true;
        if (m_pDialog) m_arrReplaced.push_back({m_pDialog, m_pEndFlag, m_hWnd});
        m_pDialog = nullptr;
        m_pEndFlag = nullptr;
        m_hWnd = nullptr;
        for (const Entry& e : m_arrReplaced) {
            e.endFlag->store(true);
            if (e.hWnd) targets.push_back(e.hWnd);
        }
    }
    for (HWND target : targets) ::PostMessageW(target, WM_LM_ENDDIALOG, 0, 0);
}

bool CDialogSlot::Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    HWND target = Window();
    if (!target) return false;
    const LRESULT r = ::SendMessageW(target, message, wParam, lParam);
    if (result) *result = r;
    return true;
}

bool CDialogSlot::IsSet() const {
    std::lock_guard lock(m_lock);
    return m_pDialog != nullptr;
}

HWND CDialogSlot::Window() const {
    std::lock_guard lock(m_lock);
    return m_hWnd;
}

// The main window's side (main thread only): starting an asynchronous dialog
// thread, waiting for the recorded one, and ending them all before the window
// object goes.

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
