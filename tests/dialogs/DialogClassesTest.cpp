// The dialog classes in process, with the monitor's own resources: what the
// printer side cannot reach through a request (a full 64-bit wParam, the
// system menu, the modal result) and the ways a user might try to close them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dialogs/Printing.h"
#include "dialogs/ProgressNotice.h"
#include "dialogs/ReprintConfirm.h"
#include "mainwnd/WindowMessages.h"
#include "res/resource.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/Poll.h"
#include "tests/support/Resources.h"
#include "tools/uiauto/UiAuto.h"

namespace {

class ProgressDialogClasses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(resources.Get(), nullptr); }
    MonitorResources resources;
    ResourceScope scope{resources.Get()};
};

// A progress dialog up on its own thread, its window known through its slot;
// ended through the slot when the object goes.
template <class Dialog>
class Running {
public:
    explicit Running(std::unique_ptr<Dialog> dlg)
        : m_dlg(std::move(dlg)), m_start(std::make_shared<CAsyncStart>(CAsyncInputs{})) {
        m_slot.Reserve(m_start);
        m_thread = std::make_unique<ModalRunner>([this] { return m_dlg->RunFor(m_start); });
        PollFor([this] { return m_slot.Window() != nullptr; }, 5000);
        m_hWnd = m_slot.Window();
        // The slot knows the window from the middle of its initialisation on.
        // In this process no hook acts, so the dialog thread takes this message
        // only once its initialisation is over and its modal loop runs. The
        // modal loop shows the window only when its queue first runs empty,
        // which may come after this message: the tests that look for the
        // window's staying up need it shown first.
        DWORD_PTR ignored = 0;
        if (m_hWnd) ::SendMessageTimeoutW(m_hWnd, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
        if (m_hWnd) PollFor([this] { return ::IsWindowVisible(m_hWnd) != FALSE; }, 5000);
    }
    ~Running() {
        m_slot.End();
        m_thread->Wait(5000);
        m_thread.reset();  // bounded: ends a dialog still up
    }
    HWND Window() const { return m_hWnd; }
    Dialog& Dlg() { return *m_dlg; }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }

private:
    std::unique_ptr<Dialog> m_dlg;
    std::shared_ptr<CAsyncStart> m_start;
    CDialogSlot m_slot;
    std::unique_ptr<ModalRunner> m_thread;
    HWND m_hWnd = nullptr;
};

