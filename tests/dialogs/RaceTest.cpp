// An asynchronous dialog ended right after it was opened, many times in a
// row: the end often reaches the dialog before its window exists and must not
// be lost. A lost end shows as a dialog left on screen, as a dialog thread
// that does not end, or as a request that waits for that thread and is never
// answered.
#include <vector>

#include "ProgressSession.h"

#include <tlhelp32.h>

using namespace progress;

namespace {
constexpr int kRounds = 100;

// The number of threads of process `pid`; -1 when they cannot be listed.
int ThreadCount(DWORD pid) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    CHandle owner(snapshot);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == pid) ++count;
    return count;
}

class ProgressRace : public SessionTest {
protected:
    // Waits until the monitor runs at most `threads` threads; the count
    // itself, or -1 on time-out.
    int WaitThreadsAtMost(int threads) {
        const ULONGLONG deadline = ::GetTickCount64() + kWindowMs;
        for (;;) {
            const int now = ThreadCount(spooler.MonitorPid());
            if (now >= 0 && now <= threads) return now;
            if (::GetTickCount64() >= deadline) return -1;
            ::Sleep(5);
        }
    }
    // The monitor's thread count with no dialog thread left, after one dialog
    // has come and gone (the first dialog may start helper threads that stay).
    int IdleThreadCount() {
        CallOk(TapeFeedRequest(L"準備", 0, 0));
        HWND dlg = WaitDialog(L"準備");
        CallOk(TapeFeedRequest(L"準備", 0, 1));
        EXPECT_TRUE(dlg && uiauto::WaitForWindowGone(dlg, kWindowMs));
        int last = ThreadCount(spooler.MonitorPid());
        const ULONGLONG deadline = ::GetTickCount64() + kWindowMs;
        while (::GetTickCount64() < deadline) {
            ::Sleep(300);
            const int now = ThreadCount(spooler.MonitorPid());
            if (now == last) break;
            last = now;
        }
        return last;
    }

    // Every request of the test answered and released exactly once. A NOP
    // answered after them proves that nothing else for them is still on its way.
    void ExpectEachAnsweredOnce(const std::vector<uint32_t>& ids) {
        CallCodeOk(LMCMD_NOP);
        int wrong = 0;
        for (uint32_t id : ids) {
            SpoolerAnswer a = spooler.Await(id, 0);
            if (!a.received || a.Handled() != 1 || a.responses != 1 || a.releases != 1) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
};
}  // namespace

TEST_F(ProgressRace, TapeFeedClosedRightAfterItsOpen) {
    const std::wstring caption = L"競争 送り";
    std::vector<uint32_t> ids;
    // One dialog thread at a time: the next round starts once the last one's
    // thread has ended (every dialog thread holds a display connection, and
    // the display has a limit). A thread that never ends is a lost end.
    const int idle = IdleThreadCount();
    ASSERT_GT(idle, 0);
    for (int round = 0; round < kRounds; ++round) {
        const uint32_t open = spooler.Send(TapeFeedRequest(caption, round % 2, 0));
        const uint32_t close = spooler.Send(TapeFeedRequest(caption, 0, 1));
        ASSERT_TRUE(spooler.Await(open, kAnswerMs).received) << round;
        ASSERT_TRUE(spooler.Await(close, kAnswerMs).received) << round;
        ASSERT_NE(WaitThreadsAtMost(idle), -1) << round;
        ids.push_back(open);
        ids.push_back(close);
    }
    ExpectEachAnsweredOnce(ids);
    // Every dialog has ended: none is left on screen.
    const ULONGLONG deadline = ::GetTickCount64() + kWindowMs;
    while (!uiauto::FindWindows(caption, spooler.MonitorPid()).empty() && ::GetTickCount64() < deadline) ::Sleep(20);
    EXPECT_TRUE(uiauto::FindWindows(caption, spooler.MonitorPid()).empty());
}

// The reprint request ends the printing dialog and then waits for its thread:
// a lost end would leave that request unanswered. Each reprint confirmation
// is answered "cancel" by a posted command, so no dialog is left up (every
// dialog thread holds a display connection, and the display has a limit).
TEST_F(ProgressRace, PrintingEndedByReprintRightAfterItsOpen) {
    const std::wstring reprint = L"競争 再開";
    std::vector<uint32_t> ids;
    for (int round = 0; round < kRounds; ++round) {
        const uint32_t open = round % 2 ? spooler.Send(Printing2Request(L"競争 印刷"))
                                        : spooler.Send(PrintingRequest(L"競争 印刷", round));
        const uint32_t end = spooler.Send(ReprintRequest(reprint, round));
        ASSERT_TRUE(spooler.Await(open, kAnswerMs).received) << round;
        HWND confirm = WaitDialog(reprint);
        ASSERT_NE(confirm, nullptr) << round;
        ::PostMessageW(confirm, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        SpoolerAnswer a = spooler.Await(end, kAnswerMs);
        ASSERT_TRUE(a.received) << round;
        EXPECT_EQ(a.Value(), 2) << round;
        ASSERT_TRUE(uiauto::WaitForWindowGone(confirm, kWindowMs)) << round;
        ids.push_back(open);
        ids.push_back(end);
    }
    ExpectEachAnsweredOnce(ids);
    const ULONGLONG deadline = ::GetTickCount64() + kWindowMs;
    while (!uiauto::FindWindows(L"競争 印刷", spooler.MonitorPid()).empty() && ::GetTickCount64() < deadline)
        ::Sleep(20);
    EXPECT_TRUE(uiauto::FindWindows(L"競争 印刷", spooler.MonitorPid()).empty());
}
