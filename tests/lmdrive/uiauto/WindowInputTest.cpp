// Finding, reading and driving a dialog of this process on its own thread, as
// the driver drives the monitor's dialogs.
#include <gtest/gtest.h>

#include "tests/lmdrive/uiauto/Common.h"
#include "tests/lmdrive/uiauto/TestDialog.h"
#include "tests/support/Poll.h"
#include "tests/support/TestWindow.h"
#include "uiauto/UiAuto.h"

using namespace uitest;

namespace {

// The unique caption lets even the searches without a process id expect exactly one window. If an
// assertion leaves the test early, the destructor of dlg still asks the dialog to end and waits
// for its thread.
TEST(UiAutoWindow, FindsDialogByExactCaptionAndReadsItsControls) {
    const std::wstring caption = UniqueCaption(L"検索");
    TestDialog dlg({caption});
    const HWND hwnd = uiauto::WaitForWindow(caption, kAppearMs, GetCurrentProcessId());
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(hwnd, dlg.WaitCreated(0));
    EXPECT_EQ(uiauto::FindWindows(caption), std::vector<HWND>{hwnd});
    EXPECT_EQ(uiauto::FindWindows(caption, GetCurrentProcessId()), std::vector<HWND>{hwnd});

    // Exact match only, and only in the process asked for.
    EXPECT_TRUE(uiauto::FindWindows(caption.substr(0, caption.size() - 1)).empty());
    EXPECT_TRUE(uiauto::FindWindows(caption + L" ").empty());
    // The id need not be free: the window belongs to this process, so a search under another id
    // must find nothing whether or not that process exists.
    EXPECT_TRUE(uiauto::FindWindows(caption, GetCurrentProcessId() + 4).empty());
    const ULONGLONG start = GetTickCount64();
    // A search that fails must use up its whole wait; the clock is checked so that giving up
    // before 300 ms shows.
    EXPECT_EQ(uiauto::WaitForWindow(caption + L"x", 300), nullptr);
    EXPECT_GE(GetTickCount64() - start, 300u);

    EXPECT_EQ(uiauto::WindowText(hwnd), caption);
    EXPECT_EQ(uiauto::ControlText(hwnd, IDC_TEXT), kStaticText);
    EXPECT_EQ(uiauto::ControlText(hwnd, IDCANCEL), L"キャンセル");
    // The template has no control 4242: a missing control must read as empty text here, and below
    // as not enabled and as check state -1.
    EXPECT_EQ(uiauto::ControlText(hwnd, 4242), L"");
    EXPECT_TRUE(uiauto::IsControlEnabled(hwnd, IDOK));
    EXPECT_FALSE(uiauto::IsControlEnabled(hwnd, IDC_DISABLED));
    EXPECT_FALSE(uiauto::IsControlEnabled(hwnd, 4242));
    EXPECT_EQ(uiauto::CheckState(hwnd, IDC_CHECK), BST_UNCHECKED);
    EXPECT_EQ(uiauto::CheckState(hwnd, 4242), -1);

    // Asked while the dialog is still open, so that the true result after End() means a change and
    // not a fixed answer.
    EXPECT_FALSE(uiauto::WaitForWindowGone(hwnd, 200));
    dlg.End();
    EXPECT_TRUE(uiauto::WaitForWindowGone(hwnd, kEndMs));
    EXPECT_EQ(dlg.WaitResult(kEndMs), kWatchdogResult);
    EXPECT_TRUE(uiauto::FindWindows(caption).empty());
}

TEST(UiAutoWindow, ReportsTopmostAndOwner) {
    struct Case {
        bool topmost;
        bool owned;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "topmost=" << c.topmost << " owned=" << c.owned);
        DialogOptions options{UniqueCaption(L"最前面")};
        options.topmost = c.topmost;
        options.hiddenOwner = c.owned;
        TestDialog dlg(options);
        const HWND hwnd = uiauto::WaitForWindow(options.caption, kAppearMs, GetCurrentProcessId());
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(uiauto::IsTopmost(hwnd), c.topmost);
        EXPECT_EQ(uiauto::Owner(hwnd), dlg.OwnerWindow());
        // Without this, an owned dialog whose owner was never set would pass the comparison above
        // with null on both sides.
        EXPECT_EQ(dlg.OwnerWindow() != nullptr, c.owned);
        dlg.End();
        EXPECT_EQ(dlg.WaitResult(kEndMs), kWatchdogResult);
    }
}

// The check box toggles itself on each click, so from unchecked its states run 1, 0, 1. The odd
// number of clicks leaves it ticked for the CheckAtEnd comparison after OK.
TEST(UiAutoInput, ClickButtonTicksAndClearsTheCheckBoxThenOkEndsTheDialog) {
    const std::wstring caption = UniqueCaption(L"クリック");
    TestDialog dlg({caption});
    const HWND hwnd = uiauto::WaitForWindow(caption, kAppearMs, GetCurrentProcessId());
    ASSERT_NE(hwnd, nullptr);

    // Under Wine (and on an interactive Windows desktop) the real mouse click
    // reaches the button; the posted fallback is for when it cannot.
    for (int expected : {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}) {
        uiauto::ClickMethod how = uiauto::ClickMethod::None;
        ASSERT_TRUE(uiauto::ClickButton(hwnd, IDC_CHECK, &how));
        EXPECT_EQ(how, uiauto::ClickMethod::MouseInput);
        EXPECT_EQ(uiauto::CheckState(hwnd, IDC_CHECK), expected);
    }
    // A disabled button cannot be pressed, and the dialog stays.
    EXPECT_FALSE(uiauto::ClickButton(hwnd, IDC_DISABLED));
    EXPECT_FALSE(uiauto::ClickButton(hwnd, 4242));
    EXPECT_TRUE(IsWindowVisible(hwnd));

    uiauto::ClickMethod how = uiauto::ClickMethod::None;
    ASSERT_TRUE(uiauto::ClickButton(hwnd, IDOK, &how));
    EXPECT_EQ(how, uiauto::ClickMethod::MouseInput);
    EXPECT_TRUE(uiauto::WaitForWindowGone(hwnd, kEndMs));
    EXPECT_EQ(dlg.WaitResult(kEndMs), IDOK);
    // Read after WaitResult has seen the thread end, when the value is final. IDOK above, rather
    // than kWatchdogResult, shows that the click ended the dialog.
    EXPECT_EQ(dlg.CheckAtEnd(), BST_CHECKED);
}

