// The foreground hooks, run for real on the test's own thread: a hidden window
// whose caption does or does not equal the main window's title receives the
// messages the hooks watch, and only a match is shown, made topmost and put in
// the foreground. Whatever the hook decides, the message goes on down the
// hook chain. The hook slot as dialog threads share it, a late one among them.
#include <gtest/gtest.h>

#include <memory>

#include <atomic>
#include <ostream>
#include <string>

#include "InProcessSupport.h"
#include "dialogs/Foreground.h"
#include "framework/Dialog.h"
#include "mainwnd/WindowMessages.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/TestWindow.h"
#include "tests/support/CaseName.h"
#include "uiauto/UiAuto.h"

namespace {

// A hook installed before the one under test: it is called only when the
// hook under test passes the message on.
std::atomic<UINT> g_watched{0};
std::atomic<int> g_passedOn{0};
LRESULT CALLBACK ObserverProc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && msg && msg->message == g_watched.load()) ++g_passedOn;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

class ObserverHook {
public:
    explicit ObserverHook(UINT watched) {
        g_watched = watched;
        g_passedOn = 0;
        m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &ObserverProc, nullptr, ::GetCurrentThreadId());
    }
    ~ObserverHook() {
        if (m_hook) ::UnhookWindowsHookEx(m_hook);
    }
    ObserverHook(const ObserverHook&) = delete;
    ObserverHook& operator=(const ObserverHook&) = delete;
    bool Installed() const { return m_hook != nullptr; }

private:
    HHOOK m_hook = nullptr;
};

// A hidden popup with a caption, standing in for a dialog as it comes up.
TestWindow::Options HiddenPopup(const std::wstring& caption) {
    return {.caption = caption, .style = WS_POPUP | WS_CAPTION | WS_SYSMENU, .at = {100, 100, 340, 220}};
}

bool BroughtForward(HWND hWnd) { return ::IsWindowVisible(hWnd) && uiauto::IsTopmost(hWnd); }

struct HookCase {
    const char* name;
    HOOKPROC proc;
    UINT message;
    const wchar_t* title;    // the main window's current title
    const wchar_t* caption;  // the window's caption when the message arrives
    bool mainWindow;         // the application has its main window
    bool tapeFeed;           // the window is the published tape feed dialog
    bool forward;            // expected: shown, topmost and in the foreground
};

// Named in test output by its description.
void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

const HookCase kHookCases[] = {
    {"dialog shown with the title", &DialogHookProc, WM_LM_DIALOGSHOWN, L"テープ幅確認", L"テープ幅確認", true, false,
     true},
    {"init with the title", &DialogHookProc, WM_INITDIALOG, L"テープ幅確認", L"テープ幅確認", true, false, true},
    {"tape feed dialog", &DialogHookProc, WM_LM_DIALOGSHOWN, L"テープ送り", L"テープ送り", true, true, true},
    {"empty title matches the empty template caption", &DialogHookProc, WM_INITDIALOG, L"", L"", true, false, true},
    {"title replaced by a later request", &DialogHookProc, WM_LM_DIALOGSHOWN, L"印刷中 2", L"印刷中", true, false,
     false},
    {"caption differs in case only", &DialogHookProc, WM_LM_DIALOGSHOWN, L"Label Check", L"label check", true, false,
     false},
    {"another message", &DialogHookProc, WM_USER + 50, L"テープ幅確認", L"テープ幅確認", true, false, false},
    {"no main window", &DialogHookProc, WM_LM_DIALOGSHOWN, L"テープ幅確認", L"テープ幅確認", false, false, false},
    {"message box at init", &MsgBoxHookProc, WM_INITDIALOG, L"お知らせ", L"お知らせ", true, false, true},
    {"message box ignores dialog shown", &MsgBoxHookProc, WM_LM_DIALOGSHOWN, L"お知らせ", L"お知らせ", true, false,
     false},
    {"message box with another caption", &MsgBoxHookProc, WM_INITDIALOG, L"お知らせ", L"警告", true, false, false},
};

class HookCases : public ::testing::TestWithParam<HookCase> {};

TEST_P(HookCases, BringsForwardOnlyAMatchAndAlwaysPassesOn) {
    const HookCase& c = GetParam();
    MainWndScope scope;
    scope.wnd.m_strTitle.Set(c.title);
    if (!c.mainWindow) ZIVAVEvu.m_pMainWnd.store(nullptr);

    ObserverHook observer(c.message);
    ASSERT_TRUE(observer.Installed());
    TestWindow popup(HiddenPopup(c.caption));
    ASSERT_NE(popup.Get(), nullptr);
    ASSERT_FALSE(::IsWindowVisible(popup.Get()));

    // A window of another thread holds the foreground, as another program would.
    TestWindow other({.caption = UniqueCaption(L"前面"), .ownThread = true});
    ASSERT_NE(other.Get(), nullptr);
    ASSERT_TRUE(uiauto::BringToForeground(other.Get()));

    const auto feed = std::make_shared<CAsyncStart>(CAsyncInputs{});
    if (c.tapeFeed) {
        scope.wnd.m_pTapeFeedDlg.Reserve(feed);
        scope.wnd.m_pTapeFeedDlg.WindowUp(*feed, popup.Get());
        ASSERT_TRUE(scope.wnd.IsTapeFeedDialog(popup.Get()));
    }

    CDialogHook hook(c.proc);
    ASSERT_NE(ZIVAVEvu.m_hHook.load(), nullptr);
    ::SendMessageW(popup.Get(), c.message, 0, 0);
    hook.Remove();
    EXPECT_EQ(ZIVAVEvu.m_hHook.load(), nullptr);

    EXPECT_EQ(BroughtForward(popup.Get()), c.forward);
    // Wine shows the foreground after both ways of taking it (plain, and with
    // the input attached to the foreground thread); Windows may refuse either
    // when the process is not allowed to take the foreground.
    EXPECT_EQ(::GetForegroundWindow() == popup.Get(), c.forward);
    EXPECT_EQ(g_passedOn.load(), 1);
    if (c.tapeFeed) scope.wnd.m_pTapeFeedDlg.Withdraw(*feed);
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookCases, ::testing::ValuesIn(kHookCases), CaseName());

