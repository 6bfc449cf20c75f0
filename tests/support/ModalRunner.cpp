#include "tests/support/ModalRunner.h"

#include <cstdio>

#include "tests/support/Poll.h"

namespace {

constexpr DWORD kEndMs = 10000;  // for a body left running to return once its dialogs are ended

BOOL CALLBACK EndDialogsOf(HWND hWnd, LPARAM) {
    ::EndDialog(hWnd, ModalRunner::kForcedEnd);  // refused by a window that is no dialog
    ::PostMessageW(hWnd, WM_NULL, 0, 0);         // wakes the modal loop to see its end
    return TRUE;
}

}  // namespace

ModalRunner::ModalRunner(std::function<INT_PTR()> body, int) : m_body(std::move(body)) {
    m_thread = AfxBeginThread(&ModalRunner::ThreadProc, this);
    if (!m_thread) Abandon("the runner's thread did not start");
}

ModalRunner::~ModalRunner() {
    if (Wait(0)) return;
    ::EnumThreadWindows(m_thread->GetThreadId(), &EndDialogsOf, 0);
    if (!WaitPumping(kEndMs)) Abandon("a body left running could not be ended");
}

bool ModalRunner::Wait(DWORD ms) const { return m_thread->Wait(ms) == WAIT_OBJECT_0; }

bool ModalRunner::WaitPumping(DWORD ms) const { return ::WaitPumping(m_thread->GetHandle(), ms); }

DWORD ModalRunner::ThreadId() const { return m_thread->GetThreadId(); }

void ModalRunner::Abandon(const char* why) {
    std::fprintf(stderr, "ModalRunner: %s; ending the test program\n", why);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 99);
    for (;;) ::Sleep(INFINITE);
}

UINT ModalRunner::ThreadProc(LPVOID param) {
    auto* self = static_cast<ModalRunner*>(param);
    self->m_result = self->m_body();
    return 0;
}
