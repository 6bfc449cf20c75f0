// Asynchronous dialogs opened and ended at once, many times over: the end
// is sent before the open is answered, so it often reaches the
// dialog before its window exists. A lost end shows as a dialog left on
// screen or as a request that waits for that dialog's thread and is never
// answered; a dangling reference as a crash of the requests sent right
// after the end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Session.h"
#include "tests/support/Spooler.h"

namespace {

constexpr DWORD kAnswerMs = 20000;
constexpr DWORD kGoneMs = 20000;  // for ended dialogs to leave the screen

long long MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// A printing dialog, not an embossing dialog of the same caption.
bool HasCancelButton(HWND dlg) { return ::GetDlgItem(dlg, IDCANCEL) != nullptr; }

}  // namespace

// 1,000 tape feed dialogs, each closed right after its open.
TEST(DialogRace, TapeFeedClosedRightAfterItsOpen) {
    Spooler spooler;
    ASSERT_TRUE(spooler.Start());
    const std::wstring caption = L"長い競争 送り";
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint32_t> ids;
    for (int round = 0; round < 1000; ++round) {
        const uint32_t open = spooler.Send(TapeFeedRequest(caption, round % 2, 0));
        const uint32_t close = spooler.Send(TapeFeedRequest(caption, round % 2, 1));
        ASSERT_TRUE(spooler.Await(close, kAnswerMs).received) << "round " << round;
        ids.push_back(open);
        ids.push_back(close);
    }
    std::printf("1000 rounds in %lld ms\n", MillisSince(start));
    ExpectEachAnsweredOnce(spooler, ids, kAnswerMs);
    EXPECT_TRUE(NoWindowLeft(caption, spooler.MonitorPid(), kGoneMs)) << "a tape feed dialog was not ended";
    ExpectCleanExit(spooler, kAnswerMs);
}

// Printing dialogs (both templates), each ended by the embossing request
// right after its open, with sheet counts, cancel enabling and cancel
// queries sent around the end. The embossing request waits for the printing
// dialog's thread to end, a few hundred milliseconds on the Wine bench, so
// this runs 100 rounds, not 1,000. The embossing dialogs stay until the
// exit, so the rounds run in batches, each on a fresh monitor.
TEST(DialogRace, PrintingEndedRightAfterItsOpen) {
    constexpr int kBatches = 2, kRounds = 50;
    const std::wstring caption = L"長い競争 印刷";
    const auto start = std::chrono::steady_clock::now();
    for (int batch = 0; batch < kBatches; ++batch) {
        Spooler spooler;
        ASSERT_TRUE(spooler.Start());
        std::vector<uint32_t> ids;
        for (int round = 0; round < kRounds; ++round) {
            ids.push_back(round % 2 ? spooler.Send(Printing2Request(caption))
                                    : spooler.Send(PrintingRequest(caption, round)));
            ids.push_back(spooler.Send(LMREQ_VALUE{LMCMD_PRINTCOUNT, round}));
            ids.push_back(spooler.Send(LMREQ_VALUE{LMCMD_ENABLECANCEL, 1}));
            ids.push_back(spooler.Send(LMREQUEST{LMCMD_DAKOKUPRINT}));
            // Right after the end: the printing dialog is gone for these.
            ids.push_back(spooler.Send(LMREQ_VALUE{LMCMD_PRINTCOUNT, round + 1}));
            const uint32_t query = spooler.Send(LMREQUEST{LMCMD_GETCANCEL});
            const SpoolerAnswer a = spooler.Await(query, kAnswerMs);
            ASSERT_TRUE(a.received) << "batch " << batch << " round " << round;
            EXPECT_EQ(a.Value(), 0) << "a cancel flag read from an ended dialog";
            ids.push_back(query);
        }
        ExpectEachAnsweredOnce(spooler, ids, kAnswerMs);
        EXPECT_TRUE(NoWindowLeft(caption, spooler.MonitorPid(), kGoneMs, &HasCancelButton))
            << "a printing dialog was not ended";
        ExpectCleanExit(spooler, kAnswerMs);
        if (HasFailure()) break;
    }
    std::printf("%d rounds in %lld ms\n", kBatches * kRounds, MillisSince(start));
}
