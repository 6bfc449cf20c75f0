// The message box request in-process, with this test playing the main thread
// on a worker: who owns the box, and the direct path while the tape feed
// dialog is up. The box is found by its caption and answered with real keys.
// (Whether the hook makes a box topmost is not observable under Wine, which
// sets the box's caption only after the hook has seen WM_INITDIALOG.)
#include <gtest/gtest.h>

#include <memory>

#include <atomic>
#include <cstring>
#include <ostream>

#include "InProcessSupport.h"
#include "framework/Dialog.h"
#include "link/RequestCodes.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/Resources.h"
#include "tests/support/Spooler.h"
#include "tests/support/TestWindow.h"
#include "tests/support/CaseName.h"
#include "uiauto/UiAuto.h"

namespace {

constexpr DWORD kAppearMs = 10000;
constexpr DWORD kEndMs = 5000;

LMREQ_MSGBOX MsgBoxRequest(const std::wstring& caption, UINT type) {
    auto req = MakeRequest<LMREQ_MSGBOX>(LMCMD_MSGBOX);
    SetSlot(req.szCaption, caption);
    SetSlot(req.szMessage, L"用紙を確認してください。");
    req.nType = type;
    return req;
}

struct OwnerCase {
    const char* name;
    bool recorded;  // an asynchronous dialog thread is recorded
    UINT type;
    bool ownedByForeground;
};

// Named in test output by its description.
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

const OwnerCase kOwnerCases[] = {
    {"set foreground with a recorded thread", true, MB_OK | MB_SETFOREGROUND, true},
    {"set foreground without a recorded thread", false, MB_OK | MB_SETFOREGROUND, false},
    {"no set foreground with a recorded thread", true, MB_OK, false},
};

class MsgBoxOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(MsgBoxOwner, OwnerFollowsTheRule) {
    const OwnerCase& c = GetParam();
    MainWndScope scope;
    ParkedThread recorded;
    if (c.recorded) {
        scope.wnd.m_pDlgThread = recorded.Start();
        ASSERT_NE(scope.wnd.m_pDlgThread, nullptr);
    }
    TestWindow front({.caption = UniqueCaption(L"前面のウィンドウ"), .ownThread = true});
    ASSERT_NE(front.Get(), nullptr);
    ASSERT_TRUE(uiauto::BringToForeground(front.Get()));

    const std::wstring caption = UniqueCaption(L"お知らせ");
    const LMREQ_MSGBOX req = MsgBoxRequest(caption, c.type);
    LMRESPONSE resp;
    std::memset(&resp, 0, sizeof resp);
    std::atomic<int> handled{-1};
    ModalRunner mainThread([&] { handled = scope.wnd.DoMsgBoxRequest(req, resp); });

