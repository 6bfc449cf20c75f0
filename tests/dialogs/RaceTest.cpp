// An asynchronous dialog ended right after it was opened, many times in a
// row: the end often reaches the dialog before its window exists and must not
// be lost. A lost end shows as a dialog left on screen, as a dialog thread
// that does not end, or as a request that waits for that thread and is never
// answered.
#include <vector>

#include "bench/host/ProcessStats.h"
#include "tests/support/Poll.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Session.h"
#include "uiauto/UiAuto.h"

namespace {
constexpr int kRounds = 100;
constexpr DWORD kSettleMs = 300;  // the monitor's thread count unchanged this long is settled

class ProgressRace : public MonitorSession {
protected:
    // Waits until the monitor runs at most `threads` threads; false on time-out.
    bool WaitThreadsAtMost(DWORD threads) {
        return PollFor(
            [&] {
                const DWORD now = lmbench::CountThreads(Pid());
                return now != 0 && now <= threads;
            },
            kWindowMs);
    }
    // The monitor's thread count with no dialog thread left, after one dialog
    // has come and gone (the first dialog may start helper threads that stay).
    DWORD IdleThreadCount() {
        CallOk(TapeFeedRequest(L"準備", 0, 0));
        HWND dlg = WaitDialog(L"準備");
        CallOk(TapeFeedRequest(L"準備", 0, 1));
        EXPECT_TRUE(dlg && uiauto::WaitForWindowGone(dlg, kWindowMs));
        DWORD last = 0;  // no count yet
        PollFor(
            [&] {
                const DWORD now = lmbench::CountThreads(Pid());
                const bool settled = now == last;
                last = now;
                return settled;
            },
            kWindowMs, kSettleMs);
        return last;
    }
};
}  // namespace

TEST_F(ProgressRace, TapeFeedClosedRightAfterItsOpen) {
    const std::wstring caption = L"競争 送り";
    std::vector<uint32_t> ids;
    // One dialog thread at a time: the next round starts once the last one's
    // thread has ended (every dialog thread holds a display connection, and
    // the display has a limit). A thread that never ends is a lost end.
    const DWORD idle = IdleThreadCount();
    ASSERT_GT(idle, 0u);
    for (int round = 0; round < kRounds; ++round) {
        const uint32_t open = spooler.Send(TapeFeedRequest(caption, round % 2, 0));
        const uint32_t close = spooler.Send(TapeFeedRequest(caption, 0, 1));
        ASSERT_TRUE(spooler.Await(open, kAnswerMs).received) << round;
        ASSERT_TRUE(spooler.Await(close, kAnswerMs).received) << round;
        ASSERT_TRUE(WaitThreadsAtMost(idle)) << round;
        ids.push_back(open);
        ids.push_back(close);
    }
    ExpectEachAnsweredOnce(spooler, ids, kAnswerMs);
    // Every dialog has ended: none is left on screen.
    EXPECT_TRUE(NoWindowLeft(caption, Pid(), kWindowMs));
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
    ExpectEachAnsweredOnce(spooler, ids, kAnswerMs);
    EXPECT_TRUE(NoWindowLeft(L"競争 印刷", Pid(), kWindowMs));
}