// The dialog is opened without the topmost option, so the topmost cover goes above it. The cover
// is declared after dlg and is therefore destroyed first.
TEST(UiAutoInput, ClickButtonFallsBackToPostedClickWhenTheButtonIsCovered) {
    const std::wstring caption = UniqueCaption(L"覆い");
    TestDialog dlg({caption});
    const HWND hwnd = uiauto::WaitForWindow(caption, kAppearMs, GetCurrentProcessId());
    ASSERT_NE(hwnd, nullptr);
    // A topmost window of this thread over the whole dialog takes the mouse.
    RECT rc;
    ASSERT_TRUE(GetWindowRect(hwnd, &rc));
    const TestWindow cover({.style = WS_POPUP | WS_VISIBLE, .exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW, .at = rc});
    ASSERT_NE(cover.Get(), nullptr);
    uiauto::ClickMethod how = uiauto::ClickMethod::None;
    EXPECT_TRUE(uiauto::ClickButton(hwnd, IDC_CHECK, &how));
    EXPECT_EQ(how, uiauto::ClickMethod::PostedClick);
    EXPECT_EQ(uiauto::CheckState(hwnd, IDC_CHECK), BST_CHECKED);
    // A covered window cannot be pictured either.
    uiauto::Image img;
    EXPECT_FALSE(uiauto::CaptureWindow(hwnd, img, 300));
    dlg.End();
    EXPECT_EQ(dlg.WaitResult(kEndMs), kWatchdogResult);
}

TEST(UiAutoInput, KeysActAsAUserPressingThem) {
    struct Case {
        const wchar_t* name;
        WORD vk;
        bool alt;
        INT_PTR result;  // -2: the dialog stays open
        bool help;
    };
    // Enter presses the default button, Esc and Alt+F4 both reach the dialog procedure as
    // IDCANCEL, and F1 becomes WM_HELP, which sets a flag and ends nothing. The -2 only selects
    // the branch below; it is not compared with WaitResult.
    const Case cases[] = {
        {L"Enter", VK_RETURN, false, IDOK, false},
        {L"Esc", VK_ESCAPE, false, IDCANCEL, false},
        {L"Alt+F4", VK_F4, true, IDCANCEL, false},
        {L"F1", VK_F1, false, -2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << std::string(c.name, c.name + wcslen(c.name)));
        const std::wstring caption = UniqueCaption(c.name);
        TestDialog dlg({caption});
        const HWND hwnd = uiauto::WaitForWindow(caption, kAppearMs, GetCurrentProcessId());
        ASSERT_NE(hwnd, nullptr);
        ASSERT_TRUE(uiauto::PressKey(hwnd, c.vk, c.alt));
        if (c.result == -2) {
            // The flag is set on the dialog's thread, so it is polled for rather than read at
            // once; the next line judges it.
            PollFor([&dlg] { return dlg.HelpSeen(); }, kEndMs);
            EXPECT_EQ(dlg.HelpSeen(), c.help);
            EXPECT_FALSE(uiauto::WaitForWindowGone(hwnd, 300));
            dlg.End();
            EXPECT_EQ(dlg.WaitResult(kEndMs), kWatchdogResult);
        } else {
            EXPECT_TRUE(uiauto::WaitForWindowGone(hwnd, kEndMs));
            EXPECT_EQ(dlg.WaitResult(kEndMs), c.result);
            // With the thread ended, no later WM_HELP can set the flag, so false is final here.
            EXPECT_EQ(dlg.HelpSeen(), c.help);
        }
    }
}

TEST(UiAutoInput, PressKeyAndClickRefuseAWindowThatIsNotThere) {
    const std::wstring caption = UniqueCaption(L"消滅");
    HWND gone = nullptr;
    {
        TestDialog dlg({caption});
        gone = uiauto::WaitForWindow(caption, kAppearMs, GetCurrentProcessId());
        ASSERT_NE(gone, nullptr);
        dlg.End();
        // The thread ends only after its dialog is destroyed, so from here on the handle is stale
        // but not null, which is what the calls below need.
        ASSERT_EQ(dlg.WaitResult(kEndMs), kWatchdogResult);
    }
    EXPECT_FALSE(uiauto::BringToForeground(gone, 300));
    EXPECT_FALSE(uiauto::PressKey(gone, VK_RETURN));
    EXPECT_FALSE(uiauto::ClickButton(gone, IDOK));
    // Null is tried apart from the stale handle, since a plain null test would catch this one and
    // miss the other.
    EXPECT_FALSE(uiauto::PressKey(nullptr, VK_RETURN));
}

}  // namespace
