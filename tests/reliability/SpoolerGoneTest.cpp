// The spooler side disappears while the monitor has dialogs open: the link
// hands the monitor an exit request of its own, so the monitor ends by its
// regular path (dialogs ended, 500 ms pause, exit code 0) within a few
// seconds. A monitor held in a dialog that only a user can answer is ended
// by the link's last resort instead, about 10 s after the loss, also with
// exit code 0; the test tells the two apart by the time taken.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Spooler.h"
#include "tools/uiauto/UiAuto.h"

namespace {

constexpr DWORD kWindowMs = 10000;
constexpr DWORD kRegularEndMs = 5000;   // the regular path: well under this
constexpr DWORD kLastResortMs = 10000;  // the link's grace after the loss
constexpr DWORD kLastResortSlackMs = 5000;

long long MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

class SpoolerGone : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(spooler.Start()); }

    template <class T>
    void CallOk(const T& request) {
        SpoolerAnswer a = spooler.Call(request, kWindowMs);
        ASSERT_TRUE(a.received);
        ASSERT_EQ(a.Handled(), 1);
    }
    void WaitDialog(const std::wstring& caption) {
        ASSERT_NE(uiauto::WaitForWindow(caption, kWindowMs, spooler.MonitorPid()), nullptr) << "no dialog";
    }
    // Closes the pipe and returns how long the monitor took to end, with its
    // exit code (-1: still running after `boundMs`; it is then terminated).
    long long DisconnectAndTimeEnd(DWORD boundMs, int& exitCode) {
        const auto start = std::chrono::steady_clock::now();
        spooler.Disconnect();
        exitCode = spooler.WaitMonitorExit(boundMs);
        return MillisSince(start);
    }

    Spooler spooler;
};

}  // namespace

TEST_F(SpoolerGone, WithTheTapeFeedDialogOpen) {
    CallOk(TapeFeedRequest(L"消えた送り", 0, 0));
    WaitDialog(L"消えた送り");
    int code = 0;
    const long long ms = DisconnectAndTimeEnd(kRegularEndMs, code);
    EXPECT_EQ(code, 0);
    EXPECT_GE(ms, 450) << "ended before the regular 500 ms pause";
    EXPECT_LT(ms, kRegularEndMs);
}

TEST_F(SpoolerGone, WithThePrintingDialogOpen) {
    CallOk(PrintingRequest(L"消えた印刷", 3));
    WaitDialog(L"消えた印刷");
    int code = 0;
    const long long ms = DisconnectAndTimeEnd(kRegularEndMs, code);
    EXPECT_EQ(code, 0);
    EXPECT_LT(ms, kRegularEndMs);
}

TEST_F(SpoolerGone, WithAllThreeProgressDialogsOpen) {
    // Printing, then embossing (which ends that printing dialog), then tape
    // feed and printing again: all three kinds are up at once.
    CallOk(PrintingRequest(L"消えた三つ", 1));
    CallOk(LMREQUEST{LMCMD_DAKOKUPRINT});
    CallOk(TapeFeedRequest(L"消えた三つ 送り", 0, 0));
    CallOk(PrintingRequest(L"消えた三つ 印刷", 2));
    WaitDialog(L"消えた三つ 送り");
    WaitDialog(L"消えた三つ 印刷");
    int code = 0;
    const long long ms = DisconnectAndTimeEnd(kRegularEndMs, code);
    EXPECT_EQ(code, 0);
    EXPECT_LT(ms, kRegularEndMs);
}

TEST_F(SpoolerGone, InTheMiddleOfPipelinedRequests) {
    CallOk(TapeFeedRequest(L"消えた途中", 0, 0));
    for (int i = 0; i < 200; ++i) {
        ASSERT_NE(spooler.Send(LMREQ_VALUE{LMCMD_PRINTCOUNT, i}), 0u);
        ASSERT_NE(spooler.Send(LMREQUEST{LMCMD_GETUSER}), 0u);
    }
    int code = 0;
    const long long ms = DisconnectAndTimeEnd(kRegularEndMs, code);
    EXPECT_EQ(code, 0);
    EXPECT_LT(ms, kRegularEndMs);
}

// A message box shown on the main thread (a tape feed dialog is up, so the
// box runs there, owned by it): the box's own loop takes the link's exit
// request, which ends the tape feed dialog and the process.
TEST_F(SpoolerGone, WithAMessageBoxOnTheMainThread) {
    CallOk(TapeFeedRequest(L"消えた箱 送り", 0, 0));
    WaitDialog(L"消えた箱 送り");
    auto box = MakeRequest<LMREQ_MSGBOX>(LMCMD_MSGBOX);
    SetSlot(box.szCaption, L"消えた箱");
    SetSlot(box.szMessage, L"応答なし");
    box.nType = MB_OK;
    ASSERT_NE(spooler.Send(box), 0u);
    WaitDialog(L"消えた箱");
    int code = 0;
    const long long ms = DisconnectAndTimeEnd(kLastResortMs + kLastResortSlackMs, code);
    EXPECT_EQ(code, 0);
    EXPECT_LT(ms, kRegularEndMs) << "not ended by the regular path";
}

// A check dialog waits for the user, and the main thread waits for it: the
// link's exit request cannot be served, and the link ends the process.
TEST_F(SpoolerGone, WithACheckDialogWaitingForTheUser) {
    auto check = MakeRequest<LMREQ_TAPECHECK>(LMCMD_TAPECHECK);
    SetSlot(check.szCaption, L"消えた確認");
    check.nSetWidth = 263;
    check.nLoadedWidth = 12;
    check.bLoadedWidthMM = 1;
    ASSERT_NE(spooler.Send(check), 0u);
    WaitDialog(L"消えた確認");
    int code = 0;
    const long long ms = DisconnectAndTimeEnd(kLastResortMs + kLastResortSlackMs, code);
    EXPECT_EQ(code, 0);
    EXPECT_GE(ms, kLastResortMs - 500);
    EXPECT_LT(ms, kLastResortMs + kLastResortSlackMs);
}
