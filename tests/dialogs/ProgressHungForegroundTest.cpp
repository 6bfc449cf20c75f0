// The asynchronous requests while another program is in front and has stopped
// responding: each open is answered at once, a sheet count and a close sent
// right behind an open reach their dialog, every dialog comes up topmost, and
// the exit ends everything with exit code 0. Joining that program's input to
// take the foreground would hold the monitor until the program pumps again.
#include "res/resource.h"
#include "tests/support/HungProgram.h"
#include "tests/support/Poll.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Session.h"
#include "uiauto/UiAuto.h"

namespace {

class ProgressHungForeground : public HungProgramInFront {
protected:
    // A request answered 1 within kPromptMs.
    template <class T>
    void Prompt(const T& request) {
        const ULONGLONG start = ::GetTickCount64();
        CallOk(request);
        EXPECT_LT(::GetTickCount64() - start, kPromptMs);
    }
    // The dialog with this caption, up and topmost within kPromptMs of the answer.
    HWND UpAndTopmost(const std::wstring& caption) {
        const ULONGLONG start = ::GetTickCount64();
        HWND dlg = WaitDialog(caption);
        EXPECT_NE(dlg, nullptr) << "no dialog: " << ::testing::PrintToString(caption);
        if (dlg) {
            EXPECT_TRUE(PollFor([dlg] { return uiauto::IsTopmost(dlg); }, kWindowMs));
        }
        EXPECT_LT(::GetTickCount64() - start, kPromptMs);
        return dlg;
    }
};

}  // namespace

TEST_F(ProgressHungForeground, RequestsAreServedWhileTheProgramInFrontIsHung) {
    // Printing, and a sheet count right behind the open.
    const uint32_t open = spooler.Send(PrintingRequest(L"停止中 印刷", 3));
    const uint32_t count = spooler.Send(ValueRequest(LMCMD_PRINTCOUNT, 4321));
    const ULONGLONG sent = ::GetTickCount64();
    EXPECT_EQ(spooler.Await(open, kAnswerMs).Handled(), 1);
    EXPECT_EQ(spooler.Await(count, kAnswerMs).Handled(), 1);
    EXPECT_LT(::GetTickCount64() - sent, kPromptMs);
    HWND printing = UpAndTopmost(L"停止中 印刷");
    if (printing) {
        EXPECT_EQ(uiauto::ControlText(printing, IDC_PRINTCOUNT), L"印刷枚数(4321)枚");
    }

    // The tape feed dialog, closed right behind its open; the close leaves
    // the caption that the embossing dialog shows next.
    const uint32_t feed = spooler.Send(TapeFeedRequest(L"停止中 送り", 0, 0));
    const uint32_t close = spooler.Send(TapeFeedRequest(L"停止中 打刻", 0, 1));
    const ULONGLONG feedSent = ::GetTickCount64();
    EXPECT_EQ(spooler.Await(feed, kAnswerMs).Handled(), 1);
    EXPECT_EQ(spooler.Await(close, kAnswerMs).Handled(), 1);
    EXPECT_LT(::GetTickCount64() - feedSent, kPromptMs);

    // Embossing ends the printing dialog, waits for its thread and opens.
    Prompt(LMREQUEST{LMCMD_DAKOKUPRINT});
    UpAndTopmost(L"停止中 打刻");
    if (printing) {
        EXPECT_TRUE(uiauto::WaitForWindowGone(printing, kWindowMs));
    }

    // Still hung: the exit ends everything and the process exits with 0.
    const ULONGLONG exitSent = ::GetTickCount64();
    Prompt(LMREQUEST{LMCMD_EXIT});
    EXPECT_EQ(spooler.WaitMonitorExit(kAnswerMs), 0);
    EXPECT_LT(::GetTickCount64() - exitSent, 3000u);  // the 500 ms pause and little more
    exited = true;
}