// A second dialog thread's start removes the first one's hook: the first
// thread's dialog, coming up later, is no longer brought forward. The first
// thread's end then leaves the second thread's hook alone, so the second
// dialog, coming up after that, is still brought forward.
TEST(HookSwap, ANewThreadTakesTheSlotAndKeepsItWhenTheOldOneEnds) {
    MainWndScope scope;
    scope.wnd.m_strTitle.Set(L"二つ目のダイアログ");

    CHandle installed(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CHandle proceed(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<HHOOK> firstHook{nullptr};
    std::atomic<int> firstForward{-1};
    {
        ModalRunner first([&] {
            CDialogHook hook(&DialogHookProc);
            firstHook = ZIVAVEvu.m_hHook.load();
            ::SetEvent(installed.Get());
            if (::WaitForSingleObject(proceed.Get(), 10000) != WAIT_OBJECT_0) return;
            TestWindow popup(HiddenPopup(L"二つ目のダイアログ"));
            ::SendMessageW(popup.Get(), WM_LM_DIALOGSHOWN, 0, 0);
            firstForward = BroughtForward(popup.Get()) ? 1 : 0;
            hook.Remove();
        });
        ASSERT_EQ(::WaitForSingleObject(installed.Get(), 10000), WAIT_OBJECT_0);
        ASSERT_NE(firstHook.load(), nullptr);

        CDialogHook hook(&DialogHookProc);
        const HHOOK second = ZIVAVEvu.m_hHook.load();
        EXPECT_NE(second, nullptr);
        EXPECT_NE(second, firstHook.load());

        ::SetEvent(proceed.Get());
        EXPECT_TRUE(first.Wait(10000));
        EXPECT_EQ(firstForward.load(), 0);
        EXPECT_EQ(ZIVAVEvu.m_hHook.load(), second);

        TestWindow popup(HiddenPopup(L"二つ目のダイアログ"));
        ::SendMessageW(popup.Get(), WM_LM_DIALOGSHOWN, 0, 0);
        EXPECT_TRUE(BroughtForward(popup.Get()));
        hook.Remove();
        EXPECT_EQ(ZIVAVEvu.m_hHook.load(), nullptr);
    }
}

// A dialog thread that claims the slot in time and then stalls before it
// takes the hook it found there: the main thread gives up on it meanwhile,
// and the next dialog thread stores its own hook in the slot. The late thread
// leaves that hook alone, so the next dialog is still brought forward by it.
TEST(HookSwap, ALateThreadStalledAfterItsClaimLeavesTheNextThreadsHook) {
    MainWndScope scope;
    scope.wnd.m_strTitle.Set(L"遅れた取り");
    const auto late = std::make_shared<CAsyncStart>(CAsyncInputs{});
    // However the test ends, the late dialog no longer counts as coming up.
    const struct NoLongerLate {
        const CAsyncStart& start;
        ~NoLongerLate() { start.SetReady(); }
    } noLongerLate{*late};
    CHandle installed(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CHandle proceed(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const StepHold hold(ThreadStep::HookClaimed, 1);
    ModalRunner lateThread([&] {
        CDialogHook hook(&DialogHookProc, DialogThreadKind::Progress, late.get());
        ::SetEvent(installed.Get());
        ::WaitForSingleObject(proceed.Get(), 10000);
    });
    ASSERT_TRUE(hold.WaitHeld());
    late->GiveUp();
    {
        CDialogHook next(&DialogHookProc);
        const HHOOK nextHook = ZIVAVEvu.m_hHook.load();
        EXPECT_NE(nextHook, nullptr);
        hold.Release();
        ASSERT_EQ(::WaitForSingleObject(installed.Get(), 10000), WAIT_OBJECT_0);
        EXPECT_EQ(ZIVAVEvu.m_hHook.load(), nextHook);

        TestWindow popup(HiddenPopup(L"遅れた取り"));
        ::SendMessageW(popup.Get(), WM_LM_DIALOGSHOWN, 0, 0);
        EXPECT_TRUE(BroughtForward(popup.Get()));
    }
    ::SetEvent(proceed.Get());
    EXPECT_TRUE(lateThread.Wait(10000));
    EXPECT_EQ(ZIVAVEvu.m_hHook.load(), nullptr);
}

}  // namespace
