// A body run on a thread of its own, as a dialog thread runs a dialog: the
// test thread stays free to find the dialog, press its buttons, send to it,
// and then waits (bounded) for the body's result. The body may also play
// another thread of the monitor (its main thread serving a request).
//
// Bounded in every case: when the runner goes while its body still runs (the
// test failed before ending the dialog), every dialog of that thread is ended
// with kForcedEnd and the thread gets a few seconds to return; if even that
// does not end it, the runner reports and ends the test program, since the
// objects the body uses on the test's stack must not go under it.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "framework/Thread.h"

class ModalRunner {
public:
    static constexpr INT_PTR kNotDone = -0x7777;    // Result() while the body runs
    static constexpr INT_PTR kForcedEnd = -0x5A5A;  // the end given to a dialog left open

    // `body` returns the dialog's result (INT_PTR or convertible), or nothing.
    template <class Body>
    explicit ModalRunner(Body body) : ModalRunner(Adapt(std::move(body)), 0) {}
    ~ModalRunner();
    ModalRunner(const ModalRunner&) = delete;
    ModalRunner& operator=(const ModalRunner&) = delete;

    // True when the body has returned within `ms`.
    bool Wait(DWORD ms) const;
    // Wait that dispatches this thread's messages meanwhile (it may own a
    // window the body's thread sends to).
    bool WaitPumping(DWORD ms) const;
    // What the body returned; kNotDone while it runs (0 for a body that
    // returns nothing).
    INT_PTR Result() const { return m_result.load(); }
    DWORD ThreadId() const;

    // Ends the test program with a message: the last resort of a bounded wait.
    [[noreturn]] static void Abandon(const char* why);

private:
    ModalRunner(std::function<INT_PTR()> body, int);
    template <class Body>
    static std::function<INT_PTR()> Adapt(Body body) {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            return [b = std::move(body)]() mutable -> INT_PTR {
                b();
                return 0;
            };
        } else {
            return [b = std::move(body)]() mutable -> INT_PTR { return static_cast<INT_PTR>(b()); };
        }
    }
    static UINT ThreadProc(LPVOID param);

    std::function<INT_PTR()> m_body;
    std::atomic<INT_PTR> m_result{kNotDone};
    std::unique_ptr<CWinThread> m_thread;
};
