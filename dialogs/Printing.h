// The printing dialog (template 1004, or 1008 for the second form): shows that
// printing is in progress and the sheet count, with a Cancel button that the
// printer side enables. Pressing Cancel raises m_bCancel, which the printer
// side asks for, and disables the button for good; the dialog stays up until
// the printer side ends it with WM_LM_ENDDIALOG.
//
// Threads: everything runs on the dialog's thread except the main thread's
// reads of m_bCancel, which is atomic and only ever goes from 0 to 1.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "dialogs/AsyncDialog.h"
#include "framework/Controls.h"

class CPrinting : public CAsyncDialog {
public:
    CPrinting(const std::wstring& title, int printCount, UINT templateId, HWND parent);

    // Greys (FALSE) or enables the Close item of the system menu, and with it
    // the close box.
    void EnableSystemClose(BOOL enable);

    // Message handlers (the dialog's thread).
    LRESULT OnLMEnableCancel(WPARAM wParam, LPARAM lParam);  // low 32 bits of wParam: enable
    LRESULT OnLMPrintCount(WPARAM wParam, LPARAM lParam);    // low 16 bits of wParam: the count

    CButton m_btnCancel;
    std::atomic<int32_t> m_bCancel{0};  // 1 once the user pressed Cancel
    int m_nPrintCount;                  // the count shown when the dialog opens

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnPrepare() override;
    void OnShown() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnDialogMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r) override;
};