    const HWND box = uiauto::WaitForWindow(caption, kAppearMs, ::GetCurrentProcessId());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(::GetWindowThreadProcessId(box, nullptr), mainThread.ThreadId());  // a thread of its own
    EXPECT_EQ(uiauto::Owner(box), c.ownedByForeground ? front.Get() : nullptr);
    EXPECT_EQ(::IsWindowEnabled(front.Get()) == FALSE, c.ownedByForeground);
    EXPECT_TRUE(uiauto::PressKey(box, VK_RETURN));
    ASSERT_TRUE(mainThread.Wait(kEndMs));
    EXPECT_EQ(handled.load(), 1);
    EXPECT_EQ(resp.nValue, IDOK);
    EXPECT_TRUE(::IsWindowEnabled(front.Get()));
    scope.wnd.m_pDlgThread.reset();
}

INSTANTIATE_TEST_SUITE_P(MsgBox, MsgBoxOwner, ::testing::ValuesIn(kOwnerCases), CaseName());

// While the tape feed dialog is up the box runs on the main thread itself,
// owned by that dialog, not brought forward, and the fields of the thread path
// keep their values.
TEST(MsgBoxDirect, OwnedByTheTapeFeedDialogOnTheMainThread) {
    MainWndScope scope;
    TestWindow feedWindow({.caption = UniqueCaption(L"テープ送り"), .ownThread = true});
    ASSERT_NE(feedWindow.Get(), nullptr);
    const auto feed = std::make_shared<CAsyncStart>(CAsyncInputs{});
    scope.wnd.m_pTapeFeedDlg.Reserve(feed);
    scope.wnd.m_pTapeFeedDlg.WindowUp(*feed, feedWindow.Get());
    scope.wnd.m_strTitle.Set(L"前の題名");
    scope.wnd.m_strMessage = L"前の本文";
    scope.wnd.m_nMsgBoxType = MB_YESNO;
    scope.wnd.m_nDlgResult = 42;

    const std::wstring caption = UniqueCaption(L"直接");
    const LMREQ_MSGBOX req = MsgBoxRequest(caption, MB_OKCANCEL | MB_SETFOREGROUND);
    LMRESPONSE resp;
    std::memset(&resp, 0, sizeof resp);
    std::atomic<int> handled{-1};
    ModalRunner mainThread([&] { handled = scope.wnd.DoMsgBoxRequest(req, resp); });

    const HWND box = uiauto::WaitForWindow(caption, kAppearMs, ::GetCurrentProcessId());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(::GetWindowThreadProcessId(box, nullptr), mainThread.ThreadId());
    EXPECT_EQ(uiauto::Owner(box), feedWindow.Get());
    EXPECT_EQ(ZIVAVEvu.m_hHook.load(), nullptr);
    EXPECT_TRUE(uiauto::PressKey(box, VK_ESCAPE));
    ASSERT_TRUE(mainThread.Wait(kEndMs));
    EXPECT_EQ(handled.load(), 1);
    EXPECT_EQ(resp.nValue, IDCANCEL);
    EXPECT_EQ(scope.wnd.m_strTitle.Get(), L"前の題名");
    EXPECT_EQ(scope.wnd.m_strMessage, L"前の本文");
    EXPECT_EQ(scope.wnd.m_nMsgBoxType, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(scope.wnd.m_nDlgResult, 42);
    scope.wnd.m_pTapeFeedDlg.Withdraw(*feed);
}

// While the tape feed dialog is up but its thread no longer answers, the box
// is not shown on the main thread owned by it (disabling that owner would
// wait on the stuck thread, and the main thread with it): it takes the thread
// path, without owner, and is answered as usual.
TEST(MsgBoxDirect, TapeFeedDialogThatDoesNotAnswerSendsTheBoxToItsOwnThreadWithoutOwner) {
    MonitorResources resources;
    ASSERT_NE(resources.Get(), nullptr);
    const ResourceScope resourceScope(resources.Get());
    MainWndScope scope;
    const StepHold hold(ThreadStep::Announced, 1);  // up, and then no longer pumping
    LMRESPONSE feedResp{};
    auto open = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
    SetSlot(open.szCaption, UniqueCaption(L"止まった送り"));
    ASSERT_EQ(scope.wnd.DoTapeFeedRequest(open, feedResp), 1);
    ASSERT_TRUE(hold.WaitHeld());
    const HWND feed = scope.wnd.m_pTapeFeedDlg.Window();
    ASSERT_NE(feed, nullptr);

    const std::wstring caption = UniqueCaption(L"お知らせ");
    const LMREQ_MSGBOX req = MsgBoxRequest(caption, MB_OK | MB_SETFOREGROUND);
    LMRESPONSE resp;
    std::memset(&resp, 0, sizeof resp);
    std::atomic<int> handled{-1};
    ModalRunner mainThread([&] { handled = scope.wnd.DoMsgBoxRequest(req, resp); });

    HWND box = uiauto::WaitForWindow(caption, 3000, ::GetCurrentProcessId());
    EXPECT_NE(box, nullptr) << "no box within 3 s";
    if (box) {
        EXPECT_NE(::GetWindowThreadProcessId(box, nullptr), mainThread.ThreadId());
        EXPECT_EQ(uiauto::Owner(box), nullptr);
    }
    hold.Release();
    if (!box) box = uiauto::WaitForWindow(caption, kAppearMs, ::GetCurrentProcessId());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(uiauto::PressKey(box, VK_RETURN));
    ASSERT_TRUE(mainThread.Wait(kEndMs));
    EXPECT_EQ(handled.load(), 1);
    EXPECT_EQ(resp.nValue, IDOK);
    scope.wnd.m_pTapeFeedDlg.End();
    EXPECT_TRUE(scope.wnd.EndDialogThreads(kEndMs));
}

}  // namespace
