// The asynchronous (progress) dialog as one unit: its start, the main
// window's slot that refers to it, the dialog's side of the hand-shake
// (CAsyncDialog), its thread body, and the main window's bookkeeping of the
// starts (CAsyncStarts). docs/architecture.md, "The asynchronous start", says
// why each step is where it is.
//
// How it works:
// 1. Main thread (CMainWnd::StartAsyncDialog): copies the dialog's inputs into
//    a start, creates the thread suspended, hands it the start, reserves the
//    dialog's slot for it, records the thread in m_pDlgThread and lets it
//    run. Then it waits, bounded and serving sent messages, for the start's
//    ready signal.
// 2. A request served inside that wait first finishes the pending start
//    (CMainWnd::FinishPendingStart): a bounded wait for the same signal that
//    serves nothing. The outer start then only returns.
// 3. Dialog thread (RunAsyncDialogThread): takes its start, installs its hook,
//    builds the dialog from the start's inputs and runs it (RunFor), published
//    in the reserved slot entry.
// 4. CAsyncDialog::OnInitDialog: OnPrepare, then the window goes into the slot.
//    An end asked for before that ends the dialog at once, never shown.
//    Otherwise the messages kept for the window are applied, and the dialog
//    announces itself; its hook brings it forward and then sets the ready
//    signal (should the hook not have matched, the dialog brings itself
//    forward by the same rule and sets it), then OnShown.
// 5. When the modal loop returns, however it ends, the start is withdrawn
//    (CWithdrawal: out of its slot, the signal set, the thread's hook removed)
//    while the dialog object still exists; the object goes last.
// 6. A start whose signal does not come within kStartWaitMs is given up on
//    (GiveUp): its dialog is late, and its hook takes no other thread's.
// An end (CDialogSlot::End) marks the start under the slot's lock and sends
// WM_LM_ENDDIALOG when the window is known by then; otherwise the dialog sees
// the mark in WindowUp and ends itself, so no end is lost in any order. A
// sheet count or a Cancel enabling sent before the window is known is kept
// for it. Every send to a dialog goes through SendToDialog
// (dialogs/AsyncDialog.cpp): an end within the request's one bound
// (CDialogDeadline), the others (Send) within kDialogAnswerMs each; the
// window's end (Close) posts.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dialogs/Foreground.h"  // the unit's dialogs come forward by the one rule: an edge of the include circle
#include "dialogs/LMDialog.h"
#include "framework/Handle.h"
#include "framework/Thread.h"

class CAsyncDialog;
class CDialogSlot;

// How long the main thread waits for a new asynchronous dialog to come up and
// be brought forward, and a request served meanwhile for that start to finish.
constexpr DWORD kStartWaitMs = 5000;

// How long one request waits, in all, for dialog threads: its sends to
// dialogs (an end, a sheet count, the cancel button's state) and its wait for
// the recorded thread share this bound (CDialogDeadline). A dialog thread
// that runs handles each at once; the bound is for one that is stuck.
constexpr DWORD kDialogAnswerMs = 5000;

// How long the main window, when it goes, waits for the dialog threads that
// are left, once they have been told to end.
constexpr DWORD kDialogThreadsEndMs = 5000;

// What an asynchronous dialog is built from, copied on the main thread before
// the dialog's thread runs.
struct CAsyncInputs {
    std::wstring title;
    int printCount = 0;
    int printingAlt = 0;
    int feedMode = 0;
};

// One start of an asynchronous dialog, shared by the main thread, the slot
// and the dialog's thread.
class CAsyncStart final : public HandOffListener {
public:
    explicit CAsyncStart(CAsyncInputs inputs);

    const CAsyncInputs& Inputs() const { return m_inputs; }
    // The ready signal (manual reset); null when it could not be made.
    HANDLE ReadySignal() const { return m_ready.Get(); }
    // The dialog is up and in front, or will never be: sets the ready signal,
    // and a late dialog no longer counts as coming up.
    void SetReady() const;
    // Main thread: lets the start's own wait go on, the dialog up or not (a
    // request served inside that wait has finished the start).
    void ReleaseWait() const;
    // Main thread: its wait ran out before the dialog was up. The dialog is
    // late from now on: counted as coming up (CountLateDialog) until it is
    // up or gone, and its hook, not installed yet, takes no other's.
    void GiveUp() const;
    // The slot that reserved this start, or null.
    CDialogSlot* Slot() const { return m_pSlot.load(); }
    // Takes the start out of its slot and sets the ready signal. True the
    // first time; a later call does nothing (CWithdrawal).
    bool Withdraw() const;
    // The hook brought the dialog forward.
    bool WasHandedOff() const { return m_bHandedOff.load(); }

