// The tape feed dialog end to end: its form by feed mode, its close, and that
// the user cannot close it.
#include "EndToEnd.h"
#include "tests/support/Poll.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Session.h"

namespace {
class ProgressTapeFeed : public MonitorSession {};
}  // namespace

TEST_F(ProgressTapeFeed, FormFollowsFeedModeAndCloseEndsIt) {
    struct Case {
        int32_t mode;
        const wchar_t* text;
    } cases[] = {
        {0, L"テープ送り実行中。"},
        {1, L"テープ送り＆カット実行中。"},
        {2, L"テープ送り実行中。"},
        {-1, L"テープ送り実行中。"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::wstring caption = L"テープ送り " + std::to_wstring(++round);
        CallOk(TapeFeedRequest(caption, c.mode, 0));
        HWND dlg = WaitDialog(caption);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(FixedText(dlg), c.text);
        EXPECT_EQ(uiauto::Owner(dlg), nullptr);  // owned by nothing, the main window included

        // The close word decides; the feed mode of a close is taken but changes nothing here.
        CallOk(TapeFeedRequest(caption, 1 - c.mode, 1));
        EXPECT_TRUE(uiauto::WaitForWindowGone(dlg, kWindowMs));
    }
}

// Each dialog thread swaps in its own foreground hook and removes the hook when
// it ends. A tape feed close does not wait for the ended dialog's thread, so a
// dialog opened right after it comes up while that thread is still finishing;
// it must come to the front all the same. (Under Wine only topmost is
// asserted: the foreground is not reliable there.)
TEST_F(ProgressTapeFeed, ComesUpInFrontAlsoRightAfterAnotherEnded) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::wstring caption = L"前面 " + std::to_wstring(round);
        CallOk(TapeFeedRequest(caption, 0, 0));
        HWND dlg = WaitDialog(caption);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(PollFor([dlg] { return uiauto::IsTopmost(dlg); }, 2000));
        CallOk(TapeFeedRequest(caption, 0, 1));
        EXPECT_TRUE(uiauto::WaitForWindowGone(dlg, kWindowMs));
    }
}

TEST_F(ProgressTapeFeed, EnterEscAndAltF4LeaveItOpen) {
    const std::wstring caption = L"送り中";
    CallOk(TapeFeedRequest(caption, 0, 0));
    HWND dlg = WaitDialog(caption);
    ASSERT_NE(dlg, nullptr);
    struct Key {
        WORD vk;
        bool alt;
    } keys[] = {{VK_RETURN, false}, {VK_ESCAPE, false}, {VK_F4, true}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.vk);
        ASSERT_TRUE(uiauto::PressKey(dlg, k.vk, k.alt));
        // A dialog that took the key as a close would be gone by now.
        EXPECT_FALSE(uiauto::WaitForWindowGone(dlg, 500));
    }
    CallOk(TapeFeedRequest(caption, 0, 1));
    EXPECT_TRUE(uiauto::WaitForWindowGone(dlg, kWindowMs));
}

TEST_F(ProgressTapeFeed, TwoOpensGiveTwoDialogsAndCloseEndsTheSecond) {
    const std::wstring caption = L"二つの送り";
    CallOk(TapeFeedRequest(caption, 0, 0));
    HWND first = WaitDialog(caption);
    ASSERT_NE(first, nullptr);
    CallOk(TapeFeedRequest(caption, 1, 0));
    HWND second = nullptr;
    PollFor(
        [&] {
            for (HWND h : uiauto::FindWindows(caption, Pid()))
                if (h != first) second = h;
            return second != nullptr;
        },
        kWindowMs);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FixedText(second), L"テープ送り＆カット実行中。");

    CallOk(TapeFeedRequest(caption, 0, 1));
    EXPECT_TRUE(uiauto::WaitForWindowGone(second, kWindowMs));
    EXPECT_TRUE(::IsWindowVisible(first));
    // The first one is no longer referred to; exit still ends the process.
}

TEST_F(ProgressTapeFeed, CloseWithNoneOpenAnswersOneAndKeepsTheCaption) {
    CallOk(TapeFeedRequest(L"閉じるだけ", 0, 1));
    // The embossing dialog copies no caption: it shows the one the close left.
    CallCodeOk(LMCMD_DAKOKUPRINT);
    HWND dlg = WaitDialog(L"閉じるだけ");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(FixedText(dlg), L"打刻実行中。");
}

// While the tape feed dialog is up, a message box is shown by the main thread
// itself, owned by that dialog; the caption it carries does not become the
// title that later dialogs show.
TEST_F(ProgressTapeFeed, MessageBoxWhileUpLeavesTheTitle) {
    CallOk(TapeFeedRequest(L"送り 箱", 0, 0));
    HWND feed = WaitDialog(L"送り 箱");
    ASSERT_NE(feed, nullptr);
    CallOk(PrintingRequest(L"印刷の見出し", 2));
    ASSERT_NE(WaitDialog(L"印刷の見出し"), nullptr);

    auto box = MakeRequest<LMREQ_MSGBOX>(LMCMD_MSGBOX);
    SetSlot(box.szCaption, L"箱の見出し");
    SetSlot(box.szMessage, L"本文");
    box.nType = MB_OK;
    const uint32_t id = spooler.Send(box);
    HWND boxWnd = WaitDialog(L"箱の見出し");
    ASSERT_NE(boxWnd, nullptr);
    EXPECT_EQ(uiauto::Owner(boxWnd), feed);
    ASSERT_TRUE(uiauto::PressKey(boxWnd, VK_RETURN));
    SpoolerAnswer a = spooler.Await(id, kAnswerMs);
    ASSERT_TRUE(a.received);
    EXPECT_EQ(a.Value(), IDOK);

    // The embossing dialog copies no caption: it shows the printing one's.
    CallCodeOk(LMCMD_DAKOKUPRINT);
    HWND embossing = WaitDialog(L"印刷の見出し");
    ASSERT_NE(embossing, nullptr);
    EXPECT_EQ(FixedText(embossing), L"打刻実行中。");
}
