// The call-window hook of a dialog thread, and the one slot that holds the
// hook most recently installed (the application's m_hHook).
#pragma once
#include <windows.h>

// What the hook of the current thread must know of the dialog it runs. Given
// to the prologue, so it is in place before any message of the dialog can
// reach the hook.
enum class DialogThreadKind {
    Other,     // brought forward with the input joined, at WM_INITDIALOG and WM_LM_DIALOGSHOWN
    Progress,  // an asynchronous dialog: brought forward only at WM_LM_DIALOGSHOWN
    TapeFeed,  // a Progress dialog that always takes the plain way to the front
};

// Prologue of every dialog thread body: records the thread's kind, removes
// whatever hook the slot holds (whichever thread installed it), installs
// `proc` for the current thread and records it in the slot (empty when
// installation failed).
void HookPrologue(HOOKPROC proc, DialogThreadKind kind = DialogThreadKind::Other);
// The kind the current thread gave its prologue (Other on any other thread).
DialogThreadKind CurrentDialogThreadKind();
// Epilogue: removes the current thread's own hook and empties the slot when
// the slot still holds that hook; a newer thread's hook stays.
void HookEpilogue();

// Brings a dialog forward (foreground, topmost) when it comes up with the
// caption of the main window's current title.
LRESULT CALLBACK DialogHookProc(int code, WPARAM wParam, LPARAM lParam);
// The same for a message box: reacts at WM_INITDIALOG only, plain SetForegroundWindow.
LRESULT CALLBACK MsgBoxHookProc(int code, WPARAM wParam, LPARAM lParam);
