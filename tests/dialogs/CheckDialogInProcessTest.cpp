// The check dialogs in-process with the monitor's own resources: their
// initialisation, seen by a hook of the test's on the dialog's thread, and
// their owner when the window in front belongs to the waiting main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "InProcessSupport.h"
#include "dialogs/CheckRequests.h"
#include "link/RequestCodes.h"
#include "mainwnd/WindowMessages.h"
#include "res/resource.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/Poll.h"
#include "tests/support/Process.h"
#include "tests/support/TestWindow.h"
#include "uiauto/UiAuto.h"

namespace {

// What the dialog showed when it sent WM_LM_DIALOGSHOWN, and how often it did.
struct Announced {
    std::mutex lock;
    int count = 0;
    std::wstring caption, setWidth, loadedWidth;
} g_announced;

std::wstring TextOf(HWND hWnd) {
    wchar_t text[260] = {};
    ::GetWindowTextW(hWnd, text, 260);
    return text;
}

LRESULT CALLBACK AnnounceWatcher(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && msg && msg->message == WM_LM_DIALOGSHOWN) {
        std::lock_guard guard(g_announced.lock);
        ++g_announced.count;
        g_announced.caption = TextOf(msg->hwnd);
        g_announced.setWidth = TextOf(::GetDlgItem(msg->hwnd, IDC_SETWIDTH));
        g_announced.loadedWidth = TextOf(::GetDlgItem(msg->hwnd, IDC_LOADEDWIDTH));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

HICON IconOf(HWND hWnd, WPARAM which) { return reinterpret_cast<HICON>(::SendMessageW(hWnd, WM_GETICON, which, 0)); }

class WithMonitorResources : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_resources.Get(), nullptr);
        m_scope = std::make_unique<ResourceScope>(m_resources.Get());
    }
    void TearDown() override { m_scope.reset(); }
    MonitorResources m_resources;
    std::unique_ptr<ResourceScope> m_scope;
};

struct BodyCase {
    int32_t code;
    AFX_THREADPROC proc;
    const wchar_t* setWidth;  // what 2001 shows when the dialog announces itself ("" when it has none)
    const wchar_t* loadedWidth;
};

// Each dialog announces itself once, with its caption and (tape width check)
// both widths already in place, and carries the application icon as its big
// and small icon.
TEST_F(WithMonitorResources, AnnouncesOnceWithCaptionWidthsAndIcon) {
    const BodyCase cases[] = {
        {LMCMD_TAPECHECK, &TapeCheckThreadProc, L"24mm", L"36mm"},
        {LMCMD_DAKOKUCHECK, &DakokuCheckThreadProc, L"", L""},
        {LMCMD_SUMIJICHECK, &SumijiCheckThreadProc, L"", L""},
    };
    const HICON appIcon = ::LoadIconW(m_resources.Get(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    const std::vector<uint8_t> appPixels = PixelsOf(appIcon);
    ASSERT_FALSE(appPixels.empty());
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.code);
        MainWndScope scope;
        const std::wstring caption =
            L"初期化 " + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(c.code);
        scope.wnd.m_strTitle.Set(caption);
        scope.wnd.m_nSetWidth = 263;
        scope.wnd.m_nLoadedWidth = 264;
        {
            std::lock_guard guard(g_announced.lock);
            g_announced.count = 0;
            g_announced.caption.clear();
        }
        ModalRunner dialogThread([&] {
            // Installed before the body's own hook, so it runs after it.
            const HHOOK watcher =
                ::SetWindowsHookExW(WH_CALLWNDPROC, &AnnounceWatcher, nullptr, ::GetCurrentThreadId());
            c.proc(&scope.wnd);
            if (watcher) ::UnhookWindowsHookEx(watcher);
        });
        const HWND dlg = uiauto::WaitForWindow(caption, 10000, ::GetCurrentProcessId());
        ASSERT_NE(dlg, nullptr);
        // The big icon is icon 101 at the icon size, the small one another
        // image at the small size (DpiInProcessTest.cpp: at other scales).
        EXPECT_NE(IconOf(dlg, ICON_BIG), IconOf(dlg, ICON_SMALL));
        EXPECT_EQ(PixelsOf(IconOf(dlg, ICON_BIG)), appPixels);
        EXPECT_TRUE(uiauto::PressKey(dlg, VK_RETURN));
        ASSERT_TRUE(dialogThread.Wait(5000));
        EXPECT_EQ(scope.wnd.m_nDlgResult, IDOK);
        EXPECT_EQ(scope.wnd.m_bNoDisplay, 0);
        std::lock_guard guard(g_announced.lock);
        EXPECT_EQ(g_announced.count, 1);
        EXPECT_EQ(g_announced.caption, caption);
        EXPECT_EQ(g_announced.setWidth, c.setWidth);
        EXPECT_EQ(g_announced.loadedWidth, c.loadedWidth);
    }
}

