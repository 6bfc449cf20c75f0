// The message box request end to end: the box shows the request's caption and
// text, comes up in the foreground without owner (no asynchronous dialog is
// recorded), and its button comes back in the answer.
//
// Topmost is not asserted: Wine sets a message box's caption only while the
// box handles its own WM_INITDIALOG, after the hook has seen that message, so
// the hook's caption test cannot match there. On Windows the caption is part
// of the box from its creation and the hook makes it topmost; the hook itself
// is tested in-process with a window that carries its caption.
#include <gtest/gtest.h>

#include "link/RequestCodes.h"
#include "tests/support/Session.h"
#include "tests/support/TestWindow.h"
#include "uiauto/UiAuto.h"

namespace {

class MsgBoxTest : public MonitorSession {};

TEST_F(MsgBoxTest, ShowsAndAnswersTheButton) {
    struct Case {
        UINT type;
        WORD key;
        int32_t result;
    } cases[] = {
        {MB_OK, VK_RETURN, IDOK},
        {MB_OKCANCEL | MB_SETFOREGROUND, VK_ESCAPE, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND, VK_RETURN, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::wstring caption = UniqueCaption(L"お知らせ");
        const std::wstring text = L"テープを交換してください。";
        auto req = MakeRequest<LMREQ_MSGBOX>(LMCMD_MSGBOX);
        SetSlot(req.szCaption, caption);
        SetSlot(req.szMessage, text);
        req.nType = c.type;
        const uint32_t id = spooler.Send(req);
        const HWND box = WaitDialog(caption);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(uiauto::ControlText(box, 0xFFFF), text);  // the message box's text control
        EXPECT_EQ(uiauto::Owner(box), nullptr);
        EXPECT_TRUE(uiauto::IsForeground(box));
        EXPECT_TRUE(uiauto::PressKey(box, c.key));
        const SpoolerAnswer a = spooler.Await(id, kAnswerMs);
        ASSERT_TRUE(a.received);
        EXPECT_EQ(a.Handled(), 1);
        EXPECT_EQ(a.Value(), c.result);
        EXPECT_TRUE(a.PayloadIsZero(8));
        // One box only: nothing of that caption is left.
        EXPECT_TRUE(uiauto::FindWindows(caption, Pid()).empty());
    }
}

}  // namespace
