// The dialogs that wait for the user while another program is in front and has
// stopped responding: each comes up at once, on top, and its answer goes back
// as usual. A table of the four: the tape width check (never owned), the
// embossing and ink-print checks (owned by the window in front in their first
// attempts) and the message box with MB_SETFOREGROUND while an asynchronous
// dialog is recorded (owned by the window in front too). Making the hung
// program's window an owner would disable it, which waits on that program;
// joining its input to take the foreground would wait on it as well.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "EndToEnd.h"
#include "tests/support/HungProgram.h"
#include "tests/support/LinkTestSupport.h"
#include "tests/support/Poll.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Session.h"
#include "tests/support/TestWindow.h"
#include "uiauto/UiAuto.h"

namespace {

struct HungCase {
    const char* name;
    int32_t code;
    bool topmostSeen;  // Wine sets a box's caption after its hook has looked (MsgBoxTest.cpp)
};
void PrintTo(const HungCase& c, std::ostream* os) { *os << c.name; }

const HungCase kHungCases[] = {
    {"tape_width_check", LMCMD_TAPECHECK, true},
    {"embossing_check", LMCMD_DAKOKUCHECK, true},
    {"ink_print_check", LMCMD_SUMIJICHECK, true},
    {"message_box", LMCMD_MSGBOX, false},
};

// Each row in the program's delivery (post, or send for the send/ run) and
// once more with the link sending from several threads (in the posting run).
class HungForeground : public MonitorSession, public ::testing::WithParamInterface<std::tuple<HungCase, bool>> {
protected:
    void SetUp() override {
        if (!std::get<1>(GetParam())) return MonitorSession::SetUp();
        if (LinkDelivery() == L"send") {
            exited = true;
            GTEST_SKIP() << "the concurrent row runs once, beside the posting run";
        }
        const ScopedEnv concurrent(L"LM_LINK_DELIVERY", L"concurrent");
        MonitorSession::SetUp();
    }
    static std::wstring LinkDelivery() {
        wchar_t mode[16] = {};
        const DWORD n = ::GetEnvironmentVariableW(L"LM_LINK_DELIVERY", mode, 16);
        return n > 0 && n < 16 ? mode : L"post";
    }
};

}  // namespace

TEST_P(HungForeground, DialogComesUpTopmostAndAnswersWhileTheProgramInFrontIsHung) {
    const HungCase& c = std::get<0>(GetParam());
    if (c.code == LMCMD_MSGBOX) {
        // A tape feed dialog opened and closed: its thread stays recorded, so
        // the box is owned by the window in front.
        const std::wstring feed = UniqueCaption(L"停止中 送り");
        CallOk(TapeFeedRequest(feed, 0, 0));
        const HWND feedDlg = WaitDialog(feed);
        CallOk(TapeFeedRequest(feed, 0, 1));
        if (feedDlg) {
            EXPECT_TRUE(uiauto::WaitForWindowGone(feedDlg, kWindowMs));
        }
    }
    HungProgram hung;
    ASSERT_NE(hung.Window(), nullptr);
    ASSERT_TRUE(hung.StallInFront());

    const std::wstring caption = UniqueCaption(L"停止中 確認");
    const ULONGLONG sent = ::GetTickCount64();
    uint32_t id = 0;
    if (c.code == LMCMD_MSGBOX) {
        auto req = MakeRequest<LMREQ_MSGBOX>(LMCMD_MSGBOX);
        SetSlot(req.szCaption, caption);
        SetSlot(req.szMessage, L"止まったプログラムの前に");
        req.nType = MB_OK | MB_SETFOREGROUND;
        id = spooler.Send(req);
    } else {
        id = SendCheck(spooler, c.code, caption, 263, 264);
    }
    HWND dlg = nullptr;
    const bool up = PollFor(
        [&] {
            const auto found = uiauto::FindWindows(caption, Pid());
            dlg = found.empty() ? nullptr : found.front();
            return dlg && ::IsWindowVisible(dlg) && (!c.topmostSeen || uiauto::IsTopmost(dlg));
        },
        kHungPromptMs);
    const ULONGLONG took = ::GetTickCount64() - sent;
    if (!up) {
        // Let it go on, so the request ends and the session with it.
        hung.Release();
        PollFor([&] { return !uiauto::FindWindows(caption, Pid()).empty(); }, kWindowMs);
        const auto found = uiauto::FindWindows(caption, Pid());
        if (!found.empty()) ::PostMessageW(found.front(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        spooler.Await(id, kAnswerMs);
        FAIL() << "not up" << (c.topmostSeen ? " and topmost" : "") << " after " << took << " ms";
    }
    EXPECT_NE(uiauto::Owner(dlg), hung.Window());
    EXPECT_TRUE(::IsWindowEnabled(hung.Window()));

    ::PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    SpoolerAnswer a = spooler.Await(id, kAnswerMs);
    EXPECT_EQ(a.Handled(), 1);
    EXPECT_EQ(c.code == LMCMD_MSGBOX ? a.Value() : ResultOf(a), IDOK);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, HungForeground,
                         ::testing::Combine(::testing::ValuesIn(kHungCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<HungCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_concurrent" : "");
                         });
