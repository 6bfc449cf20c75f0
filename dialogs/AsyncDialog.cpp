#include "dialogs/AsyncDialog.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "dialogs/ThreadSteps.h"
#include "mainwnd/MainWnd.h"  // the main window's side of the unit is here (one unit, one file)
#include "mainwnd/WindowMessages.h"

// The start.

CAsyncStart::CAsyncStart(CAsyncInputs inputs)
    : m_inputs(std::move(inputs)), m_ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void CAsyncStart::SetReady() const {
    m_bUp.store(true);
    EndLateCount();
    ReleaseWait();
}

void CAsyncStart::ReleaseWait() const {
    if (m_ready) ::SetEvent(m_ready.Get());
}

void CAsyncStart::GiveUp() const {
    if (m_bGivenUp.exchange(true)) return;
    int waited = kWaited;
    // A thread that has not installed its hook yet installs it as a late one.
    m_nHookState.compare_exchange_strong(waited, kGivenUp);
    if (m_bUp.load()) return;
    // Counted before the mark, so that SetReady, in between or after, counts
    // it down exactly once.
    CountLateDialog(+1);
    m_bCountedLate.store(true);
    if (m_bUp.load()) EndLateCount();
}

void CAsyncStart::EndLateCount() const {
    if (m_bCountedLate.exchange(false)) CountLateDialog(-1);
}

void CAsyncStart::HandedOff() {
    m_bHandedOff.store(true);
    SetReady();
}

bool CAsyncStart::ClaimHookSlot() {
    int waited = kWaited;
    return m_nHookState.compare_exchange_strong(waited, kClaimed);
}

DWORD CDialogDeadline::Left() const {
    const ULONGLONG now = ::GetTickCount64();
    return now >= m_nAt ? 0 : static_cast<DWORD>(m_nAt - now);
}

bool CAsyncStart::Withdraw() const {
    if (m_bWithdrawn.exchange(true)) return false;
    if (CDialogSlot* slot = Slot()) slot->Withdraw(*this);
    SetReady();
    return true;
}

CWithdrawal::~CWithdrawal() {
    if (m_start.Withdraw()) Step(ThreadStep::Withdrawn);
    RemoveOwnHook();
}

// The slot.

namespace {

// Sends `message` to a dialog's window and waits up to `timeoutMs` for its
// thread to handle it. A thread held up longer (inside a system call that does
// not return) does not hold the request up: the message is then queued for it
// as a notification, so it is still handled, after what was sent before it
// and before what is sent after it; with no time left it is queued at once.
// 0 when the window is gone or the thread did not answer in time.
LRESULT SendToDialog(HWND target, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs) {
    if (timeoutMs == 0) {
        ::SendNotifyMessageW(target, message, wParam, lParam);
        return 0;
    }
    DWORD_PTR result = 0;
    ::SetLastError(ERROR_SUCCESS);  // a failure that sets no error is no time-out
    if (::SendMessageTimeoutW(target, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &result) != 0)
        return static_cast<LRESULT>(result);
    if (::GetLastError() == ERROR_TIMEOUT) ::SendNotifyMessageW(target, message, wParam, lParam);
    return 0;
}

}  // namespace

void CDialogSlot::Reserve(const std::shared_ptr<CAsyncStart>& start) {
    std::lock_guard lock(m_lock);
    start->m_pSlot.store(this);
    if (m_bClosed) start->m_bEndRequested.store(true);
    const CAsyncStart* replaced = m_current.start.get();
    if (m_current.start) m_arrReplaced.push_back(std::move(m_current));
    m_current = Entry{start};
    m_current.replaced = replaced;
}

