// The printing and embossing dialogs end to end: sheet count, the Cancel
// button the printer side enables and the user presses, the second form, and
// the embossing dialog that ends the printing one.
#include "EndToEnd.h"
#include "res/resource.h"
#include "tests/support/Poll.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Session.h"

namespace {
class ProgressPrinting : public MonitorSession {
protected:
    int32_t GetCancel() { return CallCodeOk(LMCMD_GETCANCEL).Value(); }

    // A printing dialog up and done with its initialisation, whose last steps
    // (after it may already show) disable its Cancel button: bounded wait for
    // that, which also checks that the button starts disabled.
    HWND WaitPrinting(const std::wstring& caption) {
        HWND dlg = WaitDialog(caption);
        if (!dlg) return nullptr;
        EXPECT_TRUE(PollFor([dlg] { return !uiauto::IsControlEnabled(dlg, IDCANCEL); }, kWindowMs));
        return dlg;
    }
};
}  // namespace

TEST_F(ProgressPrinting, ShowsStateAndCountAndTakesTheLow16BitsOfANewCount) {
    CallOk(PrintingRequest(L"印刷 1", 5));
    HWND dlg = WaitPrinting(L"印刷 1");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(uiauto::ControlText(dlg, IDC_PRINTSTATE), L"印刷中");
    EXPECT_EQ(uiauto::ControlText(dlg, IDC_PRINTCOUNT), L"印刷枚数(   5)枚");
    EXPECT_EQ(uiauto::Owner(dlg), nullptr);
    EXPECT_TRUE(uiauto::IsTopmost(dlg));

    struct Case {
        uint32_t count;
        const wchar_t* text;
    } cases[] = {
        {0x10000, L"印刷枚数(   0)枚"}, {0xFFFFFFFF, L"印刷枚数(65535)枚"}, {7, L"印刷枚数(   7)枚"},
        {0x12345, L"印刷枚数(9029)枚"}, {12345, L"印刷枚数(12345)枚"},      {0x8000, L"印刷枚数(32768)枚"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The dialog has handled the count when the answer comes.
        CallOk(ValueRequest(LMCMD_PRINTCOUNT, static_cast<int32_t>(c.count)));
        EXPECT_EQ(uiauto::ControlText(dlg, IDC_PRINTCOUNT), c.text);
        EXPECT_EQ(uiauto::ControlText(dlg, IDC_PRINTSTATE), L"印刷中");
    }
}

TEST_F(ProgressPrinting, CancelIsEnabledOnRequestAndAUsersCancelSticks) {
    CallOk(PrintingRequest(L"印刷 2", 1));
    HWND dlg = WaitPrinting(L"印刷 2");
    ASSERT_NE(dlg, nullptr);
    HWND button = ::GetDlgItem(dlg, IDCANCEL);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(GetCancel(), 0);

    CallOk(ValueRequest(LMCMD_ENABLECANCEL, 1));
    EXPECT_TRUE(uiauto::IsControlEnabled(dlg, IDCANCEL));
    EXPECT_EQ(FocusOf(dlg), button);
    CallOk(ValueRequest(LMCMD_ENABLECANCEL, 0));
    EXPECT_FALSE(uiauto::IsControlEnabled(dlg, IDCANCEL));
    CallOk(ValueRequest(LMCMD_ENABLECANCEL, -1));  // any non-zero value enables
    EXPECT_TRUE(uiauto::IsControlEnabled(dlg, IDCANCEL));
    EXPECT_EQ(GetCancel(), 0);

    ASSERT_TRUE(uiauto::ClickButton(dlg, IDCANCEL));
    int32_t cancel = 0;
    PollFor([&] { return (cancel = GetCancel()) != 0; }, kWindowMs);
    EXPECT_EQ(cancel, 1);
    EXPECT_FALSE(uiauto::IsControlEnabled(dlg, IDCANCEL));

    // Cancelled for good: a later enable changes nothing, the dialog stays up.
    CallOk(ValueRequest(LMCMD_ENABLECANCEL, 1));
    EXPECT_FALSE(uiauto::IsControlEnabled(dlg, IDCANCEL));
    EXPECT_EQ(GetCancel(), 1);
    EXPECT_TRUE(::IsWindowVisible(dlg));
}

TEST_F(ProgressPrinting, SecondFormShowsTheLastPrintingCount) {
    // Before any printing request the count is 0.
    CallOk(Printing2Request(L"第二形式 A"));
    HWND a = WaitPrinting(L"第二形式 A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(uiauto::ControlText(a, IDC_PRINTCOUNT), L"印刷枚数(   0)枚");
    EXPECT_EQ(uiauto::ControlText(a, IDC_PRINTSTATE), L"印刷中");

    // A printing dialog opened over another leaves the first one up.
    CallOk(PrintingRequest(L"第一形式", 5));
    ASSERT_NE(WaitPrinting(L"第一形式"), nullptr);
    CallOk(Printing2Request(L"第二形式 B"));
    HWND b = WaitPrinting(L"第二形式 B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(uiauto::ControlText(b, IDC_PRINTCOUNT), L"印刷枚数(   5)枚");

    // The newest one is the printing dialog the requests talk to.
    CallOk(ValueRequest(LMCMD_ENABLECANCEL, 1));
    EXPECT_TRUE(uiauto::IsControlEnabled(b, IDCANCEL));
    EXPECT_FALSE(uiauto::IsControlEnabled(a, IDCANCEL));
    EXPECT_TRUE(::IsWindowVisible(a));
}

TEST_F(ProgressPrinting, EmbossingEndsPrintingAndShowsTheLastCaption) {
    CallOk(PrintingRequest(L"ジョブ 7", 3));
    HWND printing = WaitPrinting(L"ジョブ 7");
    ASSERT_NE(printing, nullptr);
    CallOk(ValueRequest(LMCMD_ENABLECANCEL, 1));

    CallCodeOk(LMCMD_DAKOKUPRINT);
    EXPECT_TRUE(uiauto::WaitForWindowGone(printing, kWindowMs));
    HWND embossing = WaitDialog(L"ジョブ 7");
    ASSERT_NE(embossing, nullptr);
    EXPECT_NE(embossing, printing);
    EXPECT_EQ(FixedText(embossing), L"打刻実行中。");
    EXPECT_EQ(::GetDlgItem(embossing, IDCANCEL), nullptr);
    EXPECT_EQ(::GetWindowLongPtrW(embossing, GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_TRUE(uiauto::IsTopmost(embossing));

    // No printing dialog any more: nothing to read or update.
    EXPECT_EQ(CallCodeOk(LMCMD_GETCANCEL).Value(), 0);
    CallOk(ValueRequest(LMCMD_PRINTCOUNT, 9));
}

TEST_F(ProgressPrinting, EmbossingRightAfterStartHasAnEmptyCaption) {
    CallCodeOk(LMCMD_DAKOKUPRINT);
    HWND embossing = WaitDialog(L"");
    ASSERT_NE(embossing, nullptr);
    EXPECT_EQ(FixedText(embossing), L"打刻実行中。");
}

TEST_F(ProgressPrinting, UpdatesSentRightAfterTheOpenAreNotLost) {
    // The printer side opens the dialog and, without waiting for anything,
    // enables Cancel and sends a count: both reach the dialog, since the open
    // is answered only once the dialog is set up.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::wstring caption = L"すぐに更新 " + std::to_wstring(round);
        const uint32_t open = spooler.Send(PrintingRequest(caption, 1));
        const uint32_t enable = spooler.Send(ValueRequest(LMCMD_ENABLECANCEL, 1));
        const uint32_t count = spooler.Send(ValueRequest(LMCMD_PRINTCOUNT, 42));
        for (uint32_t id : {open, enable, count}) EXPECT_EQ(spooler.Await(id).Handled(), 1);
        HWND dlg = WaitDialog(caption);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(uiauto::IsControlEnabled(dlg, IDCANCEL));
        EXPECT_EQ(uiauto::ControlText(dlg, IDC_PRINTCOUNT), L"印刷枚数(  42)枚");
        CallOk(LMREQUEST{LMCMD_DAKOKUPRINT});  // ends the printing dialog
        ASSERT_TRUE(uiauto::WaitForWindowGone(dlg, kWindowMs));
    }
}
