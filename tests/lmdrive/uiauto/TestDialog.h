// A small Japanese dialog for driving with the UI-automation library: built
// from an in-memory template, given its caption at run time, with a static
// text, a check box, a disabled button and OK / Cancel.
//
// How it works: TestDialog starts a worker thread that runs the dialog modally
// (DialogBoxIndirectParamW) and keeps the result. The dialog ends by its own
// buttons and keys, by End() (a private message posted to it), or by its
// watchdog timer, so the thread always finishes and the destructor's join is
// bounded by the watchdog.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "framework/Handle.h"

namespace uitest {

enum : int {
    IDC_TEXT = 1001,
    IDC_CHECK = 1002,
    IDC_DISABLED = 1003,
};

// The static's text: Japanese, with a kanji, hiragana and katakana run.
inline constexpr wchar_t kStaticText[] = L"ラベルを印刷しますか？";
// What the dialog returns when its watchdog ended it.
inline constexpr INT_PTR kWatchdogResult = 99;

struct DialogOptions {
    std::wstring caption;
    bool topmost = false;
    // Owned by a hidden window the dialog's thread creates first (as a
    // hidden-window program owns its dialogs).
    bool hiddenOwner = false;
    DWORD watchdogMs = 30000;
};

// What the dialog's thread reports while the dialog runs.
struct DialogObservations {
    std::atomic<HWND> hwnd{nullptr};    // set in WM_INITDIALOG
    std::atomic<HWND> owner{nullptr};   // the hidden owner, if any
    std::atomic<bool> helpSeen{false};  // set on WM_HELP (F1)
    std::atomic<int> checkAtEnd{-1};    // the check box's state when the dialog ended
};

// Runs the dialog on the calling thread; its result (IDOK, IDCANCEL,
// kWatchdogResult) or -1.
INT_PTR RunDialog(const DialogOptions& options, DialogObservations& seen);

class TestDialog {
public:
    explicit TestDialog(DialogOptions options);
    ~TestDialog();
    TestDialog(const TestDialog&) = delete;
    TestDialog& operator=(const TestDialog&) = delete;

    // The dialog's window once it exists (nullptr before and on failure).
    HWND WaitCreated(DWORD timeoutMs) const;
    // The dialog's result once the thread has ended; -2 on time-out.
    INT_PTR WaitResult(DWORD timeoutMs) const;
    HWND OwnerWindow() const { return m_seen.owner.load(); }
    bool HelpSeen() const { return m_seen.helpSeen.load(); }
    int CheckAtEnd() const { return m_seen.checkAtEnd.load(); }
    // Ends the dialog with kWatchdogResult (as the watchdog would).
    void End() const;

private:
    static DWORD WINAPI ThreadMain(void* param) noexcept;

    DialogOptions m_options;
    DialogObservations m_seen;
    std::atomic<INT_PTR> m_result{-1};
    CHandle m_thread;
};

}  // namespace uitest
