#include "dialogs/AsyncDialog.h"

#include <algorithm>
#include <utility>

#include "dialogs/ThreadSteps.h"
#include "mainwnd/MainWnd.h"
#include "mainwnd/WindowMessages.h"

// The start block.

CAsyncStart::CAsyncStart(CAsyncInputs inputs)
    : m_inputs(std::move(inputs)), m_ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void CAsyncStart::SetReady() const {
    if (m_ready) ::SetEvent(m_ready.Get());
}

void CAsyncStart::Finish() const {
    if (CDialogSlot* slot = Slot()) slot->Withdraw(*this);
    SetReady();
}

// The slot.

namespace {

// Sends `message` to a dialog's window and waits up to kDialogAnswerMs for its
// thread to handle it. A thread held up longer (inside a system call that does
// not return) does not hold the request up: the message is then queued for it
// as a notification, so it is still handled, after what was sent before it
// and before what is sent after it. 0 when the window is gone or the thread
// did not answer in time.
LRESULT SendToDialog(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutW(target, message, wParam, lParam, SMTO_NORMAL, kDialogAnswerMs, &result) != 0)
        return static_cast<LRESULT>(result);
    if (::GetLastError() == ERROR_TIMEOUT) ::SendNotifyMessageW(target, message, wParam, lParam);
    return 0;
}

}  // namespace

void CDialogSlot::Reserve(const std::shared_ptr<CAsyncStart>& start) {
    std::lock_guard lock(m_lock);
    start->m_pSlot.store(this);
    if (m_bClosed) start->m_bEndRequested.store(true);
    if (m_current.start) m_arrReplaced.push_back(std::move(m_current));
    m_current = Entry{start};
}

CDialogSlot::Entry* CDialogSlot::Find(const CAsyncStart& start) {
    if (m_current.start.get() == &start) return &m_current;
    const auto it = std::find_if(m_arrReplaced.begin(), m_arrReplaced.end(),
                                 [&start](const Entry& e) { return e.start.get() == &start; });
    return it == m_arrReplaced.end() ? nullptr : &*it;
}

void CDialogSlot::Publish(const CAsyncStart& start, CAsyncDialog* dialog) {
    std::lock_guard lock(m_lock);
    if (Entry* e = Find(start)) e->dialog = dialog;
}

bool CDialogSlot::WindowUp(const CAsyncStart& start, HWND hWnd) {
    std::lock_guard lock(m_lock);
    if (Entry* e = Find(start)) e->hWnd = hWnd;
    return start.EndRequested();
}

void CDialogSlot::Withdraw(const CAsyncStart& start) {
    std::lock_guard lock(m_lock);
    std::erase_if(m_arrReplaced, [&start](const Entry& e) { return e.start.get() == &start; });
    if (m_current.start.get() == &start) m_current = Entry{};
}

void CDialogSlot::End() {
    HWND target = nullptr;
    {
        std::lock_guard lock(m_lock);
        if (!m_current.start) return;
        // Marked under the lock: a window not up yet sees the mark in WindowUp.
        m_current.start->m_bEndRequested.store(true);
        target = m_current.hWnd;
        m_current = Entry{};
    }
    if (target) SendToDialog(target, WM_LM_ENDDIALOG, 0, 0);
}

void CDialogSlot::Close() {
    std::vector<HWND> targets;
    {
        std::lock_guard lock(m_lock);
        m_bClosed = true;
        if (m_current.start) m_arrReplaced.push_back(std::move(m_current));
        m_current = Entry{};
        for (const Entry& e : m_arrReplaced) {
            e.start->m_bEndRequested.store(true);
            if (e.hWnd) targets.push_back(e.hWnd);
        }
    }
    // Posted: no dialog thread can hold the main thread up here.
    for (HWND target : targets) ::PostMessageW(target, WM_LM_ENDDIALOG, 0, 0);
}

bool CDialogSlot::Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const HWND target = Window();
    if (!target) return false;
    const LRESULT r = SendToDialog(target, message, wParam, lParam);
    if (result) *result = r;
    return true;
}

bool CDialogSlot::IsSet() const {
    std::lock_guard lock(m_lock);
    return m_current.start != nullptr;
}

HWND CDialogSlot::Window() const {
    std::lock_guard lock(m_lock);
    return m_current.hWnd;
}

bool CDialogSlot::Peek(HWND* window) const {
    std::lock_guard lock(m_lock);
    *window = m_current.hWnd;
    return m_current.start != nullptr;
}

// The dialog's side.

namespace {
const MessageEntry<CAsyncDialog> kMessages[] = {
    {WM_LM_ENDDIALOG, &CAsyncDialog::OnLMEndDialog},
};
}  // namespace

CAsyncDialog::CAsyncDialog(UINT templateId, std::wstring title, HWND parent)
    : CLMDialog(templateId, std::move(title), parent) {}

INT_PTR CAsyncDialog::RunFor(std::shared_ptr<CAsyncStart> start) {
    m_start = std::move(start);
    if (CDialogSlot* slot = m_start->Slot()) slot->Publish(*m_start, this);
    Step(ThreadStep::Published);
    struct Finish {
        const CAsyncStart& start;
        ~Finish() {
            start.Finish();
            Step(ThreadStep::Withdrawn);
        }
    } finish{*m_start};
    return DoModal();
}

BOOL CAsyncDialog::OnInitDialog() {
    if (!CLMDialog::OnInitDialog()) return FALSE;  // a control could not be bound: the dialog has ended
    OnPrepare();
    if (m_start) {
        CDialogSlot* slot = m_start->Slot();
        const bool endAsked = slot ? slot->WindowUp(*m_start, m_hWnd) : m_start->EndRequested();
        if (endAsked) {
            EndDialog(IDOK);
            m_start->SetReady();
            return TRUE;
        }
    }
    Step(ThreadStep::WindowUp);
    AnnounceShown();
    if (m_start) m_start->SetReady();
    Step(ThreadStep::Announced);
    OnShown();
    return TRUE;
}

