// The hand-shake between the main thread and an asynchronous (progress)
// dialog's thread, in one place: the start signal, the published reference
// (CDialogSlot, the main thread's side) and the dialog's side of it
// (CSlotLink, a member of each progress dialog), and the thread body's run.
//
// How it works:
// 1. Start (main thread, CMainWnd::StartAsyncDialog). The thread is started
//    suspended; the main thread registers a completion signal of its own for
//    that thread's id in CStartSignals, lets the thread run and waits for the
//    signal or the thread's end, at most kPublishWaitMs. While it waits it
//    serves the messages sent to it (never the posted ones, so no request is
//    served out of turn), so no thread that sends to it can deadlock with it.
//    Each start has its own signal, so a thread that was given up on and
//    signals late finds its entry gone and cannot let a later start go on
//    before that start's dialog exists.
// 2. Publish (dialog thread, RunPublished). The body reads its inputs from the
//    main window, builds its dialog and publishes it in its slot before the
//    modal loop. Only once the start signal is set may the next request
//    rewrite those inputs or talk to the dialog.
// 3. Window up and ready (dialog thread, the dialog's OnInitDialog calls
//    CSlotLink::WindowReady once its caption is set and it is set up for the
//    requests that may follow). The slot records the window; the start signal
//    is set, so the main thread goes on before the dialog is brought forward,
//    which may have to wait on another program. An enable value or a sheet
//    count the main thread sends next is handled after the initialisation,
//    never undone by it.
// 4. An end that arrives before the window exists is not lost: End() marks
//    the dialog under the slot's lock, and WindowReady reports the mark so the
//    dialog ends itself at once, never shown. The main thread takes the window
//    under the lock and sends to it outside the lock.
// 5. Withdraw (dialog thread, when the modal loop returns, however it ends,
//    a missing template included). The body takes the reference back if it is
//    still its own, so the main thread never talks to a dialog that is gone,
//    and sets the start signal should the window never have come up. The
//    dialog object stays alive while the slot refers to it, because its
//    thread withdraws it (under the lock) before destroying it.
// A dialog replaced by a later one (two opens in a row) is no longer the
// slot's dialog: requests neither reach nor end it. The slot still keeps it
// among the replaced ones until its thread withdraws it, so that Close(), when
// the main window goes, can end it too and no dialog thread outlives the
// window object it refers to.
#pragma once
#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "framework/Handle.h"

class CDialog;

// How long the main thread waits for a new asynchronous dialog thread to take
// its inputs and publish its dialog. Nothing in that time waits for another
// program, so this bound only guards against a thread that is not scheduled;
// the dialog's end is not lost even then.
constexpr DWORD kPublishWaitMs = 5000;

// How long the main window, when it goes, waits for the dialog threads it
// started and nobody waited for, once they have been told to end.
constexpr DWORD kDialogThreadsEndMs = 5000;

class CStartSignals {
public:
    // Main thread, before thread `threadId` runs: a fresh unset signal for it.
    // Empty when no event can be made (the caller then waits for the thread).
    CHandle Register(DWORD threadId);
    // Main thread, when its wait is over: the thread can no longer set it.
    void Unregister(DWORD threadId);
    // Dialog thread: sets the current thread's signal if it still has one.
    void Signal();

private:
    std::mutex m_lock;
    std::map<DWORD, HANDLE> m_signals;  // not owned: the waiting main thread's events
};

// Waits for any of `handles` up to `timeoutMs`, dispatching the messages sent
// to this thread meanwhile; posted messages stay queued. WaitForMultipleObjects'
// result (WAIT_TIMEOUT on time-out).
DWORD WaitServingSentMessages(const HANDLE* handles, DWORD count, DWORD timeoutMs);

class CDialogSlot {
public:
    // Dialog thread: publish `dialog` (replacing any earlier one). `endFlag` is
    // the dialog's own end-requested flag; after Close() it is raised at once.
    void Publish(CDialog* dialog, std::atomic<bool>* endFlag);
    // Dialog thread, once its window exists: records the window and returns true
    // when the main thread already asked this dialog to end.
    bool WindowUp(CDialog* dialog, HWND hWnd, std::atomic<bool>* endFlag);
    // Dialog thread, after the modal loop: withdraws the reference if it is `dialog`.
    void Withdraw(CDialog* dialog);

