// Which way each dialog is brought to the front, run in process with the
// monitor's resources and the hand-off's calls recorded: the tape feed dialog
// always takes the plain way (SetForegroundWindow alone), with or without a
// caption; the other dialogs join the input of the window in front, unless
// that window's thread does not answer, when they too take the plain way.
// Every dialog is made topmost either way.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "InProcessSupport.h"
#include "TestThreads.h"
#include "tests/support/HandOffRecorder.h"
#include "tests/support/Process.h"
#include "uiauto/UiAuto.h"

using namespace checktest;

namespace {

constexpr DWORD kUpMs = 10000;
constexpr DWORD kStallMs = 15000;  // a stalled window pumps again after this at the latest
constexpr wchar_t kStallingClass[] = L"CheckTestStallingWindow";

LRESULT CALLBACK StallingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

// A visible window in front on a thread of its own, standing for another
// program; on request its thread stops pumping messages until the object goes
// (bounded), as a hung program does.
class StallingWindow {
public:
    StallingWindow()
        : m_ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_stall(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_release(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        m_thread = AfxBeginThread(&ThreadProc, this);
        if (!m_thread || ::WaitForSingleObject(m_ready.Get(), kUpMs) != WAIT_OBJECT_0)
            ModalRunner::Abandon("the stalling window did not come up");
    }
    ~StallingWindow() {
        ::SetEvent(m_release.Get());
        if (HWND hWnd = m_hWnd.load()) ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
        if (m_thread->Wait(kStallMs + kUpMs) != WAIT_OBJECT_0) ModalRunner::Abandon("the stalling window did not end");
    }
    StallingWindow(const StallingWindow&) = delete;
    StallingWindow& operator=(const StallingWindow&) = delete;

    HWND Get() const { return m_hWnd.load(); }
    // Stops its thread; true once it has stopped.
    bool Stall() {
        ::SetEvent(m_stall.Get());
        DWORD_PTR r = 0;
        for (int i = 0; i < 100; ++i) {
            if (!::SendMessageTimeoutW(Get(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 50, &r)) return true;
            ::Sleep(10);
        }
        return false;
    }

private:
    static UINT ThreadProc(LPVOID param) {
        auto* self = static_cast<StallingWindow*>(param);
        WNDCLASSW wc{};
        wc.lpfnWndProc = &StallingProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kStallingClass;
        ::RegisterClassW(&wc);  // fails harmlessly when registered before
        self->m_hWnd =
            ::CreateWindowExW(0, kStallingClass, L"dialogs_check stalling window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60,
                              60, 320, 200, nullptr, nullptr, wc.hInstance, nullptr);
        ::SetEvent(self->m_ready.Get());
        if (!self->m_hWnd.load()) return 0;
        const HANDLE stall = self->m_stall.Get();
        for (;;) {
            const DWORD r = ::MsgWaitForMultipleObjects(1, &stall, FALSE, kStallMs, QS_ALLINPUT);
            if (r == WAIT_OBJECT_0) {
                ::WaitForSingleObject(self->m_release.Get(), kStallMs);  // not pumping
                ::ResetEvent(stall);
                continue;
            }
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) return 0;
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }

    CHandle m_ready;
    CHandle m_stall;
    CHandle m_release;
    std::atomic<HWND> m_hWnd{nullptr};
    std::unique_ptr<CWinThread> m_thread;
};

enum class Dialog { TapeFeed, Check, Printing };

struct PathCase {
    const char* name;
    Dialog dialog;
    const wchar_t* caption;
    bool frontStalls;      // the window in front stops answering first
    const char* expected;  // the hand-off's calls on the dialog's thread
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

constexpr char kJoined[] = "probe attach foreground detach topmost";
constexpr char kPlainAfterProbe[] = "probe foreground topmost";
constexpr char kPlain[] = "foreground topmost";

const PathCase kPathCases[] = {
    {"tape feed with a caption", Dialog::TapeFeed, L"経路 送り", false, kPlain},
    // The empty caption matches at WM_INITDIALOG already, before the dialog
    // is published: the thread, not the published window, tells the hook.
    {"tape feed without a caption", Dialog::TapeFeed, L"", false, kPlain},
    {"check dialog", Dialog::Check, L"経路 確認", false, kJoined},
    {"printing dialog", Dialog::Printing, L"経路 印刷", false, kJoined},
    {"check dialog, window in front hung", Dialog::Check, L"経路 確認 停止", true, kPlainAfterProbe},
    {"printing dialog, window in front hung", Dialog::Printing, L"経路 印刷 停止", true, kPlainAfterProbe},
};

class HandOffPath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        ASSERT_NE(m_resources.Get(), nullptr);
        m_scope = std::make_unique<ResourceScope>(m_resources.Get());
    }
    void TearDown() override { m_scope.reset(); }

    // The thread's window, once it is up and its initialisation is over (a
    // message sent to it is handled only after that).
    static HWND SettledWindowOf(DWORD thread) {
        HWND found = nullptr;
        PollFor(
            [&] {
                found = nullptr;
                ::EnumThreadWindows(
                    thread,
                    [](HWND hWnd, LPARAM p) {
                        if (!::IsWindowVisible(hWnd)) return TRUE;
                        *reinterpret_cast<HWND*>(p) = hWnd;
                        return FALSE;
                    },
                    reinterpret_cast<LPARAM>(&found));
                return found != nullptr;
            },
            kUpMs);
        DWORD_PTR r = 0;
        if (found) ::SendMessageTimeoutW(found, WM_NULL, 0, 0, SMTO_NORMAL, kUpMs, &r);
        return found;
    }

    // The hand-off calls on `thread` once its hand-off is complete: the last
    // one makes the window topmost; a later one would follow at once.
    static std::string SettledPath(const handoff::Recorder& recorder, DWORD thread) {
        PollFor(
            [&] {
                const std::string path = recorder.PathOf(thread);
                return path.size() >= 7 && path.compare(path.size() - 7, 7, "topmost") == 0;
            },
            kUpMs);
        ::Sleep(200);
        return recorder.PathOf(thread);
    }

    MonitorResources m_resources;
    std::unique_ptr<ResourceScope> m_scope;
};

TEST_P(HandOffPath, TakesTheWayItsDialogCallsFor) {
    const PathCase& c = GetParam();
    MainWndScope main;
    StallingWindow front;
    ASSERT_TRUE(uiauto::BringToForeground(front.Get()));
    if (c.frontStalls) {
        ASSERT_TRUE(front.Stall());
    }
    handoff::Recorder recorder;
    LMRESPONSE resp{};

    HWND dlg = nullptr;
    switch (c.dialog) {
    case Dialog::TapeFeed: {
        auto open = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
        SetSlot(open.szCaption, c.caption);
        ASSERT_EQ(main.wnd.DoTapeFeedRequest(open, resp), 1);
        ASSERT_NE(main.wnd.m_pDlgThread, nullptr);
        dlg = SettledWindowOf(main.wnd.m_pDlgThread->GetThreadId());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(SettledPath(recorder, main.wnd.m_pDlgThread->GetThreadId()), c.expected);
        auto close = open;
        close.nClose = 1;
        main.wnd.DoTapeFeedRequest(close, resp);
        break;
    }
    case Dialog::Printing: {
        auto open = MakeRequest<LMREQ_PRINTING>(LMCMD_PRINTING);
        SetSlot(open.szCaption, c.caption);
        ASSERT_EQ(main.wnd.DoPrintingRequest(open, resp), 1);
        ASSERT_NE(main.wnd.m_pDlgThread, nullptr);
        dlg = SettledWindowOf(main.wnd.m_pDlgThread->GetThreadId());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(SettledPath(recorder, main.wnd.m_pDlgThread->GetThreadId()), c.expected);
        main.wnd.m_pPrintingDlg.End();
        break;
    }
    case Dialog::Check: {
        ModalRunner request([&] { ServeCheck(main.wnd, LMCMD_TAPECHECK, c.caption, resp); });
        HWND check = uiauto::WaitForWindow(c.caption, kUpMs, ::GetCurrentProcessId());
        ASSERT_NE(check, nullptr);
        const DWORD thread = ::GetWindowThreadProcessId(check, nullptr);
        dlg = SettledWindowOf(thread);
        EXPECT_EQ(dlg, check);
        EXPECT_EQ(SettledPath(recorder, thread), c.expected);
        EXPECT_TRUE(uiauto::IsTopmost(check));
        ::PostMessageW(check, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(request.Wait(kUpMs));
        return;
    }
    }
    EXPECT_TRUE(uiauto::IsTopmost(dlg));
    ASSERT_EQ(main.wnd.m_pDlgThread->Wait(kUpMs), WAIT_OBJECT_0);
    main.wnd.WaitRecordedThread();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, HandOffPath, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
