// Opening an asynchronous dialog, in process, with the steps that the main
// thread must not wait on under the test's control: the bring-forward held
// (as one that waits on a hung program), a start that runs out of time, a
// dialog thread that sends to the main thread while it waits, a dialog thread
// that is slow to end, and dialogs left up when the main window object goes.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/LabelMonitorApp.h"
#include "dialogs/AsyncDialog.h"
#include "dialogs/ProgressRequests.h"
#include "link/RequestCodes.h"
#include "mainwnd/MainWnd.h"
#include "res/resource.h"
#include "tests/support/HandOffRecorder.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/Poll.h"
#include "tests/support/Resources.h"
#include "tests/support/Spooler.h"
#include "uiauto/UiAuto.h"

namespace {

constexpr DWORD kUpMs = 10000;
// An open is answered this soon when nothing holds its thread before the
// window is published (the bound the main thread gives up after is 5 s).
constexpr ULONGLONG kPromptMs = 1500;

// The test thread plays the main thread: the main window object, made the
// application's main window so the hooks find its title.
class MainScope {
public:
    MainScope() : wnd(L"") { ZIVAVEvu.m_pMainWnd.store(&wnd); }
    ~MainScope() { ZIVAVEvu.m_pMainWnd.store(nullptr); }
    MainScope(const MainScope&) = delete;
    MainScope& operator=(const MainScope&) = delete;
    CMainWnd wnd;
};

// The step seam of the asynchronous dialog threads, run by a function the
// test gives; restored when the scope ends.
std::function<void(AsyncDialogStep)> g_step;
void RunStep(AsyncDialogStep step) {
    if (g_step) g_step(step);
}
class StepScope {
public:
    explicit StepScope(std::function<void(AsyncDialogStep)> step) {
        g_step = std::move(step);
        SetAsyncDialogStepHook(&RunStep);
    }
    ~StepScope() {
        SetAsyncDialogStepHook(nullptr);
        g_step = nullptr;
    }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;
};

// Runs `action` on a thread of its own after `delayMs`; joined when it goes.
class Later {
public:
    Later(DWORD delayMs, std::function<void()> action)
        : m_thread([delayMs, action = std::move(action)] {
              ::Sleep(delayMs);
              action();
          }) {}
    ~Later() { m_thread.join(); }
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;

private:
    std::thread m_thread;
};

// One asynchronous dialog kind: how to open it, its slot, how to close it.
struct Kind {
    const char* name;
    std::function<int(CMainWnd&, LMRESPONSE&)> open;
    std::function<CDialogSlot&(CMainWnd&)> slot;
    bool printing;
};

int OpenTapeFeed(CMainWnd& wnd, LMRESPONSE& resp, const wchar_t* caption) {
    auto r = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
    SetSlot(r.szCaption, caption);
    return wnd.DoTapeFeedRequest(r, resp);
}
int OpenPrinting(CMainWnd& wnd, LMRESPONSE& resp, const wchar_t* caption) {
    auto r = MakeRequest<LMREQ_PRINTING>(LMCMD_PRINTING);
    SetSlot(r.szCaption, caption);
    r.nPrintCount = 1;
    return wnd.DoPrintingRequest(r, resp);
}

const Kind kKinds[] = {
    {"tape feed", [](CMainWnd& w, LMRESPONSE& r) { return OpenTapeFeed(w, r, L"保留 送り"); },
     [](CMainWnd& w) -> CDialogSlot& { return w.m_pTapeFeedDlg; }, false},
    {"printing", [](CMainWnd& w, LMRESPONSE& r) { return OpenPrinting(w, r, L"保留 印刷"); },
     [](CMainWnd& w) -> CDialogSlot& { return w.m_pPrintingDlg; }, true},
    {"printing, second form",
     [](CMainWnd& w, LMRESPONSE& r) {
         auto req = MakeRequest<LMREQ_CAPTION>(LMCMD_PRINTING2);
         SetSlot(req.szText, L"保留 印刷2");
         return w.DoPrinting2Request(req, r);
     },
     [](CMainWnd& w) -> CDialogSlot& { return w.m_pPrintingDlg; }, true},
    {"embossing", [](CMainWnd& w, LMRESPONSE& r) { return w.DoDakokuPrintRequest(r); },
     [](CMainWnd& w) -> CDialogSlot& { return w.m_pDakokuPrintDlg; }, false},
};

class AsyncStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_resources.Get(), nullptr);
        m_scope = std::make_unique<ResourceScope>(m_resources.Get());
    }
    // Serves the exit request on a thread of its own (it waits for the
    // recorded thread without a bound); true when it was answered in time.
    static bool ExitWithin(CMainWnd& wnd, DWORD ms) {
        LMRESPONSE resp{};
        ModalRunner run([&] { return static_cast<INT_PTR>(wnd.DoExitRequest(resp)); });
        return run.Wait(ms) && run.Result() == 1;
    }
    static bool Ended(const std::unique_ptr<CWinThread>& thread, DWORD ms) {
        return thread && thread->Wait(ms) == WAIT_OBJECT_0;
    }

    MonitorResources m_resources;
    std::unique_ptr<ResourceScope> m_scope;
    LMRESPONSE resp{};
};