    // Main thread: ends the published dialog (sends WM_LM_ENDDIALOG once its window
    // exists, else marks it so it ends itself) and empties the slot. No-op when empty.
    void End();
    // Main thread, when the main window goes: ends the published dialog and
    // every replaced one still running (posted, so no dialog thread can hold
    // the main thread up), and ends every dialog published from now on as it
    // comes up.
    void Close();
    // Main thread: sends a message to the published dialog's window; false when
    // no dialog is published or its window does not exist yet. `result` gets the answer.
    bool Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr);
    // Runs f(dialog) under the lock while a dialog is published; f must not wait
    // or send. Returns false when the slot is empty.
    template <class F>
    bool With(F&& f) {
        std::lock_guard lock(m_lock);
        if (!m_pDialog) return false;
        f(m_pDialog);
        return true;
    }

    bool IsSet() const;
    HWND Window() const;  // the published dialog's window, or null

private:
    struct Entry {
        CDialog* dialog;
        std::atomic<bool>* endFlag;
        HWND hWnd;
    };

    mutable std::mutex m_lock;
    CDialog* m_pDialog = nullptr;
    std::atomic<bool>* m_pEndFlag = nullptr;
    HWND m_hWnd = nullptr;
    std::vector<Entry> m_arrReplaced;  // replaced dialogs whose threads have not withdrawn them
    bool m_bClosed = false;
};

// A slot whose dialogs are of class T, so that the main thread reaches the
// published dialog's own members without a cast of its own. The thread
// bodies publish through RunPublished, which takes only a slot of the
// dialog's own class.
template <class T>
class CDialogSlotOf : public CDialogSlot {
public:
    // Runs f(dialog) under the lock while a dialog is published; f must not
    // wait or send. Returns false when the slot is empty.
    template <class F>
    bool With(F&& f) {
        return CDialogSlot::With([&f](CDialog* dialog) { f(static_cast<T*>(dialog)); });
    }
};

class CSlotLink {
public:
    // Before the modal loop: publishes `dialog` in `slot`; the window's arrival
    // or the withdraw sets this thread's signal in `signals` (null: nobody waits).
    void Publish(CDialog* dialog, CDialogSlot& slot, CStartSignals* signals = nullptr) {
        m_pSlot = &slot;
        m_pSignals = signals;
        slot.Publish(dialog, &m_bEndRequested);
    }
    // From OnInitDialog, once the caption is set and the dialog is set up for
    // the requests that may follow, before it is brought forward: records the
    // window in the slot and lets the waiting main thread go on. True when the
    // dialog has been asked to end already, so it must end at once. A dialog
    // run without a slot is never asked.
    bool WindowReady(CDialog* dialog, HWND hWnd) {
        const bool endAsked = m_pSlot ? m_pSlot->WindowUp(dialog, hWnd, &m_bEndRequested) : m_bEndRequested.load();
        Ready();
        return endAsked;
    }
    // After the modal loop: takes the reference back unless the main thread
    // has already emptied or replaced it.
    void Withdraw(CDialog* dialog) {
        if (m_pSlot) m_pSlot->Withdraw(dialog);
        m_pSlot = nullptr;
        Ready();
    }

    std::atomic<bool> m_bEndRequested{false};

private:
    // The main thread, waiting since it started this dialog, goes on.
    void Ready() {
        if (m_pSignals) m_pSignals->Signal();
        m_pSignals = nullptr;
    }

    CDialogSlot* m_pSlot = nullptr;
    CStartSignals* m_pSignals = nullptr;  // not owned: the main window's
};

// The body of an asynchronous dialog thread: publishes `dlg` in `slot` and
// runs the dialog, which lets the waiting main thread go on once it is
// initialised; the reference is withdrawn (and the main thread let go)
// however the run ends.
template <class Dialog>
void RunPublished(Dialog& dlg, CDialogSlotOf<Dialog>& slot, CStartSignals* signals) {
    dlg.m_slotLink.Publish(&dlg, slot, signals);
    struct Withdraw {
        Dialog& dlg;
        ~Withdraw() { dlg.m_slotLink.Withdraw(&dlg); }
    } withdraw{dlg};
    dlg.DoModal();  // its result is not used
}
