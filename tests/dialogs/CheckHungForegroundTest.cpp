// A check dialog while another program is in front and has stopped
// responding: it comes up topmost at once, and its answer goes
// back as usual. Joining the hung program's input to take the foreground
// would keep the dialog from coming forward until that program pumps again.
#include <gtest/gtest.h>

#include "EndToEnd.h"
#include "tests/support/HungProgram.h"
#include "tests/support/Poll.h"
#include "tests/support/Session.h"
#include "tests/support/TestWindow.h"
#include "uiauto/UiAuto.h"

namespace {
// Far short of the hung program's 30 s stall, which a dialog that joined its
// input would wait out. Usually well under a second; under a load of 20 on
// two cores a check took 1.4 s to come up topmost.
constexpr ULONGLONG kPromptMs = 3000;
}  // namespace

TEST_F(MonitorSession, CheckDialogComesUpTopmostWhileTheProgramInFrontIsHung) {
    HungProgram hung;
    ASSERT_NE(hung.Window(), nullptr);
    ASSERT_TRUE(uiauto::BringToForeground(hung.Window()));
    ASSERT_TRUE(hung.Stall());

    const std::wstring caption = UniqueCaption(L"停止中 確認");
    const ULONGLONG sent = ::GetTickCount64();
    const uint32_t id = SendCheck(spooler, LMCMD_TAPECHECK, caption, 263, 264);
    HWND dlg = nullptr;
    const bool up = PollFor(
        [&] {
            const auto found = uiauto::FindWindows(caption, Pid());
            dlg = found.empty() ? nullptr : found.front();
            return dlg && ::IsWindowVisible(dlg) && uiauto::IsTopmost(dlg);
        },
        3000);
    const ULONGLONG took = ::GetTickCount64() - sent;
    ASSERT_TRUE(up) << "not up and topmost after " << took << " ms";
    EXPECT_LT(took, kPromptMs);

    ::PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    SpoolerAnswer a = spooler.Await(id, kAnswerMs);
    EXPECT_EQ(a.Handled(), 1);
    EXPECT_EQ(ResultOf(a), IDOK);
}
