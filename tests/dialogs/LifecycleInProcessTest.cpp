// The progress dialogs' lifecycle in process, where resources and timing are
// under the test's control: an end asked for before the window exists, a
// dialog whose template is missing, and a dialog thread that cannot start.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dialogs/Printing.h"
#include "dialogs/ProgressNotice.h"
#include "link/RequestCodes.h"
#include "mainwnd/MainWnd.h"
#include "tests/dialogs/InProcessSupport.h"
#include "mainwnd/WindowMessages.h"
#include "res/resource.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/Poll.h"
#include "tests/support/Resources.h"
#include "tests/support/Spooler.h"

namespace {

// One progress dialog class, built fresh for every run.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<CAsyncDialog>()> make;
};

const Kind kKinds[] = {
    {"tape feed", [] { return std::make_unique<CTapeFeed>(L"一覧 送り", IDD_TAPEFEED, nullptr); }},
    {"printing", [] { return std::make_unique<CPrinting>(L"一覧 印刷", 3, IDD_PRINTING, nullptr); }},
    {"printing, second form", [] { return std::make_unique<CPrinting>(L"一覧 印刷2", 3, IDD_PRINTING2, nullptr); }},
    {"embossing", [] { return std::make_unique<CDakokuPrint>(L"一覧 打刻", nullptr); }},
};

// A start reserved in `slot`, as the main thread makes one.
std::shared_ptr<CAsyncStart> ReservedStart(CDialogSlot& slot) {
    auto start = std::make_shared<CAsyncStart>(CAsyncInputs{});
    slot.Reserve(start);
    return start;
}

class ProgressLifecycle : public ::testing::Test {
protected:
    LMRESPONSE resp{};
};

}  // namespace

TEST_F(ProgressLifecycle, EndAskedBeforeTheWindowExistsIsCarriedOut) {
    MonitorResources resources;
    ASSERT_NE(resources.Get(), nullptr);
    ResourceScope scope(resources.Get());
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<CAsyncDialog> dlg = kind.make();
        CDialogSlot slot;
        const auto start = ReservedStart(slot);
        slot.End();  // no window yet: the start is only marked
        EXPECT_FALSE(slot.IsSet());
        ModalRunner run([&] { return dlg->RunFor(start); });
        ASSERT_TRUE(run.Wait(5000));
        EXPECT_EQ(run.Result(), IDOK);
        EXPECT_EQ(::WaitForSingleObject(start->ReadySignal(), 0), WAIT_OBJECT_0);
        EXPECT_FALSE(slot.IsSet());
    }
}

TEST_F(ProgressLifecycle, SlotKnowsTheWindowUntilTheDialogIsEnded) {
    MonitorResources resources;
    ASSERT_NE(resources.Get(), nullptr);
    ResourceScope scope(resources.Get());
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<CAsyncDialog> dlg = kind.make();
        CDialogSlot slot;
        const auto start = ReservedStart(slot);
        ModalRunner run([&] { return dlg->RunFor(start); });
        ASSERT_TRUE(PollFor([&] { return slot.Window() != nullptr; }, 5000));
        HWND hWnd = slot.Window();  // known from its initialisation on, before it shows
        EXPECT_TRUE(PollFor([&] { return ::IsWindowVisible(hWnd) != FALSE; }, 5000));
        EXPECT_TRUE(slot.Send(WM_NULL, 0, 0));
        slot.End();
        ASSERT_TRUE(run.Wait(5000));
        EXPECT_EQ(run.Result(), IDOK);
        EXPECT_FALSE(::IsWindow(hWnd));
        EXPECT_FALSE(slot.IsSet());
        EXPECT_FALSE(slot.Send(WM_NULL, 0, 0));
    }
}

