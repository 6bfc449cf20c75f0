// The asynchronous (progress) dialog as one unit: its start block, the main
// window's slot that refers to it, the dialog's side of the hand-shake
// (CAsyncDialog) and its thread body. docs/architecture.md, "The asynchronous
// start", says why each step is where it is.
//
// How it works:
// 1. Main thread (CMainWnd::StartAsyncDialog): copies the dialog's inputs into
//    a start block, creates the thread suspended, hands it the block, reserves
//    the dialog's slot for it, records the thread in m_pDlgThread and lets it
//    run. Then it waits, bounded and serving sent messages, for the block's
//    ready signal.
// 2. A request served inside that wait first finishes the pending start
//    (CMainWnd::FinishPendingStart): a bounded wait for the same signal that
//    serves nothing. The outer start then only returns.
// 3. Dialog thread (RunAsyncDialogThread): takes its block, installs its hook,
//    builds the dialog from the block's inputs and runs it (RunFor), published
//    in the reserved slot entry.
// 4. CAsyncDialog::OnInitDialog: OnPrepare, then the window goes into the slot.
//    An end asked for before that ends the dialog at once, never shown.
//    Otherwise the dialog announces itself; its hook brings it forward and then
//    sets the ready signal (the announce's return sets it too, should the hook
//    not have matched), then OnShown.
// 5. When the modal loop returns, however it ends, the entry is withdrawn and
//    the signal set.
// An end (CDialogSlot::End) marks the block under the slot's lock and sends
// WM_LM_ENDDIALOG once the window is known, so no end is lost in any order.
// Every send to a dialog is bounded (kDialogAnswerMs) and every wait for its
// thread too: a dialog thread stuck in the system never stops the monitor
// answering.
#pragma once
#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dialogs/Foreground.h"
#include "dialogs/LMDialog.h"
#include "framework/Handle.h"

class CAsyncDialog;
class CDialogSlot;

// How long the main thread waits for a new asynchronous dialog to come up and
// be brought forward, and a request served meanwhile for that start to finish.
constexpr DWORD kStartWaitMs = 5000;

// How long the main thread waits for a dialog's thread to handle a message it
// sends (an end, a sheet count, the cancel button's state). Each is handled at
// once by a dialog thread that runs; the bound is for one that is stuck.
constexpr DWORD kDialogAnswerMs = 5000;

// How long a request waits for the recorded dialog thread to end, and how long
// the main window, when it goes, waits for the dialog threads that are left,
// once they have been told to end.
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
    void SetReady() const;
    // The slot that reserved this start, or null.
    CDialogSlot* Slot() const { return m_pSlot.load(); }
    // Withdraws the start from its slot and sets the ready signal; idempotent.
    void Finish() const;

    bool EndRequested() const override { return m_bEndRequested.load(); }
    void HandedOff() override { SetReady(); }

private:
    friend class CDialogSlot;

    const CAsyncInputs m_inputs;
    CHandle m_ready;
    std::atomic<bool> m_bEndRequested{false};
    std::atomic<CDialogSlot*> m_pSlot{nullptr};
};

// The main window's reference to one kind of asynchronous dialog: the start
// it reserved last (the current entry) and the replaced ones still running.
class CDialogSlot {
public:
    // Main thread, before the start's thread runs: `start` becomes the current
    // entry; an earlier one is kept among the replaced. After Close() the start
    // is marked ended at once.
    void Reserve(const std::shared_ptr<CAsyncStart>& start);
    // Dialog thread: the dialog run for `start`, and its window once it exists.
    // WindowUp returns true when the dialog has been asked to end.
    void Publish(const CAsyncStart& start, CAsyncDialog* dialog);
    bool WindowUp(const CAsyncStart& start, HWND hWnd);
    // Dialog thread, after the modal loop: forgets `start`'s entry.
    void Withdraw(const CAsyncStart& start);

    // Main thread: ends the current dialog (marks it, and sends WM_LM_ENDDIALOG
    // once its window exists, bounded) and empties the slot. No-op when empty.
    void End();
    // Main thread, when the main window goes: marks every entry ended, posts
    // WM_LM_ENDDIALOG to each window, and ends every later start at once.
    void Close();
    // Main thread: sends to the current dialog's window, bounded (a message its
    // thread has not taken in time is queued for it); false when there is none
    // yet. `result` gets the answer, 0 after a time-out.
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
    // withdrawn however the run ends. DoModal's result.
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

// Hands each new asynchronous dialog thread its start block: the main thread
// adds it before the thread runs, the thread takes it first thing.
class CAsyncStarts {
public:
    void Add(DWORD threadId, std::shared_ptr<CAsyncStart> start);
    // The current thread's block (null when none was added), removed.
    std::shared_ptr<CAsyncStart> Take(DWORD threadId = ::GetCurrentThreadId());

private:
    std::mutex m_lock;
    std::map<DWORD, std::shared_ptr<CAsyncStart>> m_starts;
};

// The body of every asynchronous dialog thread: takes the thread's start,
// installs the hook for `kind` and calls run(start), which builds the dialog
// from the start's inputs and runs it with RunFor. The start is finished
// however the body ends. Returns 0.
using AsyncDialogRun = void (*)(const std::shared_ptr<CAsyncStart>& start);
UINT RunAsyncDialogThread(LPVOID pMainWnd, DialogThreadKind kind, AsyncDialogRun run);

// Waits for any of `handles` up to `timeoutMs`, dispatching the messages sent
// to this thread meanwhile; posted messages stay queued. WaitForMultipleObjects'
// result (WAIT_TIMEOUT on time-out).
DWORD WaitServingSentMessages(const HANDLE* handles, DWORD count, DWORD timeoutMs);