    bool EndRequested() const override { return m_bEndRequested.load(); }
    void HandedOff() override;
    bool ClaimHookSlot() override;

private:
    friend class CDialogSlot;
    enum HookState : int { kWaited, kClaimed, kGivenUp };
    void EndLateCount() const;

    const CAsyncInputs m_inputs;
    CHandle m_ready;
    std::atomic<bool> m_bEndRequested{false};
    std::atomic<CDialogSlot*> m_pSlot{nullptr};
    std::atomic<bool> m_bHandedOff{false};
    mutable std::atomic<int> m_nHookState{kWaited};
    mutable std::atomic<bool> m_bUp{false};
    mutable std::atomic<bool> m_bGivenUp{false};
    mutable std::atomic<bool> m_bCountedLate{false};
    mutable std::atomic<bool> m_bWithdrawn{false};
};

// The end of a start's run, however its scope ends: the start is withdrawn
// and the thread's own hook removed. RunFor holds one around the modal loop,
// so both come before the dialog object goes; the thread body holds one for a
// run that never got that far (its dialog could not be built). The first of
// the two to end does the withdrawal.
class CWithdrawal {
public:
    explicit CWithdrawal(const CAsyncStart& start) : m_start(start) {}
    ~CWithdrawal();
    CWithdrawal(const CWithdrawal&) = delete;
    CWithdrawal& operator=(const CWithdrawal&) = delete;

private:
    const CAsyncStart& m_start;
};

// A message the main thread sent to a dialog whose window did not exist yet,
// kept for it: the last of each message.
struct CHeldMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// One request's bound on its sends to dialogs and its wait for the recorded
// thread, shared by all of them: a thread whose end used it up is not waited
// for again.
class CDialogDeadline {
public:
    explicit CDialogDeadline(DWORD ms = kDialogAnswerMs) : m_nAt(::GetTickCount64() + ms) {}
    // What is left of it, in ms.
    DWORD Left() const;

private:
    ULONGLONG m_nAt;
};

// A dialog thread with the number the main window knows it by. The numbers
// follow the order of the starts and never repeat; a system thread id does
// (a nested request may end a thread and a nested start get its id).
struct CNumberedThread {
    uint64_t nNumber = 0;
    std::unique_ptr<CWinThread> thread;
};

// The main window's reference to one kind of asynchronous dialog: the start
// it reserved last (the current entry) and the replaced ones still running.
class CDialogSlot {
public:
    // Main thread, before the start's thread runs: `start` becomes the current
    // entry; an earlier one is kept among the replaced. After Close() the start
    // is marked ended at once.
    void Reserve(const std::shared_ptr<CAsyncStart>& start);
    // Main thread, for a start whose thread never ran: the entry it replaced
    // is the current one again (when still there).
    void Unreserve(const CAsyncStart& start);
    // Dialog thread: the dialog run for `start`, and its window once it exists.
    // WindowUp returns true when the dialog has been asked to end, and hands
    // over the messages held for the window (Send).
    void Publish(const CAsyncStart& start, CAsyncDialog* dialog);
    bool WindowUp(const CAsyncStart& start, HWND hWnd, std::vector<CHeldMessage>* held = nullptr);
    // Dialog thread, after the modal loop: forgets `start`'s entry.
    void Withdraw(const CAsyncStart& start);

    // Main thread: ends the current dialog (marks it, and sends WM_LM_ENDDIALOG
    // once its window exists, within `deadline`) and empties the slot. No-op
    // when empty.
    void End(const CDialogDeadline& deadline = CDialogDeadline());
    // Main thread, when the main window goes: marks every entry ended, posts
    // WM_LM_ENDDIALOG to each window, and ends every later start at once.
    void Close();
    // Main thread: sends to the current dialog's window (SendToDialog, within
    // kDialogAnswerMs). A dialog reserved whose
    // window does not exist yet keeps the message (the last of each) until it
    // sets itself up. False when the slot is empty. `result` gets the answer,
    // 0 after a time-out or when the message was kept.
    bool Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr);
    // Runs f(dialog) under the lock while the current dialog is published, its
    // class being T; f must not wait or send. False when there is none.
    template <class T, class F>
    bool With(F&& f) {
        std::lock_guard lock(m_lock);
        if (!m_current.dialog) return false;
        f(static_cast<T*>(m_current.dialog));
        return true;
    }

    // A start is reserved (its dialog may not be up yet).
    bool IsSet() const;
    // The current dialog's window, or null.
    HWND Window() const;
    // IsSet() and Window() in one read.
    bool Peek(HWND* window) const;

