// The message box while the tape feed dialog is up, end to end: the box is
// owned by the tape feed dialog and runs on the monitor's main thread, whose
// box loop goes on serving requests that arrive meanwhile.
#include <gtest/gtest.h>

#include <cwchar>

#include "EndToEnd.h"
#include "tests/support/Session.h"
#include "tests/support/TestWindow.h"
#include "uiauto/UiAuto.h"

namespace {

class MsgBoxDirectTest : public MonitorSession {
protected:
    // Opens the tape feed dialog; its window, or null.
    HWND OpenTapeFeed() {
        const std::wstring caption = UniqueCaption(L"テープ送り中");
        auto open = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
        SetSlot(open.szCaption, caption);
        if (spooler.Call(open).Handled() != 1) return nullptr;
        return WaitDialog(caption);
    }
    void CloseTapeFeed(HWND feed) {
        auto close = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
        close.nClose = 1;
        EXPECT_EQ(spooler.Call(close).Handled(), 1);
        EXPECT_TRUE(uiauto::WaitForWindowGone(feed, kAnswerMs));
    }
    uint32_t SendMsgBox(const std::wstring& caption, UINT type) {
        auto req = MakeRequest<LMREQ_MSGBOX>(LMCMD_MSGBOX);
        SetSlot(req.szCaption, caption);
        SetSlot(req.szMessage, L"テープ送り中です。");
        req.nType = type;
        return spooler.Send(req);
    }
};

// A link that sends its requests (LM_LINK_DELIVERY=send) delivers the next
// one only when the box's request has been answered: nothing can arrive while
// the box is up, so the serving-meanwhile tests have nothing to show there.
bool LinkSends() {
    wchar_t mode[16] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"LM_LINK_DELIVERY", mode, 16);
    return n > 0 && n < 16 && ::_wcsicmp(mode, L"send") == 0;
}

TEST_F(MsgBoxDirectTest, OwnedByTheTapeFeedDialogAndServingMeanwhile) {
    if (LinkSends()) GTEST_SKIP() << "the sending link holds every request until the box is answered";
    const HWND feed = OpenTapeFeed();
    ASSERT_NE(feed, nullptr);
    const std::wstring caption = UniqueCaption(L"お知らせ");
    const uint32_t id = SendMsgBox(caption, MB_OKCANCEL | MB_SETFOREGROUND);
    const HWND box = WaitDialog(caption);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(uiauto::Owner(box), feed);
    EXPECT_NE(::GetWindowThreadProcessId(box, nullptr), ::GetWindowThreadProcessId(feed, nullptr));

    // Served by the box's own loop before the box is answered.
    const SpoolerAnswer nop = spooler.CallCode(LMCMD_NOP, 5000);
    EXPECT_TRUE(nop.received);
    EXPECT_EQ(nop.Handled(), 1);
    EXPECT_FALSE(spooler.Await(id, 0).received);

    EXPECT_TRUE(uiauto::PressKey(box, VK_ESCAPE));
    const SpoolerAnswer a = spooler.Await(id, kAnswerMs);
    ASSERT_TRUE(a.received);
    EXPECT_EQ(a.Handled(), 1);
    EXPECT_EQ(a.Value(), IDCANCEL);

    CloseTapeFeed(feed);
}

// A check requested while that box is in front is served inside the box's
// loop while the main thread waits: the dialog comes up, without owner (the
// box is the main thread's), and both are answered.
TEST_F(MsgBoxDirectTest, CheckRequestedWhileTheBoxIsInFront) {
    if (LinkSends()) GTEST_SKIP() << "the sending link holds every request until the box is answered";
    const HWND feed = OpenTapeFeed();
    ASSERT_NE(feed, nullptr);
    const std::wstring caption = UniqueCaption(L"お知らせ");
    const uint32_t boxId = SendMsgBox(caption, MB_OK);
    const HWND box = WaitDialog(caption);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(uiauto::BringToForeground(box));

    const std::wstring checkCaption = UniqueCaption(L"墨字確認");
    const uint32_t checkId = SendCheck(spooler, LMCMD_SUMIJICHECK, checkCaption);
    const HWND dlg = WaitDialog(checkCaption);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(uiauto::Owner(dlg), nullptr);
    EXPECT_TRUE(uiauto::IsTopmost(dlg));
    EXPECT_TRUE(uiauto::PressKey(dlg, VK_RETURN));
    const SpoolerAnswer check = spooler.Await(checkId, kAnswerMs);
    ASSERT_TRUE(check.received);
    EXPECT_EQ(ResultOf(check), IDOK);

    EXPECT_TRUE(uiauto::PressKey(box, VK_RETURN));
    const SpoolerAnswer answer = spooler.Await(boxId, kAnswerMs);
    ASSERT_TRUE(answer.received);
    EXPECT_EQ(answer.Value(), IDOK);
    CloseTapeFeed(feed);
}

}  // namespace