// The open is answered as soon as the dialog's window exists, while its
// bring-forward is still held; a sheet count and a close sent right behind it
// reach the dialog once the hand-off is over (a printing dialog is topmost by
// then).
TEST_F(AsyncStart, OpenIsAnsweredWhileTheBringForwardIsHeld) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        MainScope main;
        handoff::Recorder recorder;
        recorder.Hold();
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_EQ(kind.open(main.wnd, resp), 1);
        const ULONGLONG took = ::GetTickCount64() - start;
        EXPECT_LT(took, kPromptMs);
        const HWND dlg = kind.slot(main.wnd).Window();
        ASSERT_NE(dlg, nullptr);  // published when the open was answered
        ASSERT_TRUE(recorder.WaitHeld(kUpMs));
        EXPECT_TRUE(recorder.Holding());
        {
            // Sent while the hand-off is held, handled once it is over.
            Later release(300, [&] { recorder.Release(); });
            if (kind.printing) {
                auto count = MakeRequest<LMREQ_VALUE>(LMCMD_PRINTCOUNT);
                count.nValue = 4321;
                EXPECT_EQ(main.wnd.DoPrintCountRequest(count, resp), 1);
                EXPECT_NE(uiauto::ControlText(dlg, IDC_PRINTCOUNT).find(L"4321"), std::wstring::npos);
                EXPECT_TRUE(PollFor([&] { return uiauto::IsTopmost(dlg) && ::IsWindowVisible(dlg); }, kUpMs));
            }
            kind.slot(main.wnd).End();
        }
        ASSERT_TRUE(Ended(main.wnd.m_pDlgThread, kUpMs));
        EXPECT_FALSE(::IsWindow(dlg));
        main.wnd.WaitRecordedThread();
    }
}

