// The check dialogs end to end: the real monitor shows them, they are read
// and answered with real input, and the answers are checked byte by byte.
#include <gtest/gtest.h>

#include <vector>

#include "EndToEnd.h"
#include "res/resource.h"
#include "tests/support/Poll.h"
#include "tests/support/Session.h"
#include "tests/support/TestWindow.h"
#include "uiauto/UiAuto.h"

namespace {

// The visible top-level windows of a process.
std::vector<HWND> VisibleWindowsOf(DWORD pid) {
    struct Collect {
        DWORD pid;
        std::vector<HWND> found;
    } collect{pid, {}};
    ::EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* c = reinterpret_cast<Collect*>(p);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(h, &owner);
            if (owner == c->pid && ::IsWindowVisible(h)) c->found.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&collect));
    return collect.found;
}

class CheckDialogTest : public MonitorSession {};

// Both width rows of template 1001 for a table of values: every code of the
// tape code table by its name, millimetres and unknown codes through "%2dmm".
TEST_F(CheckDialogTest, WidthTexts) {
    struct Row {
        int32_t value;
        int32_t mm;
        const wchar_t* text;
    };
    const Row rows[][2] = {
        {{274, 0, L"4mm"}, {259, 0, L"6mm"}},   {{260, 0, L"9mm"}, {261, 0, L"12mm"}},
        {{262, 0, L"18mm"}, {263, 0, L"24mm"}}, {{264, 0, L"36mm"}, {263, 0, L"24mm"}},
        {{275, 0, L"24mm"}, {276, 0, L"36mm"}}, {{277, 0, L"24mm"}, {299, 0, L"カットラベル"}},
        {{300, 0, L"300mm"}, {6, 1, L" 6mm"}},  {{0, 0, L" 0mm"}, {-1, 0, L"-1mm"}},
        {{263, 1, L"263mm"}, {274, 0, L"4mm"}},
    };
    for (const auto& pair : rows) {
        SCOPED_TRACE(pair[0].value);
        const std::wstring caption = UniqueCaption(L"テープ幅確認");
        const uint32_t id =
            SendCheck(spooler, LMCMD_TAPECHECK, caption, pair[0].value, pair[1].value, pair[0].mm, pair[1].mm);
        const HWND dlg = WaitDialog(caption);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(uiauto::ControlText(dlg, IDC_SETWIDTH), pair[0].text);
        EXPECT_EQ(uiauto::ControlText(dlg, IDC_LOADEDWIDTH), pair[1].text);
        // Enter presses the default button, OK.
        EXPECT_TRUE(uiauto::PressKey(dlg, VK_RETURN));
        const SpoolerAnswer a = spooler.Await(id, kAnswerMs);
        ASSERT_TRUE(a.received);
        EXPECT_EQ(a.Handled(), 1);
        EXPECT_EQ(ResultOf(a), IDOK);
        EXPECT_EQ(FlagOf(a), 0);
    }
}

// How each check dialog is closed, with or without the box ticked, and what
// the answer then carries: the end code, the flag, and the computer and user
// names only when the box was ticked.
TEST_F(CheckDialogTest, AnswersByButtonAndBox) {
    enum class Close { Enter, CancelButton, Escape, AltF4 };
    struct Case {
        int32_t code;
        bool tick;
        Close close;
        int32_t result;
    } cases[] = {
        {LMCMD_TAPECHECK, false, Close::Enter, IDOK},       {LMCMD_TAPECHECK, true, Close::CancelButton, IDCANCEL},
        {LMCMD_DAKOKUCHECK, true, Close::Enter, IDOK},      {LMCMD_DAKOKUCHECK, false, Close::Escape, IDCANCEL},
        {LMCMD_SUMIJICHECK, true, Close::Escape, IDCANCEL}, {LMCMD_SUMIJICHECK, false, Close::AltF4, IDCANCEL},
    };
    const SpoolerAnswer user = spooler.CallCode(LMCMD_GETUSER);
    ASSERT_TRUE(user.received);
    const std::wstring computerName = TextAt(user, 4), userName = TextAt(user, 516);
    ASSERT_FALSE(computerName.empty());
    ASSERT_FALSE(userName.empty());

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " tick " << c.tick << " close " << int(c.close));
        const std::wstring caption = UniqueCaption(L"確認");
        const uint32_t id = SendCheck(spooler, c.code, caption, 263, 263, 0, 0);
        const HWND dlg = WaitDialog(caption);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(uiauto::CheckState(dlg, IDC_NODISPLAY), BST_UNCHECKED);  // clear every time
        if (c.tick) {
            EXPECT_TRUE(uiauto::ClickButton(dlg, IDC_NODISPLAY));
            EXPECT_EQ(uiauto::CheckState(dlg, IDC_NODISPLAY), BST_CHECKED);
        }
        switch (c.close) {
        case Close::Enter: EXPECT_TRUE(uiauto::PressKey(dlg, VK_RETURN)); break;
        case Close::CancelButton: EXPECT_TRUE(uiauto::ClickButton(dlg, IDCANCEL)); break;
        case Close::Escape: EXPECT_TRUE(uiauto::PressKey(dlg, VK_ESCAPE)); break;
        case Close::AltF4: EXPECT_TRUE(uiauto::PressKey(dlg, VK_F4, true)); break;
        }
        const SpoolerAnswer a = spooler.Await(id, kAnswerMs);
        ASSERT_TRUE(a.received);
        EXPECT_EQ(a.Handled(), 1);
        EXPECT_EQ(ResultOf(a), c.result);
        EXPECT_EQ(FlagOf(a), c.tick ? 1 : 0);
        if (c.tick) {
            EXPECT_EQ(TextAt(a, 12), computerName);
            EXPECT_EQ(TextAt(a, 524), userName);
        } else {
            EXPECT_TRUE(a.PayloadIsZero(12));
        }
    }
}

