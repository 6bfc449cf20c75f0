// The floor program's dialogs: the monitor's own templates shown from a
// thread of their own with the least the design asks for. A check dialog
// (template 1001) gets its icons and caption and is brought to the front,
// topmost; the main thread waits for it. A progress dialog (template 1002,
// tape feed, or 1004, printing) is opened, its window handed to the main
// thread, and ended later by a sent message; the printing dialog's sheet
// count is set by a message sent from the main thread, as the monitor does. With `designSteps`, each dialog thread does
// what the design adds around its dialog: a call-window hook of its own while the dialog runs, and the foreground taken
// joined to the input of the foreground window's thread.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "framework/Handle.h"

class CFloorDialogs {
public:
    explicit CFloorDialogs(bool designSteps);
    CFloorDialogs(const CFloorDialogs&) = delete;
    CFloorDialogs& operator=(const CFloorDialogs&) = delete;

    // Shows template 1001 with this caption on a new thread and waits until
    // the user has closed it; IDOK, IDCANCEL, or -1 when it could not be shown.
    int RunCheckDialog(const std::wstring& caption);
    // Opens a progress template (1002 or 1004) on a new thread; returns once
    // its window exists (bounded) or its thread has ended.
    bool OpenProgressDialog(const std::wstring& caption, UINT templateId);
    // Sends the sheet count to the open progress dialog, which shows it in its
    // count control (the printing template's); false when none is open.
    bool SendPrintCount(int count);
    // Ends the open progress dialog, if any; its thread is not waited for.
    void EndProgressDialog();

private:
    struct ThreadArgs;
    static DWORD WINAPI CheckThread(void* args) noexcept;
    static DWORD WINAPI ProgressThread(void* args) noexcept;
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK PassOnHook(int code, WPARAM wParam, LPARAM lParam) noexcept;
    // Runs the dialog, inside a hook of this thread's own with designSteps.
    static INT_PTR RunDialog(UINT templateId, bool designSteps, LPARAM params);

    bool m_bDesignSteps;
    std::wstring m_caption;       // read by a dialog thread before it publishes its window
    UINT m_progressTemplate = 0;  // likewise
    int m_result = -1;            // written by the check thread, read after it ended
    CHandle m_progressThread;
    CHandle m_progressUp;
    std::atomic<HWND> m_progressWnd{nullptr};
};
