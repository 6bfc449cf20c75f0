// The reprint confirmation end to end: the page it names, the two answers
// by key and by button, and the printing dialog it ends first.
#include "EndToEnd.h"
#include "res/resource.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Session.h"

namespace {
// Adds nothing to MonitorSession; a type of its own gives the tests below their own suite name.
class ProgressReprint : public MonitorSession {};

// Two keys and two buttons: the cases below expect 1 from Enter and the resume button, and 2 from
// Esc and the cancel button.
enum class Answer { Enter, Esc, ResumeButton, CancelButton };

// Hands back what the input call reports, so a key or click that did not go through fails the test
// at once instead of as a missing answer later. The last return is reached only by a value outside
// the enum.
bool Give(HWND dlg, Answer answer) {
    switch (answer) {
    case Answer::Enter: return uiauto::PressKey(dlg, VK_RETURN);
    case Answer::Esc: return uiauto::PressKey(dlg, VK_ESCAPE);
    case Answer::ResumeButton: return uiauto::ClickButton(dlg, IDC_RESUME);
    case Answer::CancelButton: return uiauto::ClickButton(dlg, IDCANCEL);
    }
    return false;
}
}  // namespace

TEST_F(ProgressReprint, NamesThePageAndAnswersTheChoice) {
    struct Case {
        int32_t page;
        // The number is padded with spaces to at least four places: 3 gets three spaces and -1
        // gets two, while 12345 is longer and is shown whole.
        const wchar_t* text;
        Answer answer;
        int32_t choice;
    } cases[] = {
        {3, L"   3ページ目から再開", Answer::Enter, 1},
        {3, L"   3ページ目から再開", Answer::Esc, 2},
        {0, L"   0ページ目から再開", Answer::ResumeButton, 1},
        {12345, L"12345ページ目から再開", Answer::CancelButton, 2},
        {-1, L"  -1ページ目から再開", Answer::Enter, 1},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // A new number each round keeps WaitDialog from finding a dialog of the round before.
        const std::wstring caption = L"再開の確認 " + std::to_wstring(++round);
        // Send comes first and Await only after Give: the answer carries the user's choice, so
        // waiting for it here would hold up the input it depends on.
        const uint32_t id = spooler.Send(ReprintRequest(caption, c.page));
        ASSERT_NE(id, 0u);
        HWND dlg = WaitDialog(caption);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(uiauto::ControlText(dlg, IDC_REPRINTPAGE), c.text);
        EXPECT_EQ(FixedText(dlg), L"印刷済みページの続きから印刷をおこないます。\n印刷を再開しますか？");
        EXPECT_EQ(uiauto::Owner(dlg), nullptr);
        EXPECT_TRUE(uiauto::IsTopmost(dlg));

        ASSERT_TRUE(Give(dlg, c.answer));
        SpoolerAnswer a = spooler.Await(id, kAnswerMs);
        ASSERT_TRUE(a.received);
        EXPECT_EQ(a.Handled(), 1);
        EXPECT_EQ(a.Value(), c.choice);
        EXPECT_EQ(a.releases, 1);
        EXPECT_TRUE(uiauto::WaitForWindowGone(dlg, kWindowMs));
    }
}

TEST_F(ProgressReprint, EndsTheOpenPrintingDialogFirst) {
    // The printing dialog has to be on screen before the reprint request is sent, or its absence
    // afterwards would prove nothing.
    CallOk(PrintingRequest(L"印刷の途中", 2));
    HWND printing = WaitDialog(L"印刷の途中");
    ASSERT_NE(printing, nullptr);

    const uint32_t id = spooler.Send(ReprintRequest(L"再開するか", 4));
    HWND dlg = WaitDialog(L"再開するか");
    ASSERT_NE(dlg, nullptr);
    // Checked without waiting, because the confirmation is already up and the printing dialog must
    // have gone before it. A destroyed window counts as not visible too.
    EXPECT_FALSE(::IsWindowVisible(printing));

    ASSERT_TRUE(uiauto::PressKey(dlg, VK_ESCAPE));
    SpoolerAnswer a = spooler.Await(id, kAnswerMs);
    ASSERT_TRUE(a.received);
    EXPECT_EQ(a.Value(), 2);
    EXPECT_EQ(CallCodeOk(LMCMD_GETCANCEL).Value(), 0);  // the printing dialog is no longer referred to
}