void CDialogSlot::Unreserve(const CAsyncStart& start) {
    std::lock_guard lock(m_lock);
    if (m_current.start.get() != &start) return;
    const CAsyncStart* replaced = m_current.replaced;
    m_current = Entry{};
    const auto it = std::find_if(m_arrReplaced.begin(), m_arrReplaced.end(),
                                 [replaced](const Entry& e) { return e.start.get() == replaced; });
    if (replaced == nullptr || it == m_arrReplaced.end()) return;
    m_current = std::move(*it);
    m_arrReplaced.erase(it);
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

bool CDialogSlot::WindowUp(const CAsyncStart& start, HWND hWnd, std::vector<CHeldMessage>* held) {
    std::lock_guard lock(m_lock);
    if (Entry* e = Find(start)) {
        e->hWnd = hWnd;
        if (held) held->swap(e->held);
        e->held.clear();
    }
    return start.EndRequested();
}

void CDialogSlot::Withdraw(const CAsyncStart& start) {
    std::lock_guard lock(m_lock);
    std::erase_if(m_arrReplaced, [&start](const Entry& e) { return e.start.get() == &start; });
    if (m_current.start.get() == &start) m_current = Entry{};
}

void CDialogSlot::End(const CDialogDeadline& deadline) {
    HWND target = nullptr;
    {
        std::lock_guard lock(m_lock);
        if (!m_current.start) return;
        // Marked under the lock: a window not up yet sees the mark in WindowUp.
        m_current.start->m_bEndRequested.store(true);
        target = m_current.hWnd;
        m_current = Entry{};
    }
    if (target) SendToDialog(target, WM_LM_ENDDIALOG, 0, 0, deadline.Left());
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
    if (result) *result = 0;
    HWND target = nullptr;
    {
        std::lock_guard lock(m_lock);
        if (!m_current.start) return false;
        target = m_current.hWnd;
        if (!target) {
            // Kept under the lock that WindowUp takes: the dialog either finds
            // it there or has its window known, and the send goes to it.
            std::vector<CHeldMessage>& held = m_current.held;
            std::erase_if(held, [message](const CHeldMessage& m) { return m.message == message; });
            held.push_back({message, wParam, lParam});
            return true;
        }
    }
    const LRESULT r = SendToDialog(target, message, wParam, lParam, kDialogAnswerMs);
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
    const CWithdrawal withdrawal(*m_start);
    return DoModal();
}

BOOL CAsyncDialog::OnInitDialog() {
    if (!CLMDialog::OnInitDialog()) return FALSE;  // a control could not be bound: the dialog has ended
    OnPrepare();
    if (m_start) {
        CDialogSlot* slot = m_start->Slot();
        std::vector<CHeldMessage> held;
        const bool endAsked = slot ? slot->WindowUp(*m_start, m_hWnd, &held) : m_start->EndRequested();
        if (endAsked) {
            EndDialog(IDOK);
            m_start->SetReady();
            return TRUE;
        }
        // Sent while the window did not exist yet (after a start the main
        // thread gave up on): the last of each, before anything sent later.
        for (const CHeldMessage& m : held) SendMessage(m.message, m.wParam, m.lParam);
    }
    Step(ThreadStep::WindowUp);
    AnnounceShown();
    if (m_start) {
        // No hook matched (it was removed, or never installed): the dialog
        // comes forward by the same caption rule.
        if (!m_start->WasHandedOff()) BringForwardIfCurrent(m_hWnd);
        m_start->SetReady();
    }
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

void CAsyncStarts::Hand(DWORD threadId, std::shared_ptr<CAsyncStart> start) {
    std::lock_guard lock(m_lock);
    m_handed[threadId] = std::move(start);
}

std::shared_ptr<CAsyncStart> CAsyncStarts::Take(DWORD threadId) {
    std::lock_guard lock(m_lock);
    const auto it = m_handed.find(threadId);
    if (it == m_handed.end()) return nullptr;
    std::shared_ptr<CAsyncStart> start = std::move(it->second);
    m_handed.erase(it);
    return start;
}

UINT RunAsyncDialogThread(LPVOID pMainWnd, DialogThreadKind kind, AsyncDialogRun run) {
    Step(ThreadStep::ThreadStarted);
    try {
        CMainWnd& wnd = *static_cast<CMainWnd*>(pMainWnd);
        const std::shared_ptr<CAsyncStart> start = wnd.m_asyncStarts.Take();
        if (start) {
            const CWithdrawal withdrawal(*start);
            const CDialogHook hook(&DialogHookProc, kind, start.get());
            run(start);
        }
    } catch (...) {
        // Nothing escapes the thread; the scopes above have withdrawn the
        // start and removed the hook.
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
    CAsyncStarts& starts = m_asyncStarts;
    starts.Hand(id, start);
    slot.Reserve(start);
    // Recorded before anything can be served: a request nested in the wait
    // below finds this thread in m_pDlgThread.
    CNumberedThread replaced{starts.m_nRecorded, std::move(m_pDlgThread)};
    m_pDlgThread = std::move(thread);
    starts.m_nRecorded = ++starts.m_nLastNumber;
    Step(ThreadStep::StartResuming);
    if (m_pDlgThread->ResumeThread() == static_cast<DWORD>(-1)) {
        // The thread never ran and never will: nothing of this start is left
        // (its object frees the start block; framework/Thread.h says what the
        // C runtime keeps). The thread it replaced is the recorded one again,
        // and the dialog it replaced the slot's.
        ::TerminateThread(m_pDlgThread->GetHandle(), 0);
        m_pDlgThread->Wait(kDialogThreadsEndMs);
        m_pDlgThread = std::move(replaced.thread);
        starts.m_nRecorded = replaced.nNumber;
        starts.Take(id);
        slot.Unreserve(*start);
        start->SetReady();
        return false;
    }
    std::erase_if(starts.m_arrReplaced, [](const CNumberedThread& t) { return t.thread->Wait(0) == WAIT_OBJECT_0; });
    if (replaced.thread) starts.m_arrReplaced.push_back(std::move(replaced));

    starts.m_pending = CAsyncStarts::Pending{start, ::GetTickCount64() + kStartWaitMs};
    // However the wait ends, no later request finds this start pending; a
    // request served in the wait may have finished it, and started its own.
    struct NoLongerPending {
        CAsyncStarts& starts;
        const CAsyncStart* start;
        ~NoLongerPending() {
            if (starts.m_pending.start.get() == start) starts.m_pending = CAsyncStarts::Pending{};
        }
    } noLongerPending{starts, start.get()};
    Step(ThreadStep::StartWaiting);
    const HANDLE ready = start->ReadySignal();
    if (WaitServingSentMessages(&ready, 1, kStartWaitMs) == WAIT_TIMEOUT) start->GiveUp();
    return true;
}

void CMainWnd::FinishPendingStart() {
    CAsyncStarts& starts = m_asyncStarts;
    if (!starts.m_pending.start) return;
    const CAsyncStarts::Pending pending = std::exchange(starts.m_pending, CAsyncStarts::Pending{});
    Step(ThreadStep::StartFinishing);
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now >= pending.deadline ? 0 : static_cast<DWORD>(pending.deadline - now);
    if (::WaitForSingleObject(pending.start->ReadySignal(), left) == WAIT_TIMEOUT) pending.start->GiveUp();
    // The outer start then returns at once, whatever its thread does next.
    pending.start->ReleaseWait();
}

uint64_t CMainWnd::RecordedThread() const { return m_pDlgThread ? m_asyncStarts.m_nRecorded : 0; }

void CMainWnd::WaitRecordedThread(uint64_t number, const CDialogDeadline& deadline) {
    if (number == 0) return;
    std::vector<CNumberedThread>& replaced = m_asyncStarts.m_arrReplaced;
    if (m_pDlgThread && m_asyncStarts.m_nRecorded == number) {
        // A thread that does not end in time is kept among those the window's
        // end waits for once more; the request goes on.
        if (m_pDlgThread->Wait(deadline.Left()) != WAIT_OBJECT_0) replaced.push_back({number, std::move(m_pDlgThread)});
        m_pDlgThread.reset();
        m_asyncStarts.m_nRecorded = 0;
        return;
    }
    // A start served inside one of the request's sends has recorded a newer
    // thread and moved this one here; a request served there that waited for
    // it may have forgotten it already. The newer thread stays recorded.
    const auto it = std::find_if(replaced.begin(), replaced.end(),
                                 [number](const CNumberedThread& t) { return t.nNumber == number; });
    if (it != replaced.end() && it->thread->Wait(deadline.Left()) == WAIT_OBJECT_0) replaced.erase(it);
}

bool CMainWnd::EndDialogThreads(DWORD timeoutMs) {
    // Every progress dialog still up, also one a later open replaced in its
    // slot, is told to end; one that is not up yet ends as it comes up.
    m_pTapeFeedDlg.Close();
    m_pPrintingDlg.Close();
    m_pDakokuPrintDlg.Close();
    const CDialogDeadline deadline(timeoutMs);
    // Taken out of the bookkeeping before each wait: a start served inside it
    // changes only the bookkeeping, and its thread is taken next round.
    std::vector<CNumberedThread> threads;
    for (;;) {
        CAsyncStarts& starts = m_asyncStarts;
        std::move(starts.m_arrReplaced.begin(), starts.m_arrReplaced.end(), std::back_inserter(threads));
        starts.m_arrReplaced.clear();
        if (m_pDlgThread) threads.push_back({starts.m_nRecorded, std::move(m_pDlgThread)});
        starts.m_nRecorded = 0;
        if (threads.empty()) return true;
        const HANDLE handles[] = {threads.back().thread->GetHandle()};
        if (WaitServingSentMessages(handles, 1, deadline.Left()) != WAIT_OBJECT_0) {
            // Still running: kept, so that a later end waits for them again.
            std::move(threads.begin(), threads.end(), std::back_inserter(starts.m_arrReplaced));
            return false;
        }
        threads.pop_back();
    }
}
