// Named steps of the dialog threads, the asynchronous start and the foreground
// hand-off, where a test may step in: hold a thread at one step to reach an
// order that is rare on one machine, or pause at every step to shake the
// schedule (tests/reliability/ShakeTest.cpp). Without a hook installed, the
// default, a step costs one atomic load.
#pragma once
#include <atomic>

enum class ThreadStep {
    // Main thread, asynchronous start.
    StartCreating,   // before the dialog thread is created
    StartResuming,   // the thread is recorded, its slot reserved; before it runs
    StartWaiting,    // before the wait for the new dialog to come up
    StartFinishing,  // a request served inside that wait finishes the start first
    // Asynchronous dialog thread.
    ThreadStarted,  // first thing in the thread body, before it takes its start
    HookClaimed,    // the hook slot claimed (on time or late), before the hook found there is taken
    Published,      // the dialog is published in its slot, before its modal loop
    WindowUp,       // the window is recorded in the slot, before the announce
    Announced,      // the announce is over, the start signalled
    Withdrawn,      // the modal loop is over and the dialog withdrawn
    ThreadEnding,   // last thing, after the dialog is gone and the hook removed
    // Synchronous dialog thread (main thread's side).
    SyncStarting,  // before the thread is started
    SyncEnded,     // after the main thread's wait for it
    // Foreground hand-off, on the dialog's thread.
    HandOffProbing,     // before the foreground window's thread is probed
    HandOffForeground,  // before SetForegroundWindow
    HandOffTopmost,     // before the window is made topmost
};

using ThreadStepHook = void (*)(ThreadStep);

inline std::atomic<ThreadStepHook> g_threadStepHook{nullptr};

// Test seam: `hook` is called at each step on the thread that takes it (null,
// the default, calls nothing).
inline void SetThreadStepHook(ThreadStepHook hook) { g_threadStepHook.store(hook); }

inline void Step(ThreadStep step) {
    if (const ThreadStepHook hook = g_threadStepHook.load()) hook(step);
}