// A window of the main thread in front (a message box shown there while the
// tape feed dialog is up): the main thread, waiting for the dialog thread and
// serving nothing, could never take part in being disabled as an owner, so
// the dialog or box comes up without owner instead of never.
TEST_F(WithMonitorResources, NeverOwnedByAWindowOfTheWaitingMainThread) {
    const int32_t codes[] = {LMCMD_SUMIJICHECK, LMCMD_DAKOKUCHECK, LMCMD_MSGBOX};
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        MainWndScope scope;
        ParkedThread recorded;
        scope.wnd.m_pDlgThread = recorded.Start();  // a message box follows the foreground only then
        ASSERT_NE(scope.wnd.m_pDlgThread, nullptr);
        const std::wstring caption = UniqueCaption(L"前面は主スレッド");
        CHandle inFront(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::atomic<HWND> front{nullptr};
        LMRESPONSE resp;
        std::memset(&resp, 0, sizeof resp);
        ModalRunner mainThread([&] {
            // This thread plays the main thread (as if it had created the
            // main window), with a visible window of its own in front.
            scope.wnd.m_nMainThreadId = ::GetCurrentThreadId();
            const TestWindow box({.caption = L"前面", .at = {60, 60, 360, 220}});
            ::SetForegroundWindow(box.Get());
            PollPumping([&box] { return ::GetForegroundWindow() == box.Get(); }, 2000);
            front = box.Get();
            ::SetEvent(inFront.Get());
            if (code == LMCMD_MSGBOX) {
                auto req = MakeRequest<LMREQ_MSGBOX>(code);
                SetSlot(req.szCaption, caption);
                SetSlot(req.szMessage, L"x");
                req.nType = MB_OK | MB_SETFOREGROUND;
                scope.wnd.DoMsgBoxRequest(req, resp);
            } else {
                ServeCheck(scope.wnd, code, caption, resp);
            }
        });
        ASSERT_EQ(::WaitForSingleObject(inFront.Get(), 5000), WAIT_OBJECT_0);
        ASSERT_EQ(::GetForegroundWindow(), front.load());
        const HWND dlg = uiauto::WaitForWindow(caption, 10000, ::GetCurrentProcessId());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(uiauto::Owner(dlg), nullptr);
        EXPECT_TRUE(uiauto::PressKey(dlg, VK_RETURN));
        ASSERT_TRUE(mainThread.Wait(5000));
        EXPECT_EQ(resp.nValue, IDOK);  // the check result and the box result share offset 4
    }
}

// The beep seam counts every beep of the monitor's dialogs.
std::atomic<int> g_beeps{0};
BOOL CountBeep(UINT) {
    ++g_beeps;
    return TRUE;
}
class BeepScope {
public:
    BeepScope() {
        g_beeps = 0;
        SetBeepCall(&CountBeep);
    }
    ~BeepScope() { SetBeepCall(nullptr); }
    BeepScope(const BeepScope&) = delete;
    BeepScope& operator=(const BeepScope&) = delete;
};

