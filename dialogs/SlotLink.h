// A progress dialog's side of the CDialogSlot it is published in: the flag the
// main thread raises to end the dialog, and the slot to tell once the window
// exists. Every member is used on the dialog's own thread; only the flag is
// touched by the main thread (through the slot, under its lock).
#pragma once
#include <windows.h>

#include <atomic>

#include "dialogs/DialogSlot.h"

class CDialog;

class CSlotLink {
public:
    // Before the modal loop: publishes `dialog` in `slot`.
    void Publish(CDialog* dialog, CDialogSlot& slot) {
        m_pSlot = &slot;
        slot.Publish(dialog, &m_bEndRequested);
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
    }

    std::atomic<bool> m_bEndRequested{false};

private:
    CDialogSlot* m_pSlot = nullptr;
};
