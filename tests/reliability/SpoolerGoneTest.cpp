// The spooler side disappears while the monitor has dialogs open: the link
// hands the monitor an exit request of its own, so the monitor ends by its
// regular path (dialogs ended, 500 ms pause, exit code 0) within a few
// seconds. A monitor held in a dialog that only a user can answer is ended
// by the link's last resort instead, about 10 s after the loss, also with
// exit code 0; the test tells the two apart by the time taken.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Session.h"
#include "tests/support/CaseName.h"

namespace {

constexpr DWORD kRegularPauseMs = 450;  // the regular path's 500 ms pause, measured from outside
constexpr DWORD kRegularEndMs = 5000;   // the regular path: well under this
constexpr DWORD kLastResortMs = 10000;  // the link's grace after the loss
constexpr DWORD kLastResortSlackMs = 5000;

long long MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

template <class T>
std::vector<uint8_t> Bytes(const T& request) {
    const auto* p = reinterpret_cast<const uint8_t*>(&request);
    return {p, p + sizeof request};
}

LMREQ_MSGBOX MsgBoxRequest(const std::wstring& caption) {
    auto box = MakeRequest<LMREQ_MSGBOX>(LMCMD_MSGBOX);
    SetSlot(box.szCaption, caption);
    SetSlot(box.szMessage, L"応答なし");
    box.nType = MB_OK;
    return box;
}

LMREQ_TAPECHECK TapeCheckRequest(const std::wstring& caption) {
    auto check = MakeRequest<LMREQ_TAPECHECK>(LMCMD_TAPECHECK);
    SetSlot(check.szCaption, caption);
    check.nSetWidth = 263;
    check.nLoadedWidth = 12;
    check.bLoadedWidthMM = 1;
    return check;
}

// The monitor is ended by the link's exit request (the regular path), or by
// the link's last resort when the main thread cannot serve that request.
enum class End { Regular, LastResort };

// One request of a row: answered 1 before the next (a request only a user
// can answer is sent without waiting), and the caption of the window it
// brings up, waited for.
struct Step {
    std::vector<uint8_t> request;
    bool answered;
    const wchar_t* shows;
};
struct OpenCase {
    const char* name;
    std::vector<Step> steps;
    End end;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

const OpenCase kOpenCases[] = {
    {"tape feed", {{Bytes(TapeFeedRequest(L"消えた送り", 0, 0)), true, L"消えた送り"}}, End::Regular},
    {"printing", {{Bytes(PrintingRequest(L"消えた印刷", 3)), true, L"消えた印刷"}}, End::Regular},
    // Printing, then embossing (which ends that printing dialog and shows its
    // caption), then tape feed and printing again: all three kinds at once.
    {"all three progress dialogs",
     {{Bytes(PrintingRequest(L"消えた三つ", 1)), true, nullptr},
      {Bytes(LMREQUEST{LMCMD_DAKOKUPRINT}), true, L"消えた三つ"},
      {Bytes(TapeFeedRequest(L"消えた三つ 送り", 0, 0)), true, L"消えた三つ 送り"},
      {Bytes(PrintingRequest(L"消えた三つ 印刷", 2)), true, L"消えた三つ 印刷"}},
     End::Regular},
    // A message box shown on the main thread (a tape feed dialog is up, so the
    // box runs there, owned by it): the box's own loop takes the link's exit
    // request, which ends the tape feed dialog and the process.
    {"a message box on the main thread",
     {{Bytes(TapeFeedRequest(L"消えた箱 送り", 0, 0)), true, L"消えた箱 送り"},
      {Bytes(MsgBoxRequest(L"消えた箱")), false, L"消えた箱"}},
     End::Regular},
    // A check dialog waits for the user, and the main thread waits for it: the
    // link's exit request cannot be served, and the link ends the process.
    {"a check dialog waiting for the user",
     {{Bytes(TapeCheckRequest(L"消えた確認")), false, L"消えた確認"}},
     End::LastResort},
};

class SpoolerGone : public MonitorSession {
protected:
    void SetUp() override {
        MonitorSession::SetUp();
        exited = true;  // every test ends the monitor by closing the pipe
    }
    // Closes the pipe and returns how long the monitor took to end, with its
    // exit code (-1: still running after the last resort's time and slack;
    // it is then terminated).
    long long DisconnectAndTimeEnd(int& exitCode) {
        const auto start = std::chrono::steady_clock::now();
        spooler.Disconnect();
        exitCode = spooler.WaitMonitorExit(kLastResortMs + kLastResortSlackMs);
        return MillisSince(start);
    }
    static void ExpectRegularEnd(long long ms) {
        EXPECT_GE(ms, kRegularPauseMs) << "ended before the regular 500 ms pause";
        EXPECT_LT(ms, kRegularEndMs) << "not ended by the regular path";
    }
};

class SpoolerGoneWith : public SpoolerGone, public ::testing::WithParamInterface<OpenCase> {};

}  // namespace

TEST_P(SpoolerGoneWith, EndsTheWayTheOpenDialogsAllow) {
    const OpenCase& c = GetParam();
    for (const Step& step : c.steps) {
        const uint32_t id = spooler.SendBytes(step.request.data(), step.request.size());
        ASSERT_NE(id, 0u);
        if (step.answered) {
            const SpoolerAnswer a = spooler.Await(id, kAnswerMs);
            ASSERT_TRUE(a.received);
            ASSERT_EQ(a.Handled(), 1);
        }
        if (step.shows) {
            ASSERT_NE(WaitDialog(step.shows), nullptr) << "no dialog";
        }
    }
    int code = 0;
    const long long ms = DisconnectAndTimeEnd(code);
    EXPECT_EQ(code, 0);
    if (c.end == End::Regular) {
        ExpectRegularEnd(ms);
    } else {
        EXPECT_GE(ms, kLastResortMs - 500);
        EXPECT_LT(ms, kLastResortMs + kLastResortSlackMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Open, SpoolerGoneWith, ::testing::ValuesIn(kOpenCases), CaseName());

TEST_F(SpoolerGone, InTheMiddleOfPipelinedRequests) {
    CallOk(TapeFeedRequest(L"消えた途中", 0, 0));
    for (int i = 0; i < 200; ++i) {
        ASSERT_NE(spooler.Send(LMREQ_VALUE{LMCMD_PRINTCOUNT, i}), 0u);
        ASSERT_NE(spooler.Send(LMREQUEST{LMCMD_GETUSER}), 0u);
    }
    int code = 0;
    const long long ms = DisconnectAndTimeEnd(code);
    EXPECT_EQ(code, 0);
    ExpectRegularEnd(ms);
}