private:
    struct Entry {
        std::shared_ptr<CAsyncStart> start;
        CAsyncDialog* dialog = nullptr;
        HWND hWnd = nullptr;
        std::vector<CHeldMessage> held{};       // sent before hWnd existed
        const CAsyncStart* replaced = nullptr;  // the start this one replaced as current
    };
    Entry* Find(const CAsyncStart& start);

    mutable std::mutex m_lock;
    Entry m_current;
    std::vector<Entry> m_arrReplaced;  // replaced entries whose threads have not withdrawn them
    bool m_bClosed = false;
};

// What every asynchronous dialog shares: its side of the hand-shake and the
// end message. A derived class sets itself up for the requests that may
// follow in OnPrepare and may act once it is in front in OnShown.
class CAsyncDialog : public CLMDialog {
public:
    // Runs the dialog modally for `start`: published in the start's slot, and
    // withdrawn (CWithdrawal) however the run ends. DoModal's result.
    INT_PTR RunFor(std::shared_ptr<CAsyncStart> start);

    // WM_LM_ENDDIALOG: ends the dialog with IDOK.
    LRESULT OnLMEndDialog(WPARAM wParam, LPARAM lParam);

protected:
    CAsyncDialog(UINT templateId, std::wstring title, HWND parent);

    BOOL OnInitDialog() final;
    // Before the main thread may talk to the window: anything a request that
    // follows must not see undone.
    virtual void OnPrepare() {}
    // After the dialog has been brought forward.
    virtual void OnShown() {}
    bool OnDialogMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r) override;

private:
    std::shared_ptr<CAsyncStart> m_start;  // this run's start: its inputs, end mark and ready signal
};

// The main window's own bookkeeping of the asynchronous starts, held beside
// the recorded thread (CMainWnd::m_pDlgThread). The hand-over is shared with
// the dialog threads, under its own lock; the rest is the main thread's only.
class CAsyncStarts {
public:
    // The main thread hands each new thread its start before the thread runs;
    // the thread takes it first thing (null when none was handed to it).
    void Hand(DWORD threadId, std::shared_ptr<CAsyncStart> start);
    std::shared_ptr<CAsyncStart> Take(DWORD threadId = ::GetCurrentThreadId());

    // The start whose wait is running: a request served inside that wait
    // finishes it first (FinishPendingStart). Empty when none.
    struct Pending {
        std::shared_ptr<CAsyncStart> start;
        ULONGLONG deadline = 0;
    };
    Pending m_pending;
    // The recorded thread's number, and the last number given.
    uint64_t m_nRecorded = 0;
    uint64_t m_nLastNumber = 0;
    // Threads that a later start replaced as the recorded one, no request
    // having waited for them: kept until they end or the window's end has
    // waited for them.
    std::vector<CNumberedThread> m_arrReplaced;

private:
    std::mutex m_lock;
    std::map<DWORD, std::shared_ptr<CAsyncStart>> m_handed;
};

// The body of every asynchronous dialog thread: takes the thread's start,
// installs the hook for `kind` and calls run(start), which builds the dialog
// from the start's inputs and runs it with RunFor. The start is withdrawn
// however the body ends. Returns 0.
using AsyncDialogRun = void (*)(const std::shared_ptr<CAsyncStart>& start);
UINT RunAsyncDialogThread(LPVOID pMainWnd, DialogThreadKind kind, AsyncDialogRun run);

// Waits for any of `handles` up to `timeoutMs`, dispatching the messages sent
// to this thread meanwhile; posted messages stay queued. WaitForMultipleObjects'
// result (WAIT_TIMEOUT on time-out).
DWORD WaitServingSentMessages(const HANDLE* handles, DWORD count, DWORD timeoutMs);
