#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "framework/Handle.h"
#include "framework/Thread.h"

namespace {

CHandle MakeEvent() { return CHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

UINT ReturnParam(LPVOID p) { return static_cast<UINT>(reinterpret_cast<UINT_PTR>(p)); }

struct Gate {
    CHandle go = MakeEvent();
    std::atomic<bool> ran{false};
};

// Waits (bounded) for the gate to open, then records that it ran.
UINT WaitForGate(LPVOID p) {
    auto* gate = static_cast<Gate*>(p);
    if (::WaitForSingleObject(gate->go.Get(), 10000) != WAIT_OBJECT_0) return 1;
    gate->ran = true;
    return 0;
}

TEST(CWinThreadTest, WaitOnAThreadThatEndedLongAgoReturnsAtOnce) {
    auto thread = AfxBeginThread(&ReturnParam, reinterpret_cast<LPVOID>(UINT_PTR{7}));
    ASSERT_TRUE(thread);
    ASSERT_EQ(thread->Wait(5000), static_cast<DWORD>(WAIT_OBJECT_0));
    ::Sleep(300);  // the thread is long gone; its handle must still be ours
    EXPECT_EQ(thread->Wait(0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(::WaitForSingleObject(thread->GetHandle(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(code, 7u);
    EXPECT_NE(thread->GetThreadId(), 0u);
}

TEST(CWinThreadTest, DestroyingTheObjectClosesItsHandleWithoutWaiting) {
    Gate gate;
    auto thread = AfxBeginThread(&WaitForGate, &gate);
    ASSERT_TRUE(thread);
    HANDLE duplicate = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), thread->GetHandle(), ::GetCurrentProcess(), &duplicate,
                                  SYNCHRONIZE, FALSE, 0));
    CHandle ours(duplicate);
    const HANDLE original = thread->GetHandle();

    thread.reset();  // must not wait: the thread is still blocked on the gate

    EXPECT_EQ(::WaitForSingleObject(ours.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "destruction waited";
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(original, &flags)) << "the thread handle is still open";
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Only the object's own handle went: the duplicate still designates the running thread.
    ASSERT_TRUE(::SetEvent(gate.go.Get()));
    EXPECT_EQ(::WaitForSingleObject(ours.Get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(gate.ran);
}

TEST(CWinThreadTest, FailedStartsYieldNullAndRunNothing) {
    Gate gate;
    ASSERT_TRUE(::SetEvent(gate.go.Get()));
    AfxFailNextThreadStarts(2);
    for (int i = 0; i < 2; ++i) {
        ::SetLastError(0);
        EXPECT_EQ(AfxBeginThread(&WaitForGate, &gate), nullptr) << i;
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << i;
    }
    ::Sleep(100);
    EXPECT_FALSE(gate.ran);
    auto third = AfxBeginThread(&WaitForGate, &gate);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Wait(5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(gate.ran);
}

TEST(CWinThreadTest, FailureRequestCanBeWithdrawn) {
    AfxFailNextThreadStarts(3);
    AfxFailNextThreadStarts(0);
    auto thread = AfxBeginThread(&ReturnParam, nullptr);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->Wait(5000), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(CWinThreadTest, BodyRunsAtTheRequestedPriority) {
    for (int priority :
         {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL}) {
        auto thread =
            AfxBeginThread([](LPVOID) -> UINT { return static_cast<UINT>(::GetThreadPriority(::GetCurrentThread())); },
                           nullptr, priority);
        ASSERT_TRUE(thread);
        ASSERT_EQ(thread->Wait(5000), static_cast<DWORD>(WAIT_OBJECT_0));
        DWORD code = 0;
        ASSERT_TRUE(thread->GetExitCode(&code));
        EXPECT_EQ(static_cast<int>(code), priority);
    }
}

TEST(CWinThreadTest, CreateSuspendedWaitsForResume) {
    Gate gate;
    ASSERT_TRUE(::SetEvent(gate.go.Get()));
    auto thread = AfxBeginThread(&WaitForGate, &gate, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->Wait(200), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(gate.ran);
    EXPECT_EQ(thread->ResumeThread(), 1u);
    EXPECT_EQ(thread->Wait(5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(gate.ran);
}

TEST(CWinThreadTest, AnExceptionFromTheBodyEndsOnlyThatThread) {
    auto thread = AfxBeginThread([](LPVOID) -> UINT { throw std::runtime_error("body failed"); }, nullptr);
    ASSERT_TRUE(thread);
    ASSERT_EQ(thread->Wait(5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(code, kThreadExceptionExitCode);
}

TEST(CWinThreadTest, NullProcedureIsRefused) {
    ::SetLastError(0);
    EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
