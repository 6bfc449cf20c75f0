// The call-window hook of a dialog thread, and the one slot that holds the
// hook most recently installed (the application's m_hHook).
#pragma once
#include <windows.h>

// Prologue of every dialog thread body: removes whatever hook the slot holds
// (whichever thread installed it), installs `proc` for the current thread and
// records it in the slot (empty when installation failed).
void HookPrologue(HOOKPROC proc);
// Epilogue: removes the current thread's own hook and empties the slot when
// the slot still holds that hook; a newer thread's hook stays.
void HookEpilogue();

// Brings a dialog forward (foreground, topmost) when it comes up with the
// caption of the main window's current title.
LRESULT CALLBACK DialogHookProc(int code, WPARAM wParam, LPARAM lParam);
// The same for a message box: reacts at WM_INITDIALOG only, plain SetForegroundWindow.
LRESULT CALLBACK MsgBoxHookProc(int code, WPARAM wParam, LPARAM lParam);