// A start that ran out of time, followed at once by a second start: the late
// first thread must not let the second start go on before the second dialog
// exists. The second open, a sheet count and the exit then all find what the
// Parts say, and the exit ends both dialogs.
TEST_F(AsyncStart, TimedOutStartFollowedAtOnceByASecondStart) {
    MainScope main;
    CHandle first(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CHandle second(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> started{0};
    StepScope steps([&](AsyncDialogStep step) {
        if (step != AsyncDialogStep::Started) return;
        const int n = ++started;
        if (n == 1) ::WaitForSingleObject(first.Get(), kUpMs + kPublishWaitMs);
        if (n == 2) ::WaitForSingleObject(second.Get(), kUpMs + kPublishWaitMs);
    });

    ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(OpenTapeFeed(main.wnd, resp, L"遅れ 送り"), 1);
    EXPECT_GE(::GetTickCount64() - start, kPublishWaitMs - 50);  // it ran out of time
    EXPECT_FALSE(main.wnd.m_pTapeFeedDlg.IsSet());

    {
        // The first thread goes on while the second start waits; the second
        // thread only later.
        Later releaseFirst(200, [&] { ::SetEvent(first.Get()); });
        Later releaseSecond(1200, [&] { ::SetEvent(second.Get()); });
        start = ::GetTickCount64();
        EXPECT_EQ(OpenPrinting(main.wnd, resp, L"遅れ 印刷"), 1);
        EXPECT_GE(::GetTickCount64() - start, 1100u);
        // Answered only once its own dialog exists.
        EXPECT_NE(main.wnd.m_pPrintingDlg.Window(), nullptr);
    }
    auto count = MakeRequest<LMREQ_VALUE>(LMCMD_PRINTCOUNT);
    count.nValue = 77;
    EXPECT_EQ(main.wnd.DoPrintCountRequest(count, resp), 1);
    const HWND printing = main.wnd.m_pPrintingDlg.Window();
    ASSERT_NE(printing, nullptr);
    EXPECT_NE(uiauto::ControlText(printing, IDC_PRINTCOUNT).find(L"77"), std::wstring::npos);
    ASSERT_TRUE(PollFor([&] { return main.wnd.m_pTapeFeedDlg.Window() != nullptr; }, kUpMs));
    const HWND feed = main.wnd.m_pTapeFeedDlg.Window();

    ASSERT_EQ(main.wnd.m_arrUnwaitedThreads.size(), 1u);
    EXPECT_TRUE(ExitWithin(main.wnd, kUpMs));
    EXPECT_FALSE(::IsWindow(printing));
    EXPECT_TRUE(Ended(main.wnd.m_arrUnwaitedThreads.front(), kUpMs));
    EXPECT_FALSE(::IsWindow(feed));
}

// While it waits for a new dialog thread, the main thread serves a message
// that thread sends to one of its windows.
TEST_F(AsyncStart, MainThreadServesSentMessagesWhileItWaits) {
    MainScope main;
    static std::atomic<int> served{0};
    served = 0;
    const HWND sink = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(sink, nullptr);
    auto proc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        sink, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_APP + 7) return ++served;
            return ::DefWindowProcW(h, m, w, l);
        })));
    ASSERT_NE(proc, nullptr);
    std::atomic<LRESULT> answer{0};
    {
        StepScope steps([&](AsyncDialogStep step) {
            DWORD_PTR r = 0;
            if (step == AsyncDialogStep::Started &&
                ::SendMessageTimeoutW(sink, WM_APP + 7, 0, 0, SMTO_NORMAL, kUpMs, &r))
                answer = static_cast<LRESULT>(r);
        });
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_EQ(OpenPrinting(main.wnd, resp, L"送信 印刷"), 1);
        EXPECT_LT(::GetTickCount64() - start, kPromptMs);
        EXPECT_EQ(answer.load(), 1);
        EXPECT_NE(main.wnd.m_pPrintingDlg.Window(), nullptr);
        main.wnd.m_pPrintingDlg.End();
        ASSERT_TRUE(Ended(main.wnd.m_pDlgThread, kUpMs));
    }
    main.wnd.WaitRecordedThread();
    ::DestroyWindow(sink);
}

// The exit waits for the recorded dialog thread before it is answered: a
// thread that is slow to end has ended by then.
TEST_F(AsyncStart, ExitWaitsForTheRecordedThread) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        MainScope main;
        std::atomic<bool> ended{false};
        StepScope steps([&](AsyncDialogStep step) {
            if (step != AsyncDialogStep::Ending) return;
            ::Sleep(800);
            ended = true;
        });
        EXPECT_EQ(kind.open(main.wnd, resp), 1);
        ASSERT_NE(kind.slot(main.wnd).Window(), nullptr);
        EXPECT_TRUE(ExitWithin(main.wnd, kUpMs));
        EXPECT_TRUE(ended.load());
        EXPECT_EQ(main.wnd.m_pDlgThread, nullptr);
    }
}

// Dialogs replaced by a second open are waited for by no request. When the
// main window object goes, they are ended and their threads waited for, so
// none touches the object after it is gone.
TEST_F(AsyncStart, MainWindowObjectEndsTheDialogsNobodyWaitsFor) {
    struct Case {
        const char* name;
        std::function<int(CMainWnd&, LMRESPONSE&)> open;
    } cases[] = {
        {"tape feed twice", [](CMainWnd& w, LMRESPONSE& r) { return OpenTapeFeed(w, r, L"二度 送り"); }},
        {"printing twice", [](CMainWnd& w, LMRESPONSE& r) { return OpenPrinting(w, r, L"二度 印刷"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> ends{0};
        StepScope steps([&](AsyncDialogStep step) {
            if (step != AsyncDialogStep::Ending) return;
            ::Sleep(300);
            ++ends;
        });
        {
            MainScope main;
            EXPECT_EQ(c.open(main.wnd, resp), 1);
            EXPECT_EQ(c.open(main.wnd, resp), 1);
            ASSERT_EQ(main.wnd.m_arrUnwaitedThreads.size(), 1u);
            EXPECT_EQ(ends.load(), 0);
        }
        // Both threads were through their last step when the object went.
        EXPECT_EQ(ends.load(), 2);
    }
}

}  // namespace
