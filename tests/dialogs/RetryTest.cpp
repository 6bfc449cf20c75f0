// The check dialogs' retry rule and their failure answers, in-process: a
// dialog that cannot be shown is tried five times with a 500 ms pause after
// each try and answered -1 with the flag 0; a thread that cannot be started
// is answered as not handled.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "InProcessSupport.h"
#include "dialogs/CheckDialog.h"
#include "dialogs/CheckRequests.h"
#include "link/RequestCodes.h"
#include "res/resource.h"
#include "tests/support/Spooler.h"
#include "tests/support/TestWindow.h"
#include "uiauto/UiAuto.h"

namespace {

// Counts the windows of class CheckAttemptCounter created (one per dialog
// built from the counting templates of this test program).
std::atomic<int> g_created{0};
LRESULT CALLBACK CounterProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) ++g_created;
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}
void RegisterCounterClass() {
    WNDCLASSW wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = &CounterProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CheckAttemptCounter";
    ::RegisterClassW(&wc);
}

const LMCHECKRESULT& Check(const LMRESPONSE& resp) { return resp.check; }

bool NamesEmpty(const LMRESPONSE& resp) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&resp);
    for (size_t i = 12; i < sizeof resp; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

const int32_t kCheckCodes[] = {LMCMD_TAPECHECK, LMCMD_DAKOKUCHECK, LMCMD_SUMIJICHECK};

// Dialogs that are created but cannot bind their controls: every attempt
// builds a fresh dialog, and after the fifth failure the answer is -1.
TEST(CheckRetry, FiveFreshAttemptsThenMinusOne) {
    RegisterCounterClass();
    ResourceScope resources(::GetModuleHandleW(nullptr));  // the counting templates
    for (int32_t code : kCheckCodes) {
        SCOPED_TRACE(code);
        MainWndScope scope;
        // Results of an earlier request, which the attempts must overwrite.
        scope.wnd.m_nDlgResult = IDOK;
        scope.wnd.m_bNoDisplay = 1;
        g_created = 0;
        LMRESPONSE resp;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ServeCheck(scope.wnd, code, L"再試行", resp), 1);
        const long long ms = MsSince(start);
        EXPECT_EQ(g_created.load(), 5);
        EXPECT_EQ(Check(resp).nResult, -1);
        EXPECT_EQ(Check(resp).bNoDisplay, 0);
        EXPECT_TRUE(NamesEmpty(resp));
        EXPECT_EQ(scope.wnd.m_nDlgResult, -1);
        EXPECT_EQ(scope.wnd.m_bNoDisplay, 0);
        EXPECT_GE(ms, 5 * 500 - 20);  // a pause after every failure, the fifth included
        EXPECT_EQ(ZIVAVEvu.m_hHook.load(), nullptr);
    }
}

// The embossing and ink-print checks follow the foreground window in their
// first three attempts only; the tape width check never has an owner.
TEST(CheckRetry, OwnerPerAttempt) {
    MainWndScope scope;
    TestWindow front({.caption = UniqueCaption(L"前面"), .ownThread = true});
    ASSERT_NE(front.Get(), nullptr);
    uiauto::BringToForeground(front.Get());
    for (int attempt = 0; attempt < kCheckAttempts; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(CheckDialogOwner(scope.wnd, CheckOwnerRule::None, attempt), nullptr);
        // Other programs on the shared display may take the foreground: the
        // owner is compared only when the foreground stood still around the call.
        const HWND before = ::GetForegroundWindow();
        const HWND owner = CheckDialogOwner(scope.wnd, CheckOwnerRule::Foreground, attempt);
        if (attempt >= 3) {
            EXPECT_EQ(owner, nullptr);
        } else if (::GetForegroundWindow() == before) {
            EXPECT_EQ(owner, before);
        }
    }
}

// No thread, no dialog: the request is answered as not handled, with the end
// code of a dialog that was not shown and no names; a message box answers 0.
TEST(ThreadStartFailure, RequestsAnswerNotHandled) {
    MainWndScope scope;
    for (int32_t code : kCheckCodes) {
        SCOPED_TRACE(code);
        scope.wnd.m_nDlgResult = IDOK;
        scope.wnd.m_bNoDisplay = 1;
        AfxFailNextThreadStarts(1);
        LMRESPONSE resp;
        EXPECT_EQ(ServeCheck(scope.wnd, code, L"スレッドなし", resp), 0);
        EXPECT_EQ(Check(resp).nResult, -1);
        EXPECT_EQ(Check(resp).bNoDisplay, 0);
        EXPECT_TRUE(NamesEmpty(resp));
    }
    auto req = MakeRequest<LMREQ_MSGBOX>(LMCMD_MSGBOX);
    SetSlot(req.szCaption, L"スレッドなし");
    SetSlot(req.szMessage, L"表示されない");
    req.nType = MB_OK | MB_SETFOREGROUND;
    scope.wnd.m_nDlgResult = IDOK;
    AfxFailNextThreadStarts(1);
    LMRESPONSE resp;
    std::memset(&resp, 0, sizeof resp);
    resp.nValue = 0x5A5A;
    EXPECT_EQ(scope.wnd.DoMsgBoxRequest(req, resp), 0);
    EXPECT_EQ(resp.nValue, 0);
    EXPECT_EQ(scope.wnd.m_nDlgResult, 0);
    AfxFailNextThreadStarts(0);
}

}  // namespace
