// In-process test double of the foreground hand-off's platform calls
// (dialogs/Foreground.h): records every call with the thread that made
// it and passes it on to the platform; on request holds SetForegroundWindow
// until released, as a hand-off that waits on a hung program does.
//
// Wine shows the joined and the plain way to the front alike; the record
// tells them apart. Only one recorder exists at a time; it installs itself
// for its lifetime. Every hold is bounded (kHoldMs).
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "dialogs/Foreground.h"
#include "framework/Handle.h"

namespace handoff {

constexpr DWORD kHoldMs = 30000;  // a held hand-off goes on by itself after this

class Recorder {
public:
    Recorder()
        : m_release(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_held(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        s_self = this;
        SetForegroundCalls(&kCalls);
    }
    ~Recorder() {
        Release();
        SetForegroundCalls(nullptr);
        s_self = nullptr;
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // From now on every SetForegroundWindow of a hand-off waits until Release().
    void Hold() {
        ::ResetEvent(m_held.Get());
        ::ResetEvent(m_release.Get());
        std::lock_guard guard(m_lock);
        m_bHolding = true;
    }
    void Release() {
        {
            std::lock_guard guard(m_lock);
            m_bHolding = false;
        }
        ::SetEvent(m_release.Get());
    }
    // True once a hand-off has reached the hold (waits up to ms).
    bool WaitHeld(DWORD ms) const { return ::WaitForSingleObject(m_held.Get(), ms) == WAIT_OBJECT_0; }
    // True while a hand-off waits in the hold.
    bool Holding() const {
        std::lock_guard guard(m_lock);
        return m_nWaiting > 0;
    }

    // The calls made on thread `thread`, as words: "probe attach foreground
    // detach topmost" is the joined way, "foreground topmost" the plain one.
    std::string PathOf(DWORD thread) const {
        std::lock_guard guard(m_lock);
        std::string path;
        for (const Call& c : m_calls) {
            if (c.thread != thread) continue;
            if (!path.empty()) path += ' ';
            path += c.what;
        }
        return path;
    }
    void Clear() {
        std::lock_guard guard(m_lock);
        m_calls.clear();
    }

private:
    struct Call {
        const char* what;
        DWORD thread;
    };

    void Record(const char* what) {
        std::lock_guard guard(m_lock);
        m_calls.push_back({what, ::GetCurrentThreadId()});
    }
    void MaybeHold() {
        {
            std::lock_guard guard(m_lock);
            if (!m_bHolding) return;
            ++m_nWaiting;
        }
        ::SetEvent(m_held.Get());
        ::WaitForSingleObject(m_release.Get(), kHoldMs);
        std::lock_guard guard(m_lock);
        --m_nWaiting;
    }

    static LRESULT Probe(HWND hWnd, UINT ms) {
        s_self->Record("probe");
        return PlatformForegroundCalls().probe(hWnd, ms);
    }
    static BOOL Attach(DWORD from, DWORD to, BOOL attach) {
        s_self->Record(attach ? "attach" : "detach");
        return PlatformForegroundCalls().attachThreadInput(from, to, attach);
    }
    static BOOL Foreground(HWND hWnd) {
        s_self->Record("foreground");
        s_self->MaybeHold();
        return PlatformForegroundCalls().setForegroundWindow(hWnd);
    }
    static BOOL Topmost(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
        s_self->Record("topmost");
        return PlatformForegroundCalls().setWindowPos(hWnd, after, x, y, cx, cy, flags);
    }
    static HWND GetForeground() { return ::GetForegroundWindow(); }

    static inline Recorder* s_self = nullptr;
    static constexpr ForegroundCalls kCalls = {&GetForeground, &Probe, &Attach, &Foreground, &Topmost};

    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
    bool m_bHolding = false;
    int m_nWaiting = 0;
    CHandle m_release;
    CHandle m_held;
};

}  // namespace handoff