LRESULT CAsyncDialog::OnLMEndDialog(WPARAM, LPARAM) {
    EndDialog(IDOK);
    return 0;
}

bool CAsyncDialog::OnDialogMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    return DispatchTable(this, kMessages, m, w, l, r) || CLMDialog::OnDialogMsg(m, w, l, r);
}

// The thread body.

void CAsyncStarts::Add(DWORD threadId, std::shared_ptr<CAsyncStart> start) {
    std::lock_guard lock(m_lock);
    m_starts[threadId] = std::move(start);
}

std::shared_ptr<CAsyncStart> CAsyncStarts::Take(DWORD threadId) {
    std::lock_guard lock(m_lock);
    const auto it = m_starts.find(threadId);
    if (it == m_starts.end()) return nullptr;
    std::shared_ptr<CAsyncStart> start = std::move(it->second);
    m_starts.erase(it);
    return start;
}

UINT RunAsyncDialogThread(LPVOID pMainWnd, DialogThreadKind kind, AsyncDialogRun run) {
    Step(ThreadStep::ThreadStarted);
    try {
        CMainWnd& wnd = *static_cast<CMainWnd*>(pMainWnd);
        const std::shared_ptr<CAsyncStart> start = wnd.m_asyncStarts.Take();
        if (start) {
            struct Finish {
                const CAsyncStart& start;
                ~Finish() { start.Finish(); }
            } finish{*start};
            CDialogHook hook(&DialogHookProc, kind, start.get());
            run(start);
            hook.Remove();
        }
    } catch (...) {
        // Nothing escapes the thread; the scopes above have finished the start
        // and removed the hook.
    }
    Step(ThreadStep::ThreadEnding);
    return 0;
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

// The main window's side (main thread only).

bool CMainWnd::StartAsyncDialog(UINT (*proc)(LPVOID), CDialogSlot& slot) {
    auto start =
        std::make_shared<CAsyncStart>(CAsyncInputs{m_strTitle.Get(), m_nPrintCount, m_bPrintingAlt, m_nFeedMode});
    if (!start->ReadySignal()) return false;
    Step(ThreadStep::StartCreating);
    std::unique_ptr<CWinThread> thread = AfxBeginThread(proc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) return false;
    const DWORD id = thread->GetThreadId();
    m_asyncStarts.Add(id, start);
    slot.Reserve(start);
    Step(ThreadStep::StartResuming);
    if (thread->ResumeThread() == static_cast<DWORD>(-1)) {
        // The thread never ran and never will: nothing of this start is left.
        ::TerminateThread(thread->GetHandle(), 0);
        thread->Wait(kDialogThreadsEndMs);
        m_asyncStarts.Take(id);
        start->Finish();
        return false;
    }
    // Recorded before anything can be served: a request nested in the wait
    // below finds this thread in m_pDlgThread.
    std::erase_if(m_arrUnwaitedThreads, [](const auto& t) { return t->Wait(0) == WAIT_OBJECT_0; });
    if (m_pDlgThread) m_arrUnwaitedThreads.push_back(std::move(m_pDlgThread));
    m_pDlgThread = std::move(thread);

    PendingStart pending{start, ::GetTickCount64() + kStartWaitMs};
    m_pPendingStart = &pending;
    Step(ThreadStep::StartWaiting);
    const HANDLE ready = start->ReadySignal();
    WaitServingSentMessages(&ready, 1, kStartWaitMs);
    // A request served in the wait may have finished this start already.
    if (m_pPendingStart == &pending) m_pPendingStart = nullptr;
    return true;
}

void CMainWnd::FinishPendingStart() {
    PendingStart* pending = m_pPendingStart;
    if (!pending) return;
    m_pPendingStart = nullptr;
    Step(ThreadStep::StartFinishing);
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now >= pending->deadline ? 0 : static_cast<DWORD>(pending->deadline - now);
    ::WaitForSingleObject(pending->start->ReadySignal(), left);
    // The outer start then returns at once, whatever its thread does next.
    pending->start->SetReady();
}

void CMainWnd::WaitRecordedThread(DWORD id) {
    if (id == 0) return;
    if (m_pDlgThread && m_pDlgThread->GetThreadId() == id) {
        // A thread that does not end in time is kept among those the window's
        // end waits for once more; the request goes on.
        if (m_pDlgThread->Wait(kDialogThreadsEndMs) != WAIT_OBJECT_0)
            m_arrUnwaitedThreads.push_back(std::move(m_pDlgThread));
        m_pDlgThread.reset();
        return;
    }
    // A start served inside one of the request's sends has recorded a newer
    // thread and moved this one here; a request served there that waited for
    // it may have forgotten it already. The newer thread stays recorded.
    const auto it = std::find_if(m_arrUnwaitedThreads.begin(), m_arrUnwaitedThreads.end(),
                                 [id](const auto& t) { return t->GetThreadId() == id; });
    if (it != m_arrUnwaitedThreads.end() && (*it)->Wait(kDialogThreadsEndMs) == WAIT_OBJECT_0)
        m_arrUnwaitedThreads.erase(it);
}

bool CMainWnd::EndDialogThreads(DWORD timeoutMs) {
    // Every progress dialog still up, also one a later open replaced in its
    // slot, is told to end; one that is not up yet ends as it comes up.
    m_pTapeFeedDlg.Close();
    m_pPrintingDlg.Close();
    m_pDakokuPrintDlg.Close();
    if (m_pDlgThread) m_arrUnwaitedThreads.push_back(std::move(m_pDlgThread));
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
