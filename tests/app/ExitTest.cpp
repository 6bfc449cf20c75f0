// How the monitor ends: the exit request is answered 1 and the process ends
// about 500 ms later with exit code 0; the spooler side gone ends it too. With
// progress dialogs open every one is ended, tape feed, printing and embossing
// in that order; also when the exit follows an open at once.
#include <chrono>

#include "tests/dialogs/HideOrder.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Session.h"
#include "uiauto/UiAuto.h"

namespace {

constexpr DWORD kWindowMs = 10000;  // for a dialog to come up
constexpr DWORD kAnswerMs = 10000;  // for an answer, or for the monitor to end

struct Observed {
    bool allHidden = false;
    int inversions = 0;
    int partial = 0;
};

// Starts a monitor, opens all three dialogs, exits, and watches them go.
Observed ExitWithAllThreeOpen() {
    Observed seen;
    Spooler s;
    EXPECT_TRUE(s.Start());
    auto ok = [&](const auto& request) { EXPECT_EQ(s.Call(request, kAnswerMs).Handled(), 1); };
    auto dialog = [&](const wchar_t* caption) { return uiauto::WaitForWindow(caption, kWindowMs, s.MonitorPid()); };
    // The embossing dialog must be opened first: it ends the printing dialog
    // and waits for the thread opened last.
    ok(TapeFeedRequest(L"終了 打刻", 0, 1));  // leaves only the caption
    ok(LMREQUEST{LMCMD_DAKOKUPRINT});
    HWND embossing = dialog(L"終了 打刻");
    ok(TapeFeedRequest(L"終了 送り", 1, 0));
    HWND feed = dialog(L"終了 送り");
    ok(PrintingRequest(L"終了 印刷", 4));
    HWND printing = dialog(L"終了 印刷");
    EXPECT_TRUE(embossing && feed && printing);

    HideOrder order({feed, printing, embossing});
    ExpectCleanExit(s);
    order.Stop();
    seen.allHidden = order.AllHidden();
    seen.inversions = order.Inversions();
    seen.partial = order.PartialSamples();
    return seen;
}

}  // namespace

// The three ends are separate sends, so the sampler normally sees the windows
// go one at a time. A run in which it saw them all go at once proves nothing
// about the order and is repeated with a fresh monitor, three runs at most.
TEST(ProgressExit, EndsTapeFeedPrintingAndEmbossingInThatOrder) {
    Observed seen = ExitWithAllThreeOpen();
    for (int run = 1; run < 3 && seen.partial == 0 && seen.inversions == 0; ++run) seen = ExitWithAllThreeOpen();
    EXPECT_TRUE(seen.allHidden);
    EXPECT_EQ(seen.inversions, 0);
    EXPECT_GT(seen.partial, 0);
}

// A fresh monitor per round: the exit comes right behind the open, before the
// dialog's window is likely to exist. Both are answered once, and the process
// ends with 0 in bounded time.
TEST(ProgressExitRace, ExitRightAfterAnOpen) {
    constexpr int kRounds = 6;
    struct Kind {
        const char* name;
        std::vector<uint8_t> request;
    };
    auto bytes = [](const auto& r) {
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        return std::vector<uint8_t>(p, p + sizeof r);
    };
    const Kind kinds[] = {
        {"tape feed", bytes(TapeFeedRequest(L"急ぎ", 0, 0))},
        {"printing", bytes(PrintingRequest(L"急ぎ", 1))},
        {"printing, second form", bytes(Printing2Request(L"急ぎ"))},
        {"embossing", bytes(LMREQUEST{LMCMD_DAKOKUPRINT})},
    };
    for (const Kind& kind : kinds) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(kind.name) + " round " + std::to_string(round));
            Spooler s;
            ASSERT_TRUE(s.Start());
            const uint32_t open = s.SendBytes(kind.request.data(), kind.request.size());
            const ULONGLONG sent = ::GetTickCount64();
            const uint32_t exit = s.Send(LMREQUEST{LMCMD_EXIT});
            SpoolerAnswer a = s.Await(open, kAnswerMs);
            SpoolerAnswer b = s.Await(exit, kAnswerMs);
            EXPECT_TRUE(a.received && b.received);
            EXPECT_EQ(a.Handled(), 1);
            EXPECT_EQ(b.Handled(), 1);
            EXPECT_EQ(s.WaitMonitorExit(kAnswerMs), 0);
            // The regular end: the 500 ms pause and little more.
            EXPECT_LT(::GetTickCount64() - sent, 5000u);
            a = s.Await(open, 0);
            b = s.Await(exit, 0);
            EXPECT_EQ(a.responses, 1);
            EXPECT_EQ(a.releases, 1);
            EXPECT_EQ(b.responses, 1);
            EXPECT_EQ(b.releases, 1);
        }
    }
}

TEST(ExitTest, ExitAnswersOneAndEndsAbout500msLater) {
    Spooler spooler;
    ASSERT_TRUE(spooler.Start());
    ASSERT_TRUE(spooler.CallCode(LMCMD_NOP).received);  // up and serving
    SpoolerAnswer a = spooler.CallCode(LMCMD_EXIT);
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_TRUE(a.received);
    EXPECT_EQ(a.Handled(), 1);
    EXPECT_TRUE(a.PayloadIsZero());
    EXPECT_EQ(spooler.WaitMonitorExit(10000), 0);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - answered).count();
    EXPECT_GE(ms, 480);  // the pause before the window goes
    EXPECT_LT(ms, 3000);
}

TEST(ExitTest, SpoolerGoneEndsTheMonitor) {
    Spooler spooler;
    ASSERT_TRUE(spooler.Start());
    ASSERT_TRUE(spooler.CallCode(LMCMD_NOP).received);
    spooler.Disconnect();
    EXPECT_EQ(spooler.WaitMonitorExit(8000), 0);
}
