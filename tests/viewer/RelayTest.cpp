// Relaying commands to the viewer: held until it announces itself, at most
// as many as the bound, the viewer's answers, and a hung viewer.
#include <chrono>
#include <cstdio>

#include "tests/viewer/ViewerFixture.h"
#include "viewer/ViewerRequests.h"

namespace {
constexpr UINT kCommand = WM_APP + 2;
constexpr UINT kNotify = WM_APP + 4;
constexpr UINT kAttach = WM_APP + 1;

long long MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

TEST_F(ViewerTest, CommandsBeforeTheAnnouncementArriveInOrderAfterIt) {
    env.Set(L"AnnounceDelayMs", L"1500");
    StartMonitor();
    ASSERT_EQ(Open(L"").handled, 1) << DescribeStandInStart();

    const uint32_t ids[] = {SendValues(0xFFFFFFFFu, -1), SendValues(3, -4), SendNotify()};
    for (uint32_t id : ids) {
        Reply a = Await(id);
        EXPECT_EQ(a.handled, 1);
    }
    EXPECT_TRUE(log().ReadKind(L"announce").empty()) << "the viewer announced too early for this test";

    ASSERT_TRUE(log().WaitForCount(L"recv", 3, 10000));
    const auto announce = log().ReadKind(L"announce");
    const auto recv = log().ReadKind(L"recv");
    ASSERT_EQ(announce.size(), 1u);
    ASSERT_EQ(recv.size(), 3u);
    struct Expected {
        UINT msg;
        unsigned long long wParam;
        long long lParam;
    } expected[] = {{kCommand, 0x00000000FFFFFFFFull, -1}, {kCommand, 3, -4}, {kNotify, 0, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recv[i].Number(L"msg"), expected[i].msg);
        EXPECT_EQ(static_cast<unsigned long long>(recv[i].Number(L"wparam")), expected[i].wParam);
        EXPECT_EQ(recv[i].Number(L"lparam"), expected[i].lParam);
    }
    // The monitor pauses 100 ms after the announcement before delivering
    // (the announcement's time is taken just before it is sent; 5 ms are
    // left for the granularity of the system's timer).
    EXPECT_GE(recv[0].Number(L"t") - announce[0].Number(L"t"), 95000);

    // The queue is empty now and later commands go straight to the viewer:
    // it has logged this one before the answer came back.
    Reply direct = Await(SendValues(5, 6));
    EXPECT_EQ(direct.handled, 1);
    const auto after = log().ReadKind(L"recv");
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[3].Number(L"wparam"), 5);
    EXPECT_EQ(after[3].Number(L"lparam"), 6);
}

// The queue's edge: with the bound's last place taken, a further command and
// a further notification are refused (nHandled 0) and never delivered; the
// commands held below the bound all arrive, in order, once the viewer's
// window is announced, and the next command goes straight to the viewer. The
// test announces the viewer's window itself, so nothing depends on timing.
TEST_F(ViewerTest, TheQueueHoldsAtMostTheBound) {
    env.Set(L"Announce", L"0");
    StartMonitor();
    ASSERT_EQ(Open(L"").handled, 1) << DescribeStandInStart();
    ASSERT_TRUE(log().WaitForCount(L"window", 1, 10000));
    const HWND viewer = reinterpret_cast<HWND>(log().ReadKind(L"window")[0].Number(L"hwnd"));

    const uint32_t limit = static_cast<uint32_t>(kViewerQueueLimit);
    for (uint32_t i = 0; i < limit; ++i) {
        Reply a = Await(SendValues(i, -static_cast<int32_t>(i)));
        ASSERT_EQ(a.handled, 1) << "command " << i << " of " << limit;
    }
    EXPECT_EQ(Await(SendValues(limit, 0)).handled, 0) << "held beyond the bound";
    EXPECT_EQ(Await(SendNotify()).handled, 0) << "held beyond the bound";
    EXPECT_TRUE(log().ReadKind(L"recv").empty());

    const auto start = std::chrono::steady_clock::now();
    DWORD_PTR result = 0;
    ASSERT_NE(::SendMessageTimeoutW(monitor, kAttach, reinterpret_cast<WPARAM>(viewer), 0, SMTO_NORMAL, 60000, &result),
              0);
    std::printf("%u held commands delivered in %lld ms (with the 100 ms pause)\n", limit, MillisSince(start));
    const auto recv = log().ReadKind(L"recv");
    ASSERT_EQ(recv.size(), limit);
    for (uint32_t i = 0; i < limit; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recv[i].Number(L"msg"), kCommand);
        EXPECT_EQ(recv[i].Number(L"wparam"), i);
        EXPECT_EQ(recv[i].Number(L"lparam"), -static_cast<long long>(i));
    }

    // The queue is empty again; commands go straight to the viewer.
    EXPECT_EQ(Await(SendValues(limit + 1, 1)).handled, 1);
    const auto after = log().ReadKind(L"recv");
    ASSERT_EQ(after.size(), limit + 1);
    EXPECT_EQ(after[limit].Number(L"wparam"), limit + 1);
}

