// Requests and answers through the real link and the real monitor.
#include <gtest/gtest.h>

#include <cstring>

#include "link/RequestCodes.h"
#include "tests/support/MonitorWindow.h"
#include "tests/support/Session.h"

namespace {
class RequestsTest : public MonitorSession {};
}  // namespace

TEST_F(RequestsTest, NopIsOneAndZeros) {
    SpoolerAnswer a = spooler.CallCode(LMCMD_NOP);
    ASSERT_TRUE(a.received);
    EXPECT_EQ(a.bytes.size(), 1036u);
    EXPECT_EQ(a.Handled(), 1);
    EXPECT_TRUE(a.PayloadIsZero());
    EXPECT_EQ(a.responses, 1);
    EXPECT_EQ(a.releases, 1);
}

TEST_F(RequestsTest, UnknownCodesAreAnsweredZero) {
    for (int32_t code : {0, 9, 16, 22, 254, 256, -1, 0x7FFFFFFF, int32_t(0x80000000)}) {
        SCOPED_TRACE(code);
        // A payload full of ones: none of it may be read or echoed.
        uint8_t request[1600];
        std::memset(request, 0xFF, sizeof request);
        std::memcpy(request, &code, 4);
        SpoolerAnswer a = spooler.Await(spooler.SendBytes(request, sizeof request));
        ASSERT_TRUE(a.received);
        EXPECT_EQ(a.Handled(), 0);
        EXPECT_TRUE(a.PayloadIsZero());
        EXPECT_EQ(a.releases, 1);
    }
}

TEST_F(RequestsTest, DirectCodesWithNoDialogOpen) {
    // Each request is exactly its code's layout, placed against an inaccessible
    // page: a read past the layout would end the monitor.
    struct Case {
        int32_t code;
        size_t length;
        int32_t value;
    } cases[] = {
        {LMCMD_NOP, 4, 0},        {LMCMD_GETCANCEL, 4, 0},     {LMCMD_ENABLECANCEL, 8, 1},
        {LMCMD_PRINTCOUNT, 8, 7}, {LMCMD_ENABLECANCEL, 8, -1}, {LMCMD_PRINTCOUNT, 8, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        LMREQ_VALUE request{c.code, c.value};
        SpoolerAnswer a = spooler.Await(spooler.SendBytes(&request, c.length, true));
        ASSERT_TRUE(a.received);
        EXPECT_EQ(a.Handled(), 1);
        EXPECT_TRUE(a.PayloadIsZero());
    }
}

TEST_F(RequestsTest, GetUserPutsNamesAtFourAnd516) {
    LMREQUEST request{LMCMD_GETUSER};
    SpoolerAnswer a = spooler.Await(spooler.SendBytes(&request, sizeof request, true));
    ASSERT_TRUE(a.received);
    EXPECT_EQ(a.Handled(), 1);
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(::GetComputerNameW(computer, &size));
    const LMRESPONSE& r = a.Response();
    EXPECT_STREQ(r.user.szComputerName, computer);
    EXPECT_GT(::lstrlenW(r.user.szUserName), 0);
    // Not at the offsets of the check dialogs' answer (12 and 524).
    EXPECT_NE(std::memcmp(a.bytes.data() + 12, computer, size * sizeof(wchar_t)), 0);
    for (size_t i = 1028; i < 1036; ++i) EXPECT_EQ(a.bytes[i], 0) << i;
}

TEST_F(RequestsTest, NotARequestIsIgnored) {
    // The monitor's hidden window (not one of the system's IME windows the
    // process also has, which would ignore the message whatever it held).
    const HWND monitor = FindMonitorWindow(spooler.MonitorPid());
    ASSERT_NE(monitor, nullptr);
    // Another wParam with a pointer that is not valid there, and a null lParam:
    // neither may be read, answered or released.
    for (WPARAM w : {WPARAM(23), WPARAM(25)}) ::SendMessageW(monitor, WM_LM_REQUEST, w, 0x10);
    ::SendMessageW(monitor, WM_LM_REQUEST, 24, 0);
    SpoolerAnswer a = spooler.CallCode(LMCMD_NOP);
    ASSERT_TRUE(a.received);
    EXPECT_EQ(a.Handled(), 1);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeProcess(spooler.MonitorProcess(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);
}