bool IsGreyed(HWND hWnd, UINT item) {
    HMENU menu = ::GetSystemMenu(hWnd, FALSE);
    return menu && (::GetMenuState(menu, item, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

}  // namespace

TEST_F(ProgressDialogClasses, PrintingShowsItsFirstCountSigned) {
    struct Case {
        int count;
        const wchar_t* text;
    } cases[] = {
        {5, L"印刷枚数(   5)枚"},
        {-1, L"印刷枚数(  -1)枚"},
        {12345, L"印刷枚数(12345)枚"},
        {0, L"印刷枚数(   0)枚"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Running<CPrinting> run(std::make_unique<CPrinting>(L"枚数", c.count, IDD_PRINTING, nullptr));
        ASSERT_NE(run.Window(), nullptr);
        EXPECT_EQ(uiauto::ControlText(run.Window(), IDC_PRINTCOUNT), c.text);
        EXPECT_EQ(uiauto::ControlText(run.Window(), IDC_PRINTSTATE), L"印刷中");
    }
}

TEST_F(ProgressDialogClasses, PrintingTakesOnlyTheLowBitsOfWParam) {
    Running<CPrinting> run(std::make_unique<CPrinting>(L"下位ビット", 1, IDD_PRINTING, nullptr));
    ASSERT_NE(run.Window(), nullptr);
    const WPARAM high = static_cast<WPARAM>(1) << 32;
    struct Case {
        WPARAM wParam;
        const wchar_t* text;
    } counts[] = {
        {high | 7, L"印刷枚数(   7)枚"},
        {high | 0x10000, L"印刷枚数(   0)枚"},
        {~static_cast<WPARAM>(0), L"印刷枚数(65535)枚"},
    };
    for (const Case& c : counts) {
        EXPECT_EQ(run.Send(WM_LM_PRINTCOUNT, c.wParam), 0);
        EXPECT_EQ(uiauto::ControlText(run.Window(), IDC_PRINTCOUNT), c.text);
    }
    // Enable: only the low 32 bits count.
    struct Enable {
        WPARAM wParam;
        bool enabled;
    } enables[] = {{1, true}, {high, false}, {high | 2, true}, {0, false}};
    for (const Enable& e : enables) {
        EXPECT_EQ(run.Send(WM_LM_ENABLECANCEL, e.wParam), 0);
        EXPECT_EQ(uiauto::IsControlEnabled(run.Window(), IDCANCEL), e.enabled);
    }
}

TEST_F(ProgressDialogClasses, PrintingCloseIsGreyedAndCancelIsForGood) {
    Running<CPrinting> run(std::make_unique<CPrinting>(L"中止", 1, IDD_PRINTING, nullptr));
    HWND hWnd = run.Window();
    ASSERT_NE(hWnd, nullptr);
    EXPECT_TRUE(IsGreyed(hWnd, SC_CLOSE));
    EXPECT_FALSE(uiauto::IsControlEnabled(hWnd, IDCANCEL));
    EXPECT_EQ(::SendMessageW(hWnd, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(run.Dlg().m_icons.Big()));
    EXPECT_EQ(::SendMessageW(hWnd, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(run.Dlg().m_icons.Small()));
    EXPECT_NE(run.Dlg().m_icons.Big(), nullptr);
    EXPECT_EQ(run.Send(WM_HELP), TRUE);

    run.Send(WM_COMMAND, IDOK);  // Enter: nothing
    EXPECT_TRUE(::IsWindowVisible(hWnd));
    EXPECT_EQ(run.Dlg().m_bCancel.load(), 0);

    run.Send(WM_LM_ENABLECANCEL, 1);
    run.Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    EXPECT_EQ(run.Dlg().m_bCancel.load(), 1);
    EXPECT_FALSE(uiauto::IsControlEnabled(hWnd, IDCANCEL));
    EXPECT_TRUE(::IsWindowVisible(hWnd));

    // Cancel again, by any way: the flag stays 1, the dialog open, the button off.
    run.Send(WM_COMMAND, IDCANCEL);
    run.Send(WM_LM_ENABLECANCEL, 1);
    EXPECT_EQ(run.Dlg().m_bCancel.load(), 1);
    EXPECT_FALSE(uiauto::IsControlEnabled(hWnd, IDCANCEL));
    EXPECT_TRUE(::IsWindowVisible(hWnd));
}

TEST_F(ProgressDialogClasses, TapeFeedAndEmbossingCannotBeClosedByTheUser) {
    struct Kind {
        const char* name;
        std::function<void(std::function<void(HWND, const CWindowIcons&)>)> run;
    } kinds[] = {
        {"tape feed",
         [](auto check) {
             Running<CTapeFeed> run(std::make_unique<CTapeFeed>(L"閉じない 送り", IDD_TAPEFEED, nullptr));
             check(run.Window(), run.Dlg().m_icons);
         }},
        {"embossing",
         [](auto check) {
             Running<CDakokuPrint> run(std::make_unique<CDakokuPrint>(L"閉じない 打刻", nullptr));
             check(run.Window(), run.Dlg().m_icons);
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        kind.run([](HWND hWnd, const CWindowIcons& icons) {
            ASSERT_NE(hWnd, nullptr);
            EXPECT_NE(icons.Big(), nullptr);
            EXPECT_EQ(::SendMessageW(hWnd, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icons.Big()));
            EXPECT_EQ(::SendMessageW(hWnd, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(icons.Small()));
            EXPECT_EQ(::GetSystemMenu(hWnd, FALSE), nullptr);  // no system menu, no close box
            EXPECT_EQ(::SendMessageW(hWnd, WM_HELP, 0, 0), TRUE);
            // Each of these would end an ordinary dialog at once (ending hides it).
            ::SendMessageW(hWnd, WM_COMMAND, IDOK, 0);
            ::SendMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
            ::SendMessageW(hWnd, WM_CLOSE, 0, 0);
            ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            EXPECT_TRUE(::IsWindowVisible(hWnd));
            // Only the printer side's end closes it, with IDOK.
            EXPECT_EQ(::SendMessageW(hWnd, WM_LM_ENDDIALOG, 0, 0), 0);
            EXPECT_FALSE(::IsWindowVisible(hWnd));
        });
    }
}

TEST_F(ProgressDialogClasses, ReprintEndsWithCancelAndReportsTheChoice) {
    struct Case {
        const char* name;
        std::function<void(HWND)> answer;
        int choice;
    } cases[] = {
        {"resume button", [](HWND h) { ::SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDC_RESUME, BN_CLICKED), 0); }, 1},
        {"cancel button", [](HWND h) { ::SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }, 2},
        {"close", [](HWND h) { ::SendMessageW(h, WM_CLOSE, 0, 0); }, 2},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring caption = L"再開 " + std::to_wstring(++round);
        CReprintConfirm dlg(caption, 3, nullptr);
        int choice = -99;
        ModalRunner run([&] { return dlg.DoModalEx(&choice); });
        HWND hWnd = uiauto::WaitForWindow(caption, 5000, ::GetCurrentProcessId());
        ASSERT_NE(hWnd, nullptr);
        EXPECT_EQ(uiauto::ControlText(hWnd, IDC_REPRINTPAGE), L"   3ページ目から再開");
        EXPECT_EQ(::SendMessageW(hWnd, WM_HELP, 0, 0), TRUE);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(::GetGUIThreadInfo(::GetWindowThreadProcessId(hWnd, nullptr), &info));
        EXPECT_EQ(info.hwndFocus, ::GetDlgItem(hWnd, IDC_RESUME));  // so Enter resumes
        c.answer(hWnd);
        ASSERT_TRUE(run.Wait(5000));
        EXPECT_EQ(run.Result(), IDCANCEL);
        EXPECT_EQ(choice, c.choice);
    }
}

TEST_F(ProgressDialogClasses, ReprintThatCannotBeShownReportsCancel) {
    ResourceScope none(nullptr);  // no template 1009
    CReprintConfirm dlg(L"見えない", 3, nullptr);
    int choice = -99;
    EXPECT_EQ(dlg.DoModalEx(&choice), -1);
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(dlg.DoModalEx(nullptr), -1);  // no place for the choice: nothing written
}
