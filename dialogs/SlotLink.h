// A progress dialog's side of the CDialogSlot it is published in: the flag the
// main thread raises to end the dialog, the slot to tell once the window
// exists, and the event that lets the waiting main thread go on once the
// dialog is initialised (or its run is over). Every member is used on the
// dialog's own thread; only the flag is touched by the main thread (through
// the slot, under its lock).
#pragma once
#include <windows.h>

#include <atomic>

#include "dialogs/DialogSlot.h"

class CDialog;

class CSlotLink {
public:
    // Before the modal loop: publishes `dialog` in `slot`; `ready` is set by
    // Ready() (null: nobody waits).
    void Publish(CDialog* dialog, CDialogSlot& slot, HANDLE ready = nullptr) {
        m_pSlot = &slot;
        m_hReady = ready;
        slot.Publish(dialog, &m_bEndRequested);
    }
    // At the end of OnInitDialog, and when the run is over: the main thread,
    // waiting since it started this dialog, goes on. Requests it serves next
    // (an enable value, a sheet count) then reach a dialog that is fully set
    // up, instead of being dropped or undone by the initialisation.
    void Ready() {
        if (m_hReady) ::SetEvent(m_hReady);
        m_hReady = nullptr;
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
    HANDLE m_hReady = nullptr;  // not owned: the main window's event
};
