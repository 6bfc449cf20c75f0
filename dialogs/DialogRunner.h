// Starting dialog threads and waiting for them (main thread), and the signal
// by which an asynchronous dialog thread lets the main thread go on.
//
// How it works (asynchronous start): the main thread starts the thread
// suspended, registers a completion signal of its own for that thread's id,
// lets the thread run and waits for the signal or the thread's end, at most
// kPublishWaitMs. The thread sets the signal of its own id once its dialog's
// window exists and is published (or its run is over): that is all a later
// request needs to reach or end the dialog, and it comes before the dialog is
// brought forward, which may wait on another program. Each start has its own
// signal, so a thread that was given up on and signals late finds its entry
// gone and cannot let a later start go on before that start's dialog exists.
// While it waits, the main thread serves the messages sent to it (never the
// posted ones, so no request is served out of turn), so no thread that sends
// to it can deadlock with it.
#pragma once
#include <windows.h>

#include <map>
#include <mutex>

#include "framework/Handle.h"

// How long the main thread waits for a new asynchronous dialog thread to take
// its inputs and publish its dialog. Nothing in that time waits for another
// program, so this bound only guards against a thread that is not scheduled;
// the dialog's end is not lost even then.
constexpr DWORD kPublishWaitMs = 5000;

// How long the main window, when it goes, waits for the dialog threads it
// started and nobody waited for, once they have been told to end.
constexpr DWORD kDialogThreadsEndMs = 5000;

class CStartSignals {
public:
    // Main thread, before thread `threadId` runs: a fresh unset signal for it.
    // Empty when no event can be made (the caller then waits for the thread).
    CHandle Register(DWORD threadId);
    // Main thread, when its wait is over: the thread can no longer set it.
    void Unregister(DWORD threadId);
    // Dialog thread: sets the current thread's signal if it still has one.
    void Signal();

private:
    std::mutex m_lock;
    std::map<DWORD, HANDLE> m_signals;  // not owned: the waiting main thread's events
};

// Waits for any of `handles` up to `timeoutMs`, dispatching the messages sent
// to this thread meanwhile; posted messages stay queued. WaitForMultipleObjects'
// result (WAIT_TIMEOUT on time-out).
DWORD WaitServingSentMessages(const HANDLE* handles, DWORD count, DWORD timeoutMs);