// Without its template a dialog ends by itself at once. Its thread takes the
// reference back, so the requests that use it afterwards find no dialog and
// send nothing.
TEST_F(ProgressLifecycle, DialogWithoutItsTemplateWithdrawsItsReference) {
    ResourceScope scope(nullptr);  // the test program: no templates at all
    CMainWnd wnd(L"lm-no-such-server");
    struct Case {
        const char* name;
        std::function<int()> open;
        CDialogSlot& slot;
    } cases[] = {
        {"tape feed",
         [&] {
             auto r = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
             return wnd.DoTapeFeedRequest(r, resp);
         },
         wnd.m_pTapeFeedDlg},
        {"printing",
         [&] {
             auto r = MakeRequest<LMREQ_PRINTING>(LMCMD_PRINTING);
             return wnd.DoPrintingRequest(r, resp);
         },
         wnd.m_pPrintingDlg},
        {"printing, second form",
         [&] {
             auto r = MakeRequest<LMREQ_CAPTION>(LMCMD_PRINTING2);
             return wnd.DoPrinting2Request(r, resp);
         },
         wnd.m_pPrintingDlg},
        {"embossing", [&] { return wnd.DoDakokuPrintRequest(resp); }, wnd.m_pDakokuPrintDlg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.open(), 1);
        ASSERT_NE(wnd.m_pDlgThread, nullptr);
        ASSERT_EQ(wnd.m_pDlgThread->Wait(5000), WAIT_OBJECT_0);
        EXPECT_FALSE(c.slot.IsSet());
        EXPECT_FALSE(c.slot.Send(WM_LM_PRINTCOUNT, 1, 0));
        c.slot.End();
        resp = LMRESPONSE{};
        EXPECT_EQ(wnd.DoGetCancelRequest(resp), 1);
        EXPECT_EQ(resp.nValue, 0);
        WaitRecordedThread(wnd);  // the thread has ended: returns at once
        EXPECT_EQ(wnd.m_pDlgThread, nullptr);
    }
}

TEST_F(ProgressLifecycle, ReprintThatNeverAppearedAnswersCancel) {
    ResourceScope scope(nullptr);
    CMainWnd wnd(L"lm-no-such-server");
    auto r = MakeRequest<LMREQ_REPRINT>(LMCMD_REPRINT);
    r.nPage = 3;
    int handled = -1;
    ModalRunner run([&] {
        handled = wnd.DoReprintRequest(r, resp);
        return 0;
    });
    ASSERT_TRUE(run.Wait(5000));
    EXPECT_EQ(handled, 1);  // the thread ran; the dialog could not be shown
    EXPECT_EQ(resp.nValue, 2);
}

// A dialog thread the system refuses: an opening request answers 0 and
// records no thread; the reprint answers 0 with "cancel"; closing the tape
// feed dialog needs no thread and answers 1.
TEST_F(ProgressLifecycle, ThreadThatCannotStartIsAnsweredZero) {
    MonitorResources resources;
    ASSERT_NE(resources.Get(), nullptr);
    ResourceScope scope(resources.Get());
    CMainWnd wnd(L"lm-no-such-server");
    auto feed = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
    auto feedClose = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
    feedClose.nClose = 1;
    auto printing = MakeRequest<LMREQ_PRINTING>(LMCMD_PRINTING);
    auto printing2 = MakeRequest<LMREQ_CAPTION>(LMCMD_PRINTING2);
    auto reprint = MakeRequest<LMREQ_REPRINT>(LMCMD_REPRINT);
    struct Case {
        const char* name;
        std::function<int()> call;
        int handled;
        int32_t value;
    } cases[] = {
        {"tape feed", [&] { return wnd.DoTapeFeedRequest(feed, resp); }, 0, 0},
        {"tape feed close", [&] { return wnd.DoTapeFeedRequest(feedClose, resp); }, 1, 0},
        {"printing", [&] { return wnd.DoPrintingRequest(printing, resp); }, 0, 0},
        {"printing, second form", [&] { return wnd.DoPrinting2Request(printing2, resp); }, 0, 0},
        {"embossing", [&] { return wnd.DoDakokuPrintRequest(resp); }, 0, 0},
        {"reprint", [&] { return wnd.DoReprintRequest(reprint, resp); }, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resp = LMRESPONSE{};
        int handled = -1;
        // On a thread of its own: a dialog that came up regardless would block.
        ModalRunner run([&] {
            AfxFailNextThreadStarts(1);
            handled = c.call();
            AfxFailNextThreadStarts(0);
            return 0;
        });
        ASSERT_TRUE(run.Wait(5000));
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(resp.nValue, c.value);
        EXPECT_EQ(wnd.m_pDlgThread, nullptr);
        EXPECT_FALSE(wnd.m_pTapeFeedDlg.IsSet() || wnd.m_pPrintingDlg.IsSet() || wnd.m_pDakokuPrintDlg.IsSet());
    }
}
