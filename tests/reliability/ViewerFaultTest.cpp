// A viewer that stops answering or dies while the monitor waits for it: no
// request waits longer than the monitor's bound on one send to the viewer,
// requests queued behind it are served, and the viewer status and closed
// queries tell the truth afterwards. (Negative answers, a viewer that never
// announces itself, a single hung send and a foreign window posing as the
// viewer are covered by the viewer liaison's own tests.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "tests/support/MachineNeeds.h"
#include "tests/support/Process.h"
#include "tests/support/Session.h"
#include "tests/support/Spooler.h"
#include "tests/viewer/ViewerFixture.h"
#include "tests/viewer/ViewerHarness.h"
#include "viewer/ViewerRequests.h"

namespace {

constexpr long long kBoundMs = kViewerSendTimeoutMs;
constexpr long long kSlackMs = 3000;  // a loaded bench

long long MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The viewer tests' fixture (tests/viewer/ViewerFixture.h) with a viewer up.
class ViewerFault : public ViewerTest {
protected:
    // Starts the monitor and a viewer, and waits until the viewer announced itself.
    void StartAnnounced() {
        ASSERT_NO_FATAL_FAILURE(StartMonitor());
        ASSERT_NO_FATAL_FAILURE(OpenAnnounced());
        viewerPid = ViewerPid();
        ASSERT_NE(viewerPid, 0u);
    }

    DWORD viewerPid = 0;
};

}  // namespace

// The viewer takes a command and dies while the monitor waits for its
// answer. The command and the requests queued behind it are answered within
// the bound; afterwards the status reports the announced viewer gone without
// a status, and closed reports it finished.
TEST_F(ViewerFault, ViewerKilledWhileTheMonitorWaitsForIt) {
    env.Set(L"HangMs", L"30000");
    StartAnnounced();
    const auto start = std::chrono::steady_clock::now();
    const uint32_t command = SendValues(7, -7);
    const uint32_t behind[] = {spooler.Send(LMREQUEST{LMCMD_NOP}), spooler.Send(LMREQUEST{LMCMD_VIEWER_STATUS}),
                               spooler.Send(LMREQUEST{LMCMD_VIEWER_CLOSED})};
    ASSERT_TRUE(log().WaitForCount(L"recv", 1, 5000)) << "the command did not reach the viewer";
    EndStandIn(viewerPid);
    ASSERT_TRUE(WaitProcessGone(viewerPid, 5000));

    const SpoolerAnswer a = spooler.Await(command, kBoundMs + kSlackMs);
    ASSERT_TRUE(a.received) << "the monitor still waits for a dead viewer";
    const long long ms = MillisSince(start);
    std::printf("command to a viewer killed mid-send answered after %lld ms, nHandled %d\n", ms, a.Handled());
    EXPECT_LT(ms, kBoundMs + kSlackMs);
    for (uint32_t id : behind) EXPECT_TRUE(spooler.Await(id, kSlackMs).received);

    EXPECT_EQ(Code(LMCMD_VIEWER_STATUS), (Reply{0, 0})) << "announced, no status, process gone";
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED), (Reply{1, 1}));
    // A later command goes to a window that no longer exists: done at once.
    const auto next = std::chrono::steady_clock::now();
    EXPECT_EQ(spooler.Await(SendValues(8, 8), kSlackMs).Handled(), 1);
    EXPECT_LT(MillisSince(next), 2000);
}

// Commands pile up behind a viewer that has stopped taking messages. Each
// one waits at most the bound, is answered 0, and the requests behind them
// are served; status and closed say the viewer still runs.
TEST_F(ViewerFault, HungViewerHoldsEachRequestNoLongerThanTheBound) {
    env.Set(L"HangMs", L"30000");
    StartAnnounced();
    const auto start = std::chrono::steady_clock::now();
    const uint32_t commands[] = {SendValues(1, 1), SendValues(2, 2), spooler.Send(LMREQUEST{LMCMD_VIEWER_NOTIFY})};
    const uint32_t nop = spooler.Send(LMREQUEST{LMCMD_NOP});
    const uint32_t status = spooler.Send(LMREQUEST{LMCMD_VIEWER_STATUS});
    const uint32_t closed = spooler.Send(LMREQUEST{LMCMD_VIEWER_CLOSED});

    long long previous = 0;
    for (size_t i = 0; i < std::size(commands); ++i) {
        const SpoolerAnswer a = spooler.Await(commands[i], 3 * (kBoundMs + kSlackMs));
        ASSERT_TRUE(a.received) << "command " << i;
        const long long at = MillisSince(start);
        std::printf("command %d answered %lld ms after the first was sent (%lld ms after the one before)\n",
                    static_cast<int>(i), at, at - previous);
        EXPECT_EQ(a.Handled(), 0) << "command " << i << " was not carried out";
        EXPECT_LE(at - previous, kBoundMs + kSlackMs) << "command " << i << " waited past the bound";
        previous = at;
    }
    EXPECT_TRUE(spooler.Await(nop, kSlackMs).received);
    EXPECT_EQ(Await(status, kSlackMs), (Reply{1, 0})) << "the viewer still runs";
    EXPECT_EQ(spooler.Await(closed, kSlackMs).Value(), 0) << "the viewer has not finished";
    EXPECT_TRUE(IsProcessRunning(viewerPid));
}
