// The fixture of the viewer tests: the stand-in installed, a fresh log, and
// the real monitor started on demand (after the test has set the stand-in's
// settings, which the monitor passes on to every viewer it starts).
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "link/RequestCodes.h"
#include "tests/support/MachineNeeds.h"
#include "tests/support/Process.h"
#include "tests/support/Session.h"
#include "tests/support/Spooler.h"
#include "tests/viewer/ViewerHarness.h"

// An answer reduced to what the viewer tests expect of it: nHandled and the
// first payload word, compared as one (EXPECT_EQ(Code(...), (Reply{1, 0}))).
// A request that was not answered in time reads as -1 in both fields: it
// fails the comparison instead of being read (its bytes are missing).
struct Reply {
    int32_t handled = -1;
    int32_t value = -1;
    bool operator==(const Reply&) const = default;
};
inline void PrintTo(const Reply& reply, std::ostream* out) {
    *out << "{nHandled " << reply.handled << ", value " << reply.value << "}";
}
inline Reply ToReply(const SpoolerAnswer& a) {
    if (!a.received) return {};
    return Reply{a.Handled(), a.Value()};
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        LM_SKIP_WITHOUT(MachineNeed::StandInViewer);
        ASSERT_TRUE(InstallStandIn());
        ASSERT_FALSE(m_dir.empty());
        m_log = StandInLog(m_dir + L"events.log");
        env.Set(L"Log", m_log.Path());
        // Every stand-in ends by itself in the end, whatever a test does.
        env.Set(L"ExitAfterMs", L"60000");
    }

    void TearDown() override {
        if (m_started) StopMonitor();
        EndStandIns(m_log);
    }

    void StartMonitor() {
        ASSERT_TRUE(spooler.Start());
        m_started = true;
        monitor = FindMonitorWindow(spooler.MonitorPid());
        ASSERT_NE(monitor, nullptr);
    }

    // Ends the monitor the ordinary way (ExpectCleanExit).
    void StopMonitor() {
        m_started = false;
        ExpectCleanExit(spooler);
    }

    Reply Code(int32_t code, DWORD timeoutMs = 10000) { return ToReply(spooler.CallCode(code, timeoutMs)); }
    Reply Await(uint32_t id, DWORD timeoutMs = 10000) { return ToReply(spooler.Await(id, timeoutMs)); }
    Reply Open(const std::wstring& path) {
        auto request = MakeRequest<LMREQ_CAPTION>(LMCMD_VIEWER_OPEN);
        SetSlot(request.szText, path);
        return ToReply(spooler.Call(request));
    }
    uint32_t SendValues(uint32_t value1, int32_t value2) {
        auto request = MakeRequest<LMREQ_VIEWER_SEND>(LMCMD_VIEWER_SEND);
        request.nValue1 = value1;
        request.nValue2 = value2;
        return spooler.Send(request);
    }
    uint32_t SendNotify() { return spooler.Send(MakeRequest<LMREQUEST>(LMCMD_VIEWER_NOTIFY)); }
    // Opens a viewer and waits until it has announced itself.
    void OpenAnnounced(const std::wstring& path = L"") {
        const size_t before = log().ReadKind(L"announced").size();
        ASSERT_EQ(Open(path).handled, 1) << DescribeStandInStart();
        ASSERT_TRUE(log().WaitForCount(L"announced", before + 1, 10000));
    }
    // The id of the n-th viewer started (0 when it has not started in time).
    DWORD ViewerPid(size_t n = 0) {
        if (!log().WaitForCount(L"start", n + 1, 10000)) return 0;
        return static_cast<DWORD>(log().ReadKind(L"start")[n].Number(L"pid"));
    }

    const StandInLog& log() const { return m_log; }
    const std::wstring& dir() const { return m_dir; }

    StandInEnvironment env;
    Spooler spooler;
    HWND monitor = nullptr;

private:
    const TempFolder m_folder{L"lmviewer"};  // goes after TearDown has ended the stand-ins
    const std::wstring m_dir = m_folder.path();
    StandInLog m_log{L""};
    bool m_started = false;
};