// A check dialog comes up with the request's caption, topmost and in the
// foreground, owned by no one.
TEST_F(CheckDialogTest, ComesUpInFrontAndTopmost) {
    const std::wstring caption = UniqueCaption(L"テープ幅確認");
    const uint32_t id = SendCheck(spooler, LMCMD_TAPECHECK, caption, 263, 264);
    const HWND dlg = WaitDialog(caption);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(uiauto::IsTopmost(dlg));
    // The input attachment with the foreground thread: Wine leaves the dialog
    // in the foreground, as Windows does when the system allows it.
    EXPECT_TRUE(PollFor([&] { return uiauto::IsForeground(dlg); }, 2000));
    EXPECT_EQ(uiauto::Owner(dlg), nullptr);
    EXPECT_TRUE(uiauto::PressKey(dlg, VK_RETURN));
    EXPECT_TRUE(spooler.Await(id, kAnswerMs).received);
}

// The embossing and ink-print checks are owned by the window in the
// foreground when they start, here a window of another program (this test),
// which cannot be used until the dialog closes. The tape width check is not.
TEST_F(CheckDialogTest, OwnedByTheForegroundWindowOfAnotherProgram) {
    struct Case {
        int32_t code;
        bool owned;
    } cases[] = {{LMCMD_DAKOKUCHECK, true}, {LMCMD_SUMIJICHECK, true}, {LMCMD_TAPECHECK, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TestWindow front({.caption = UniqueCaption(L"他のアプリケーション"), .ownThread = true});
        ASSERT_NE(front.Get(), nullptr);
        ASSERT_TRUE(uiauto::BringToForeground(front.Get()));
        const std::wstring caption = UniqueCaption(L"確認");
        const uint32_t id = SendCheck(spooler, c.code, caption, 263, 263);
        const HWND dlg = WaitDialog(caption);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(uiauto::Owner(dlg), c.owned ? front.Get() : nullptr);
        EXPECT_EQ(::IsWindowEnabled(front.Get()) == FALSE, c.owned);
        EXPECT_TRUE(uiauto::PressKey(dlg, VK_RETURN));
        const SpoolerAnswer a = spooler.Await(id, kAnswerMs);
        ASSERT_TRUE(a.received);
        EXPECT_EQ(ResultOf(a), IDOK);
        EXPECT_TRUE(PollFor([&] { return ::IsWindowEnabled(front.Get()) != FALSE; }, 2000));
    }
}

// F1 shows no help: the dialog answers WM_HELP with TRUE and stays, and no
// other window of the monitor opens.
TEST_F(CheckDialogTest, F1ShowsNoHelp) {
    const int32_t codes[] = {LMCMD_TAPECHECK, LMCMD_DAKOKUCHECK, LMCMD_SUMIJICHECK};
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        const std::wstring caption = UniqueCaption(L"ヘルプなし");
        const uint32_t id = SendCheck(spooler, code, caption, 263, 263);
        const HWND dlg = WaitDialog(caption);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(uiauto::PressKey(dlg, VK_F1));
        EXPECT_FALSE(uiauto::WaitForWindowGone(dlg, 500));
        EXPECT_EQ(VisibleWindowsOf(Pid()), std::vector<HWND>{dlg});
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_WINDOW;
        info.hItemHandle = dlg;
        DWORD_PTR result = 0;
        ASSERT_NE(
            ::SendMessageTimeoutW(dlg, WM_HELP, 0, reinterpret_cast<LPARAM>(&info), SMTO_ABORTIFHUNG, 2000, &result),
            0);
        EXPECT_EQ(result, static_cast<DWORD_PTR>(TRUE));
        EXPECT_TRUE(::IsWindowVisible(dlg));
        EXPECT_TRUE(uiauto::PressKey(dlg, VK_ESCAPE));
        const SpoolerAnswer a = spooler.Await(id, kAnswerMs);
        ASSERT_TRUE(a.received);
        EXPECT_EQ(ResultOf(a), IDCANCEL);
    }
}

// While the main thread waits for a check dialog it serves nothing: a request
// sent meanwhile is answered only after the dialog has been closed.
TEST_F(CheckDialogTest, LaterRequestWaitsForTheDialog) {
    const std::wstring caption = UniqueCaption(L"待機");
    const uint32_t check = SendCheck(spooler, LMCMD_SUMIJICHECK, caption);
    const HWND dlg = WaitDialog(caption);
    ASSERT_NE(dlg, nullptr);
    LMREQUEST nop{LMCMD_NOP};
    const uint32_t later = spooler.Send(nop);
    EXPECT_FALSE(spooler.Await(later, 1500).received);
    EXPECT_TRUE(uiauto::PressKey(dlg, VK_RETURN));
    const SpoolerAnswer first = spooler.Await(check, kAnswerMs);
    ASSERT_TRUE(first.received);
    EXPECT_EQ(ResultOf(first), IDOK);
    const SpoolerAnswer second = spooler.Await(later, kAnswerMs);
    ASSERT_TRUE(second.received);
    EXPECT_EQ(second.Handled(), 1);
}

}  // namespace
