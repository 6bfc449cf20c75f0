// A monitor session from the spooler side, for the tests that drive the real
// monitor: started on a fresh link, its requests answered once each, its
// dialogs found on screen, and told to exit at the end, with every wait
// bounded.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/Records.h"
#include "tests/support/Spooler.h"

// Sends the exit request: it must be answered 1 and released, once each
// (within answerMs), and the monitor must end with exit code 0 (within 10 s).
void ExpectCleanExit(Spooler& spooler, DWORD answerMs = 10000);

// Each request of `ids` answered 1 and released, exactly once. A NOP answered
// after them shows that nothing more for them is on its way. All of it within
// `ms`.
void ExpectEachAnsweredOnce(Spooler& spooler, const std::vector<uint32_t>& ids, DWORD ms);

// True once no window of process `pid` with `caption` is left, within `ms`;
// with `counts`, only the windows it accepts are looked for.
bool NoWindowLeft(const std::wstring& caption, DWORD pid, DWORD ms, const std::function<bool(HWND)>& counts = {});

// A started monitor, told to exit at the end of the test: the test fails when
// it does not answer the exit or does not end with code 0 (ExpectCleanExit).
class MonitorSession : public ::testing::Test {
protected:
    static constexpr DWORD kWindowMs = 10000;  // for a dialog to come up or go
    static constexpr DWORD kAnswerMs = 10000;  // for a request's answer

    void SetUp() override { ASSERT_TRUE(spooler.Start()); }
    void TearDown() override {
        if (!exited) ExpectCleanExit(spooler);
    }

    DWORD Pid() const { return spooler.MonitorPid(); }
    // A visible top-level window of the monitor with this caption, or null.
    HWND WaitDialog(const std::wstring& caption) const;
    // A request that must be answered 1 and released, once each.
    template <class T>
    SpoolerAnswer CallOk(const T& request) {
        SpoolerAnswer a = spooler.Call(request, kAnswerMs);
        EXPECT_TRUE(a.received);
        EXPECT_EQ(a.Handled(), 1);
        EXPECT_EQ(a.responses, 1);
        EXPECT_EQ(a.releases, 1);
        return a;
    }
    SpoolerAnswer CallCodeOk(int32_t code) { return CallOk(LMREQUEST{code}); }

    Spooler spooler;
    bool exited = false;  // set by a test that ends the monitor itself
};