// Shows a dialog once through its request, as the main thread would, and
// closes it as the user or the printer side does.
void ShowCheckOnce(CMainWnd& wnd, int32_t code, const std::wstring& caption) {
    LMRESPONSE resp{};
    ModalRunner request([&] { return static_cast<INT_PTR>(ServeCheck(wnd, code, caption, resp)); });
    const HWND dlg = uiauto::WaitForWindow(caption, 10000, ::GetCurrentProcessId());
    ASSERT_NE(dlg, nullptr);
    ::PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(request.Wait(10000));
}
void ShowProgressOnce(CMainWnd& wnd, const std::function<int(LMRESPONSE&)>& open, CDialogSlot& slot) {
    LMRESPONSE resp{};
    EXPECT_EQ(open(resp), 1);
    EXPECT_NE(slot.Window(), nullptr);
    slot.End();
    if (wnd.m_pDlgThread) {
        EXPECT_EQ(wnd.m_pDlgThread->Wait(10000), static_cast<DWORD>(WAIT_OBJECT_0));
    }
    WaitRecordedThread(wnd);
}
void ShowReprintOnce(CMainWnd& wnd, const std::wstring& caption) {
    LMRESPONSE resp{};
    ModalRunner request([&] { return static_cast<INT_PTR>(wnd.DoReprintRequest(ReprintRequest(caption, 3), resp)); });
    const HWND dlg = uiauto::WaitForWindow(caption, 10000, ::GetCurrentProcessId());
    ASSERT_NE(dlg, nullptr);
    ::PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(request.Wait(10000));
}

// Each check dialog beeps once each time it is shown, after it has come up;
// the progress dialogs and the reprint confirmation never beep.
TEST_F(WithMonitorResources, EachCheckBeepsOncePerDisplayAndNoOtherDialogDoes) {
    struct Case {
        const char* name;
        std::function<void(CMainWnd&, const std::wstring&)> show;
        int beeps;  // per display
    } cases[] = {
        {"tape width check", [](CMainWnd& w, const std::wstring& c) { ShowCheckOnce(w, LMCMD_TAPECHECK, c); }, 1},
        {"embossing check", [](CMainWnd& w, const std::wstring& c) { ShowCheckOnce(w, LMCMD_DAKOKUCHECK, c); }, 1},
        {"ink-print check", [](CMainWnd& w, const std::wstring& c) { ShowCheckOnce(w, LMCMD_SUMIJICHECK, c); }, 1},
        {"tape feed",
         [](CMainWnd& w, const std::wstring& c) {
             ShowProgressOnce(
                 w, [&](LMRESPONSE& r) { return w.DoTapeFeedRequest(TapeFeedRequest(c, 0, 0), r); }, w.m_pTapeFeedDlg);
         },
         0},
        {"printing",
         [](CMainWnd& w, const std::wstring& c) {
             ShowProgressOnce(
                 w, [&](LMRESPONSE& r) { return w.DoPrintingRequest(PrintingRequest(c, 1), r); }, w.m_pPrintingDlg);
         },
         0},
        {"printing, second form",
         [](CMainWnd& w, const std::wstring& c) {
             ShowProgressOnce(
                 w, [&](LMRESPONSE& r) { return w.DoPrinting2Request(Printing2Request(c), r); }, w.m_pPrintingDlg);
         },
         0},
        {"embossing in progress",
         [](CMainWnd& w, const std::wstring& c) {
             w.m_strTitle.Set(c);
             ShowProgressOnce(
                 w, [&](LMRESPONSE& r) { return w.DoDakokuPrintRequest(r); }, w.m_pDakokuPrintDlg);
         },
         0},
        {"reprint confirmation", &ShowReprintOnce, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWndScope scope;
        const BeepScope beeps;
        for (int display = 1; display <= 2; ++display) {
            c.show(scope.wnd, UniqueCaption(L"音"));
            EXPECT_EQ(g_beeps.load(), display * c.beeps) << "after display " << display;
        }
    }
}

}  // namespace