TEST_F(ViewerTest, TheViewersAnswerDecidesHandled) {
    env.Set(L"Answers", L"-1,0,1,0x80000000,0xFFFFFFFF00000000,-1");
    StartMonitor();
    OpenAnnounced();

    struct Case {
        bool notify;
        uint32_t value1;
        int32_t value2;
        long long answer;  // what the stand-in answers, in turn
        int handled;
    } cases[] = {
        {false, 1, 1, -1, 0},
        {false, 0, 0, 0, 1},
        {false, 0xFFFFFFFFu, -1, 1, 1},
        // Low 32 bits with the top bit set: negative.
        {false, 0x80000000u, INT32_MIN, 0x80000000LL, 0},
        // Negative as 64 bits, but the low 32 bits are 0.
        {false, 7, 7, static_cast<long long>(0xFFFFFFFF00000000ull), 1},
        {true, 0, 0, -1, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const uint32_t id = c.notify ? SendNotify() : SendValues(c.value1, c.value2);
        Reply a = Await(id);
        EXPECT_EQ(a.handled, c.handled);
        const auto recv = log().ReadKind(L"recv");
        ASSERT_EQ(recv.size(), i + 1);
        EXPECT_EQ(recv[i].Number(L"answer"), c.answer);
        EXPECT_EQ(recv[i].Number(L"msg"), c.notify ? kNotify : kCommand);
        // First value zero-extended, second sign-extended.
        EXPECT_EQ(static_cast<unsigned long long>(recv[i].Number(L"wparam")), c.value1);
        EXPECT_EQ(recv[i].Number(L"lparam"), c.value2);
    }
    // A refused command is dropped, not queued or repeated.
    EXPECT_EQ(log().ReadKind(L"recv").size(), std::size(cases));
}

TEST_F(ViewerTest, AHungViewerIsGivenUpAfterTheBound) {
    env.Set(L"HangMs", L"30000");
    StartMonitor();
    OpenAnnounced();

    const auto start = std::chrono::steady_clock::now();
    Reply a = Await(SendValues(1, 2), 15000);
    const long long ms = MillisSince(start);
    ASSERT_NE(a.handled, -1) << "the monitor still waits for the hung viewer";
    EXPECT_EQ(a.handled, 0);
    EXPECT_GE(ms, 4500);                            // the bound is 5 s
    EXPECT_LT(ms, 5000 + 3000);                     // plus slack for a loaded bench
    EXPECT_EQ(log().ReadKind(L"recv").size(), 1u);  // it did reach the viewer

    // The monitor serves the next request at once.
    const auto next = std::chrono::steady_clock::now();
    Reply nop = Code(LMCMD_NOP, 3000);
    EXPECT_EQ(nop.handled, 1);
    EXPECT_LT(MillisSince(next), 2000);
}
