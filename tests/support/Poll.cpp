#include "tests/support/Poll.h"

namespace {

constexpr DWORD kPollMs = 10;

void DispatchPending() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

DWORD Left(ULONGLONG deadline) {
    const ULONGLONG now = ::GetTickCount64();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

}  // namespace

bool PollFor(const std::function<bool()>& condition, DWORD ms, DWORD everyMs) {
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    for (;;) {
        if (condition()) return true;
        const DWORD left = Left(deadline);
        if (left == 0) return false;
        ::Sleep(left < everyMs ? left : everyMs);
    }
}

bool PollPumping(const std::function<bool()>& condition, DWORD ms) {
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    for (;;) {
        if (condition()) return true;
        DispatchPending();
        if (condition()) return true;
        const DWORD left = Left(deadline);
        if (left == 0) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, left < kPollMs ? left : kPollMs, QS_ALLINPUT);
    }
}

bool WaitPumping(HANDLE handle, DWORD ms) {
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    for (;;) {
        const DWORD r = ::MsgWaitForMultipleObjects(1, &handle, FALSE, Left(deadline), QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) return true;
        if (r != WAIT_OBJECT_0 + 1) return false;
        DispatchPending();
    }
}

void PumpFor(DWORD ms) {
    PollPumping([] { return false; }, ms);
}
