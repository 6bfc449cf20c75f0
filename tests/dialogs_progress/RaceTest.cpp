// An asynchronous dialog ended right after it was opened, many times in a
// row: the end often reaches the dialog before its window exists and must not
// be lost. A lost end shows as a dialog left on screen, or as a request that
// waits for that dialog's thread and is never answered.
#include <vector>

#include "ProgressSession.h"

using namespace progress;

namespace {
constexpr int kFeedRounds = 200;
// Fewer: every round also waits for the printing thread, and leaves an
// embossing dialog up.
constexpr int kPrintingRounds = 100;

class ProgressRace : public SessionTest {
protected:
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
    for (int round = 0; round < kFeedRounds; ++round) {
        const uint32_t open = spooler.Send(TapeFeedRequest(caption, round % 2, 0));
        const uint32_t close = spooler.Send(TapeFeedRequest(caption, 0, 1));
        ASSERT_TRUE(spooler.Await(open, kAnswerMs).received) << round;
        ASSERT_TRUE(spooler.Await(close, kAnswerMs).received) << round;
        ids.push_back(open);
        ids.push_back(close);
    }
    ExpectEachAnsweredOnce(ids);
    // Every dialog has ended: none is left on screen.
    const ULONGLONG deadline = ::GetTickCount64() + kWindowMs;
    while (!uiauto::FindWindows(caption, spooler.MonitorPid()).empty() && ::GetTickCount64() < deadline)
        ::Sleep(20);
    EXPECT_TRUE(uiauto::FindWindows(caption, spooler.MonitorPid()).empty());
}

TEST_F(ProgressRace, PrintingEndedByEmbossingRightAfterItsOpen) {
    // The embossing request ends the printing dialog and then waits for its
    // thread: a lost end would leave that request unanswered. The embossing
    // dialogs stay up (only the exit ends them), with the same caption but no
    // button.
    std::vector<uint32_t> ids;
    for (int round = 0; round < kPrintingRounds; ++round) {
        const uint32_t open = round % 2 ? spooler.Send(Printing2Request(L"競争 印刷"))
                                        : spooler.Send(PrintingRequest(L"競争 印刷", round));
        const uint32_t end = spooler.Send(LMREQUEST{LMCMD_DAKOKUPRINT});
        ASSERT_TRUE(spooler.Await(open, kAnswerMs).received) << round;
        ASSERT_TRUE(spooler.Await(end, kAnswerMs).received) << round;
        ids.push_back(open);
        ids.push_back(end);
    }
    ExpectEachAnsweredOnce(ids);
    const ULONGLONG deadline = ::GetTickCount64() + kWindowMs;
    auto printingLeft = [&] {
        for (HWND h : uiauto::FindWindows(L"競争 印刷", spooler.MonitorPid()))
            if (::GetDlgItem(h, IDCANCEL)) return true;  // the embossing dialogs have no button
        return false;
    };
    while (printingLeft() && ::GetTickCount64() < deadline) ::Sleep(20);
    EXPECT_FALSE(printingLeft());
}
