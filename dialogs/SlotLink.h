// A progress dialog's side of the CDialogSlot it is published in: the flag the
// main thread raises to end the dialog, the slot to tell once the window
// exists, and the start signal that lets the waiting main thread go on once
// the window is published (or the run is over). Every member is used on the
// dialog's own thread; only the flag is touched by the main thread (through
// the slot, under its lock).
#pragma once
#include <windows.h>

#include <atomic>

#include "dialogs/DialogRunner.h"
#include "dialogs/DialogSlot.h"

class CDialog;

class CSlotLink {
public:
    // Before the modal loop: publishes `dialog` in `slot`; Ready() sets this
    // thread's signal in `signals` (null: nobody waits).
    void Publish(CDialog* dialog, CDialogSlot& slot, CStartSignals* signals = nullptr) {
        m_pSlot = &slot;
        m_pSignals = signals;
        slot.Publish(dialog, &m_bEndRequested);
    }
    // In OnInitDialog once the window is published and the dialog is set up
    // for the requests that may follow, before it is brought forward; and
    // when the run is over: the main thread, waiting since it started this
    // dialog, goes on. An enable value or a sheet count it sends next is
    // handled after the initialisation, never undone by it.
    void Ready() {
        if (m_pSignals) m_pSignals->Signal();
        m_pSignals = nullptr;
    }
    // From OnInitDialog, once the caption is set: records the window in the
    // slot. True when the dialog has been asked to end already, so it must end
    // at once. A dialog run without a slot is never asked.
    bool WindowUp(CDialog* dialog, HWND hWnd) {
        return m_pSlot ? m_pSlot->WindowUp(dialog, hWnd, &m_bEndRequested) : m_bEndRequested.load();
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
    CDialogSlot* m_pSlot = nullptr;
    CStartSignals* m_pSignals = nullptr;  // not owned: the main window's
};
