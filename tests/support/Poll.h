// Bounded waits for the tests: a condition polled until it holds or the time
// is up, with or without dispatching the calling thread's messages meanwhile.
// A thread that owns a window another thread sends to must keep dispatching,
// or the sender waits on it.
#pragma once
#include <windows.h>

#include <functional>

// Polls `condition` every `everyMs` (10 ms unless given) for up to `ms`; true
// as soon as it holds. The first poll is at once.
bool PollFor(const std::function<bool()>& condition, DWORD ms, DWORD everyMs = 10);

// PollFor that dispatches this thread's messages between the polls; it wakes
// at once when a message arrives.
bool PollPumping(const std::function<bool()>& condition, DWORD ms);

// Waits up to `ms` for `handle`, dispatching this thread's messages
// meanwhile. True when the handle was signalled.
bool WaitPumping(HANDLE handle, DWORD ms);

// Dispatches this thread's messages for `ms` milliseconds.
void PumpFor(DWORD ms);
