// The published reference to an asynchronous (progress) dialog, shared between
// the main thread, which ends the dialog or talks to it, and the dialog's own
// thread, which publishes and withdraws it.
//
// How it works: the dialog thread publishes its dialog object before the modal
// loop and tells the slot its window once the window exists (WindowUp, from
// OnInitDialog). The main thread takes the window under the lock and sends to
// it outside the lock. An end asked for before the window exists is not lost:
// End() marks the dialog, and WindowUp reports the mark so the dialog ends
// itself at once. When the modal loop returns, the dialog thread withdraws the
// reference if it is still its own, so the main thread never sees a dead dialog.
// The dialog object stays alive while the slot refers to it, because its thread
// withdraws it (under the lock) before destroying it.
//
// A dialog replaced by a later one (two opens in a row) is no longer the
// slot's dialog: requests neither reach nor end it. The slot still keeps it
// among the replaced ones until its thread withdraws it, so that Close(), when
// the main window goes, can end it too and no dialog thread outlives the
// window object it refers to.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

class CDialog;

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
