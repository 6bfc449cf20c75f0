// A monitor driven from the spooler side, with the requests of the progress
// dialogs and the reprint confirmation, and the dialogs found on screen.
// Every wait is bounded.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "link/RequestCodes.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Spooler.h"
#include "tools/uiauto/UiAuto.h"

namespace progress {

constexpr DWORD kWindowMs = 10000;  // for a dialog to come up or go
constexpr DWORD kAnswerMs = 10000;  // for a request's answer

// The text of the dialog's one static control that has no id of its own.
inline std::wstring FixedText(HWND dlg) {
    for (HWND child = ::GetWindow(dlg, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        ::GetClassNameW(child, cls, 32);
        const int id = ::GetDlgCtrlID(child);
        if (::lstrcmpiW(cls, L"Static") == 0 && (id == -1 || id == 0xFFFF)) return uiauto::WindowText(child);
    }
    return {};
}

// The window that has the keyboard focus on the thread that runs `dlg`.
inline HWND FocusOf(HWND dlg) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(dlg, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

// A started monitor that is told to exit at the end of the test; the test
// fails when it does not answer the exit or does not end with code 0.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(spooler.Start()); }
    void TearDown() override {
        if (exited) return;
        SpoolerAnswer bye = spooler.CallCode(LMCMD_EXIT, kAnswerMs);
        EXPECT_TRUE(bye.received);
        EXPECT_EQ(spooler.WaitMonitorExit(kAnswerMs), 0);
    }

    // A visible top-level window of the monitor with this caption.
    HWND WaitDialog(const std::wstring& caption) {
        return uiauto::WaitForWindow(caption, kWindowMs, spooler.MonitorPid());
    }
    // A request that must be served and answered 1.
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

}  // namespace progress
