// Opening an asynchronous dialog, in process, with the dialog threads' steps
// under the test's control: a held bring-forward, a start that runs out of
// time, a request sent to the main thread while it waits for a start, an open
// served inside a request's send of an end, the next open right behind one
// whose announce is held, an end that arrives during the hand-off's probe, a
// dialog thread that is slow to end or stuck in its hand-off, dialogs left
// up when the main window object goes, and an open served inside the window's
// end.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/LabelMonitorApp.h"
#include "dialogs/AsyncDialog.h"
#include "dialogs/ProgressRequests.h"
#include "dialogs/ThreadSteps.h"
#include "link/RequestCodes.h"
#include "mainwnd/MainWnd.h"
#include "mainwnd/WindowMessages.h"
#include "res/resource.h"
#include "tests/dialogs/InProcessSupport.h"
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
using MainScope = MainWndScope;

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
    // recorded thread); true when it was answered in time.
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

// The open is answered once the dialog is in front: a held bring-forward
// holds the answer, and the dialog is topmost when it comes. A sheet count and
// a close right behind it reach the dialog.
TEST_F(AsyncStart, OpenIsAnsweredOnceTheDialogIsInFront) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        MainScope main;
        handoff::Recorder recorder;
        recorder.Hold();
        ULONGLONG took = 0;
        {
            Later release(400, [&] { recorder.Release(); });
            const ULONGLONG start = ::GetTickCount64();
            EXPECT_EQ(kind.open(main.wnd, resp), 1);
            took = ::GetTickCount64() - start;
        }
        EXPECT_GE(took, 350u);
        EXPECT_LT(took, 400 + kPromptMs);
        const HWND dlg = kind.slot(main.wnd).Window();
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(uiauto::IsTopmost(dlg));
        if (kind.printing) {
            auto count = MakeRequest<LMREQ_VALUE>(LMCMD_PRINTCOUNT);
            count.nValue = 4321;
            EXPECT_EQ(main.wnd.DoPrintCountRequest(count, resp), 1);
            EXPECT_NE(uiauto::ControlText(dlg, IDC_PRINTCOUNT).find(L"4321"), std::wstring::npos);
        }
        kind.slot(main.wnd).End();
        ASSERT_TRUE(Ended(main.wnd.m_pDlgThread, kUpMs));
        EXPECT_FALSE(::IsWindow(dlg));
        WaitRecordedThread(main.wnd);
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
    StepScope steps([&](ThreadStep step) {
        if (step != ThreadStep::ThreadStarted) return;
        const int n = ++started;
        if (n == 1) ::WaitForSingleObject(first.Get(), kUpMs + kStartWaitMs);
        if (n == 2) ::WaitForSingleObject(second.Get(), kUpMs + kStartWaitMs);
    });

    ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(OpenTapeFeed(main.wnd, resp, L"遅れ 送り"), 1);
    EXPECT_GE(::GetTickCount64() - start, kStartWaitMs - 50);  // it ran out of time
    EXPECT_EQ(main.wnd.m_pTapeFeedDlg.Window(), nullptr);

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

    ASSERT_EQ(main.wnd.m_asyncStarts.m_arrReplaced.size(), 1u);
    EXPECT_TRUE(ExitWithin(main.wnd, kUpMs));
    EXPECT_FALSE(::IsWindow(printing));
    EXPECT_TRUE(Ended(main.wnd.m_asyncStarts.m_arrReplaced.front().thread, kUpMs));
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
        StepScope steps([&](ThreadStep step) {
            DWORD_PTR r = 0;
            if (step == ThreadStep::ThreadStarted &&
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
    WaitRecordedThread(main.wnd);
    ::DestroyWindow(sink);
}

// The exit waits for the recorded dialog thread before it is answered: a
// thread that is slow to end has ended by then.
TEST_F(AsyncStart, ExitWaitsForTheRecordedThread) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        MainScope main;
        std::atomic<bool> ended{false};
        StepScope steps([&](ThreadStep step) {
            if (step != ThreadStep::ThreadEnding) return;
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
        StepScope steps([&](ThreadStep step) {
            if (step != ThreadStep::ThreadEnding) return;
            ::Sleep(300);
            ++ends;
        });
        {
            MainScope main;
            EXPECT_EQ(c.open(main.wnd, resp), 1);
            EXPECT_EQ(c.open(main.wnd, resp), 1);
            ASSERT_EQ(main.wnd.m_asyncStarts.m_arrReplaced.size(), 1u);
            EXPECT_EQ(ends.load(), 0);
        }
        // Both threads were through their last step when the object went.
        EXPECT_EQ(ends.load(), 2);
    }
}

// A request sent to the main thread while it waits for a new dialog (as a
// link that sends its requests delivers it) is served only once that start is
// over: its thread recorded, its dialog up. The exit, the embossing request,
// the reprint and a sheet count then find what an answered open promises, and
// the open that was waiting only returns. The second printing thread is held
// after it has published its dialog; the request arrives meanwhile.
CMainWnd* g_served = nullptr;
constexpr UINT kServeMessage = WM_APP + 9;
LRESULT CALLBACK ServeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kServeMessage && g_served) return g_served->OnLMRequest(w, l);
    return ::DefWindowProcW(h, m, w, l);
}
// A window of the calling thread (the test's main thread) whose kServeMessage
// serves a request as the dispatcher would: a request sent to it is served
// wherever that thread takes sent messages.
HWND CreateServeSink() {
    const HWND h = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ServeProc));
    return h;
}

// Answers the reprint question with the given caption as a user would (Cancel).
void AnswerReprintQuestion(const wchar_t* caption) {
    HWND dlg = nullptr;
    if (PollFor([&] { return (dlg = ::FindWindowW(L"#32770", caption)) != nullptr; }, kUpMs))
        ::PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(AsyncStart, RequestSentDuringAStartFindsItFinished) {
    struct Case {
        const char* name;
        int32_t code;
    } cases[] = {{"exit", LMCMD_EXIT},
                 {"embossing", LMCMD_DAKOKUPRINT},
                 {"reprint", LMCMD_REPRINT},
                 {"sheet count", LMCMD_PRINTCOUNT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainScope main;
        g_served = &main.wnd;
        const StepHold hold(ThreadStep::Published, 2);
        auto reprint = MakeRequest<LMREQ_REPRINT>(c.code);
        SetSlot(reprint.szCaption, L"入れ子 再印刷");
        auto count = MakeRequest<LMREQ_VALUE>(c.code);
        count.nValue = 4242;
        LMCALLBACKDATA data{77, c.code == LMCMD_PRINTCOUNT ? static_cast<const void*>(&count) : &reprint};

        std::atomic<HWND> sink{nullptr};
        std::atomic<HWND> first{nullptr};
        std::atomic<int> secondOpen{-1};
        ModalRunner mainThread([&] {
            const HWND h = CreateServeSink();
            LMRESPONSE r{};
            OpenPrinting(main.wnd, r, L"入れ子 1");
            first = main.wnd.m_pPrintingDlg.Window();
            sink = h;
            secondOpen = OpenPrinting(main.wnd, r, L"入れ子 2");
            ::DestroyWindow(h);
        });
        ASSERT_TRUE(hold.WaitHeld());
        ASSERT_TRUE(PollFor([&] { return sink.load() != nullptr; }, kUpMs));
        bool served = false;
        {
            Later releaseHold(300, [&] { hold.Release(); });
            Later answer(0, [&] {
                if (c.code == LMCMD_REPRINT) AnswerReprintQuestion(L"入れ子 再印刷");
            });
            DWORD_PTR ignored = 0;
            served = ::SendMessageTimeoutW(sink.load(), kServeMessage, LM_REQUEST_WPARAM,
                                           reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kUpMs, &ignored) != 0;
        }
        EXPECT_TRUE(served);
        if (!served && first.load()) ::PostMessageW(first.load(), WM_LM_ENDDIALOG, 0, 0);  // lets the runner go
        ASSERT_TRUE(mainThread.Wait(kUpMs));
        EXPECT_EQ(secondOpen.load(), 1);
        if (c.code == LMCMD_DAKOKUPRINT || c.code == LMCMD_PRINTCOUNT) {
            // The thread started last is the one recorded.
            CDialogSlot& slot = c.code == LMCMD_DAKOKUPRINT ? main.wnd.m_pDakokuPrintDlg : main.wnd.m_pPrintingDlg;
            const HWND last = slot.Window();
            ASSERT_NE(last, nullptr);
            ASSERT_NE(main.wnd.m_pDlgThread, nullptr);
            EXPECT_EQ(::GetWindowThreadProcessId(last, nullptr), main.wnd.m_pDlgThread->GetThreadId());
        } else {
            EXPECT_EQ(main.wnd.m_pDlgThread, nullptr);  // waited for
        }
        if (c.code == LMCMD_PRINTCOUNT) {
            // The count reached the dialog the open before it had started.
            const HWND second = main.wnd.m_pPrintingDlg.Window();
            ASSERT_NE(second, nullptr);
            EXPECT_NE(uiauto::ControlText(second, IDC_PRINTCOUNT).find(L"4242"), std::wstring::npos);
            main.wnd.m_pPrintingDlg.End();
        }
        EXPECT_FALSE(main.wnd.m_pPrintingDlg.IsSet());
        g_served = nullptr;
    }
}

// A request that ends the printing dialog and then waits for the recorded
// thread (embossing, reprint, exit) waits for the thread recorded when it
// began. A link that sends from several threads can have the next printing
// open served inside that request's send of the end; the new thread it starts
// stays recorded, and the request does not wait out its bound for it. The
// first printing thread is held in its announce, so the end's send waits
// while the open arrives.
TEST_F(AsyncStart, OpenServedInsideAnEndsSendLeavesTheWaitOnTheThreadItEnds) {
    struct Case {
        const char* name;
        std::function<int(CMainWnd&, LMRESPONSE&)> request;
        bool newOpenRecorded;  // the open served inside is the last thread started
    } cases[] = {
        {"embossing", [](CMainWnd& w, LMRESPONSE& r) { return w.DoDakokuPrintRequest(r); }, false},
        {"reprint",
         [](CMainWnd& w, LMRESPONSE& r) {
             auto req = MakeRequest<LMREQ_REPRINT>(LMCMD_REPRINT);
             SetSlot(req.szCaption, L"内側 再印刷");
             return w.DoReprintRequest(req, r);
         },
         true},
        {"exit", [](CMainWnd& w, LMRESPONSE& r) { return w.DoExitRequest(r); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainScope main;
        g_served = &main.wnd;
        const StepHold hold(ThreadStep::Announced, 1);
        auto open = MakeRequest<LMREQ_PRINTING>(LMCMD_PRINTING);
        SetSlot(open.szCaption, L"内側 2");
        open.nPrintCount = 1;
        LMCALLBACKDATA data{78, &open};

        std::atomic<HWND> sink{nullptr};
        std::atomic<DWORD> firstThread{0};
        std::atomic<ULONGLONG> answeredAt{0};
        std::atomic<int> outer{-1};
        ModalRunner mainThread([&] {
            const HWND h = CreateServeSink();
            LMRESPONSE r{};
            OpenPrinting(main.wnd, r, L"内側 1");
            firstThread = main.wnd.m_pDlgThread->GetThreadId();
            sink = h;
            outer = c.request(main.wnd, r);
            answeredAt = ::GetTickCount64();
            ::DestroyWindow(h);
        });
        ASSERT_TRUE(hold.WaitHeld());
        ASSERT_TRUE(PollFor([&] { return sink.load() != nullptr; }, kUpMs));
        const CHandle first(::OpenThread(SYNCHRONIZE, FALSE, firstThread.load()));
        ASSERT_TRUE(first);
        // Served inside the end's send, the first thread still held.
        DWORD_PTR ignored = 0;
        const bool served = ::SendMessageTimeoutW(sink.load(), kServeMessage, LM_REQUEST_WPARAM,
                                                  reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kUpMs, &ignored) != 0;
        const HWND second = main.wnd.m_pPrintingDlg.Window();
        ULONGLONG released = 0;
        {
            Later answer(0, [&] {
                if (std::string(c.name) == "reprint") AnswerReprintQuestion(L"内側 再印刷");
            });
            released = ::GetTickCount64();
            hold.Release();
            ASSERT_TRUE(mainThread.Wait(kUpMs + kDialogThreadsEndMs));
        }
        EXPECT_TRUE(served);
        EXPECT_EQ(outer.load(), 1);
        ASSERT_NE(second, nullptr);
        // Not the bound run out on the new thread.
        EXPECT_LT(answeredAt.load() - released, kDialogThreadsEndMs - 1000);
        EXPECT_EQ(::WaitForSingleObject(first.Get(), 0), WAIT_OBJECT_0) << "the first thread still runs";
        if (c.newOpenRecorded) {
            ASSERT_NE(main.wnd.m_pDlgThread, nullptr);
            EXPECT_EQ(main.wnd.m_pDlgThread->GetThreadId(), ::GetWindowThreadProcessId(second, nullptr));
        }
        g_served = nullptr;
    }
}

// The next open right behind one whose announce is held: each dialog is in
// front when its open is answered, and stays so whatever the next request
// does to the title and the hook slot.
TEST_F(AsyncStart, NextOpenRightBehindAHeldAnnounceLosesNoBringForward) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        MainScope main;
        std::atomic<int> ups{0};
        StepScope steps([&](ThreadStep step) {
            if (step == ThreadStep::WindowUp && ++ups == 1) ::Sleep(300);
        });
        EXPECT_EQ(kind.open(main.wnd, resp), 1);
        const HWND first = kind.slot(main.wnd).Window();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(uiauto::IsTopmost(first));
        EXPECT_EQ(OpenPrinting(main.wnd, resp, L"次 印刷"), 1);
        const HWND next = main.wnd.m_pPrintingDlg.Window();
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(uiauto::IsTopmost(first));
        EXPECT_TRUE(uiauto::IsTopmost(next));
    }
}

// A dialog thread stuck in its hand-off (held inside SetForegroundWindow, as a
// thread stuck in the system would be) does not hold the main thread: a close,
// a sheet count and the exit are each answered within their bounds. The
// message the stuck thread could not take in time still reaches it once it
// goes on: the dialog ends, the count shows.
TEST_F(AsyncStart, DialogThreadStuckInItsHandOffDoesNotHoldTheMainThread) {
    struct Case {
        const char* name;
        const Kind& kind;
        std::function<int(CMainWnd&, LMRESPONSE&)> request;
        DWORD boundMs;      // the request is answered within this (and a margin)
        bool endsByItself;  // the request ended the dialog
    } cases[] = {
        {"tape feed close", kKinds[0],
         [](CMainWnd& w, LMRESPONSE& r) {
             auto req = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
             SetSlot(req.szCaption, L"保留 送り");
             req.nClose = 1;
             return w.DoTapeFeedRequest(req, r);
         },
         kDialogAnswerMs, true},
        {"sheet count", kKinds[1],
         [](CMainWnd& w, LMRESPONSE& r) {
             auto req = MakeRequest<LMREQ_VALUE>(LMCMD_PRINTCOUNT);
             req.nValue = 9876;
             return w.DoPrintCountRequest(req, r);
         },
         kDialogAnswerMs, false},
        {"exit", kKinds[0], [](CMainWnd& w, LMRESPONSE& r) { return w.DoExitRequest(r); },
         kDialogAnswerMs + kDialogThreadsEndMs, true},
    };
    constexpr ULONGLONG kMarginMs = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainScope main;
        handoff::Recorder recorder;
        recorder.Hold();
        EXPECT_EQ(c.kind.open(main.wnd, resp), 1);  // answered when the start's wait runs out
        ASSERT_TRUE(recorder.Holding());
        const HWND dlg = c.kind.slot(main.wnd).Window();
        ASSERT_NE(dlg, nullptr);
        const DWORD thread = ::GetWindowThreadProcessId(dlg, nullptr);

        const ULONGLONG start = ::GetTickCount64();
        EXPECT_EQ(c.request(main.wnd, resp), 1);
        EXPECT_LT(::GetTickCount64() - start, c.boundMs + kMarginMs);
        EXPECT_TRUE(recorder.Holding());  // the thread was stuck all along

        recorder.Release();
        if (c.endsByItself) {
            EXPECT_TRUE(PollFor([&] { return !::IsWindow(dlg); }, kUpMs)) << "the end did not reach the dialog";
        } else {
            EXPECT_TRUE(PollFor(
                [&] { return uiauto::ControlText(dlg, IDC_PRINTCOUNT).find(L"9876") != std::wstring::npos; }, kUpMs))
                << "the count did not reach the dialog";
            c.kind.slot(main.wnd).End();
        }
        CHandle handle(::OpenThread(SYNCHRONIZE, FALSE, thread));
        EXPECT_EQ(::WaitForSingleObject(handle.Get(), kUpMs), WAIT_OBJECT_0);
    }
}

// An end that arrives while the hand-off probes the program in front: the
// dialog is not brought forward.
std::atomic<CDialogSlot*> g_endOnProbe{nullptr};
std::atomic<int> g_probes{0};
std::atomic<int> g_foregrounds{0};

TEST_F(AsyncStart, DialogEndedDuringTheProbeIsNotBroughtForward) {
    MainScope main;
    g_endOnProbe = &main.wnd.m_pPrintingDlg;
    g_probes = 0;
    g_foregrounds = 0;
    ForegroundCalls calls = PlatformForegroundCalls();
    calls.getForegroundWindow = [] { return ::GetDesktopWindow(); };  // another thread's window in front
    calls.probe = [](HWND, UINT) -> LRESULT {
        ++g_probes;
        g_endOnProbe.load()->End();
        return 1;
    };
    calls.setForegroundWindow = [](HWND) -> BOOL {
        ++g_foregrounds;
        return TRUE;
    };
    calls.setWindowPos = [](HWND, HWND, int, int, int, int, UINT) -> BOOL {
        ++g_foregrounds;
        return TRUE;
    };
    SetForegroundCalls(&calls);
    EXPECT_EQ(OpenPrinting(main.wnd, resp, L"探り 印刷"), 1);
    EXPECT_TRUE(Ended(main.wnd.m_pDlgThread, kUpMs));
    SetForegroundCalls(nullptr);
    EXPECT_EQ(g_probes.load(), 1);
    EXPECT_EQ(g_foregrounds.load(), 0);
    WaitRecordedThread(main.wnd);
}

// A start the main thread gave up on, and the next open right behind it with
// the same caption (the printer side gives its dialogs one name): each dialog
// comes up topmost, in either order of their hooks. "late hook second": the
// late thread installs its hook while the next dialog's hook waits for its
// announce; "late hook first": the late thread's hook is in place, its
// announce still to come, when the next thread installs its own.
TEST_F(AsyncStart, LateStartAndTheNextDialogBothComeUpTopmost) {
    struct Case {
        const char* name;
        ThreadStep lateHeldAt;  // where the late thread waits until the next dialog is held or up
    } cases[] = {{"late hook second", ThreadStep::ThreadStarted}, {"late hook first", ThreadStep::Published}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainScope main;
        CHandle releaseLate(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        CHandle nextHeld(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        CHandle releaseNext(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        CHandle lateAnnounced(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::atomic<DWORD> late{0};
        std::atomic<DWORD> next{0};
        const bool holdNext = c.lateHeldAt == ThreadStep::ThreadStarted;
        StepScope steps([&](ThreadStep step) {
            const DWORD self = ::GetCurrentThreadId();
            if (step == ThreadStep::ThreadStarted) {
                DWORD none = 0;
                if (!late.compare_exchange_strong(none, self) && next.load() == 0) next = self;
            }
            if (self == late.load() && step == c.lateHeldAt) ::WaitForSingleObject(releaseLate.Get(), kUpMs);
            if (self == late.load() && step == ThreadStep::Announced) ::SetEvent(lateAnnounced.Get());
            if (holdNext && self == next.load() && step == ThreadStep::WindowUp) {
                ::SetEvent(nextHeld.Get());
                ::WaitForSingleObject(releaseNext.Get(), kUpMs);
            }
        });
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_EQ(OpenTapeFeed(main.wnd, resp, L"同名"), 1);
        EXPECT_GE(::GetTickCount64() - start, kStartWaitMs - 50);  // given up on
        {
            // The late thread goes on once the next one is where the case wants it.
            Later go(0, [&] {
                if (holdNext) {
                    ::WaitForSingleObject(nextHeld.Get(), kUpMs);
                    ::SetEvent(releaseLate.Get());
                    ::WaitForSingleObject(lateAnnounced.Get(), kUpMs);
                    ::SetEvent(releaseNext.Get());
                }
            });
            EXPECT_EQ(OpenPrinting(main.wnd, resp, L"同名"), 1);
        }
        ::SetEvent(releaseLate.Get());
        ASSERT_TRUE(PollFor([&] { return main.wnd.m_pTapeFeedDlg.Window() != nullptr; }, kUpMs));
        ASSERT_EQ(::WaitForSingleObject(lateAnnounced.Get(), kUpMs), WAIT_OBJECT_0);
        const HWND feed = main.wnd.m_pTapeFeedDlg.Window();
        const HWND printing = main.wnd.m_pPrintingDlg.Window();
        ASSERT_NE(printing, nullptr);
        EXPECT_TRUE(uiauto::IsTopmost(feed)) << "the late dialog";
        EXPECT_TRUE(uiauto::IsTopmost(printing)) << "the next dialog";
        EXPECT_TRUE(ExitWithin(main.wnd, kUpMs));
        ::SetEvent(releaseNext.Get());
    }
}

// A Cancel enabling and a sheet count sent while a late printing dialog has
// no window yet are kept and shown once it comes up: the last of each.
TEST_F(AsyncStart, EnablingAndCountBeforeALateWindowAreApplied) {
    MainScope main;
    const StepHold hold(ThreadStep::ThreadStarted, 1);
    EXPECT_EQ(OpenPrinting(main.wnd, resp, L"遅れ 取消"), 1);  // given up on after its bound
    EXPECT_EQ(main.wnd.m_pPrintingDlg.Window(), nullptr);
    for (const int32_t count : {11, 1234}) {
        auto req = MakeRequest<LMREQ_VALUE>(LMCMD_PRINTCOUNT);
        req.nValue = count;
        EXPECT_EQ(main.wnd.DoPrintCountRequest(req, resp), 1);
    }
    for (const int32_t enable : {0, 1}) {
        auto req = MakeRequest<LMREQ_VALUE>(LMCMD_ENABLECANCEL);
        req.nValue = enable;
        EXPECT_EQ(main.wnd.DoEnableCancelRequest(req, resp), 1);
    }
    hold.Release();
    ASSERT_TRUE(PollFor([&] { return main.wnd.m_pPrintingDlg.Window() != nullptr; }, kUpMs));
    const HWND dlg = main.wnd.m_pPrintingDlg.Window();
    DWORD_PTR ignored = 0;  // handled once the dialog has set itself up
    ::SendMessageTimeoutW(dlg, WM_NULL, 0, 0, SMTO_NORMAL, kUpMs, &ignored);
    EXPECT_EQ(uiauto::ControlText(dlg, IDC_PRINTCOUNT), L"印刷枚数(1234)枚");
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg, IDCANCEL)));
    EXPECT_TRUE(ExitWithin(main.wnd, kUpMs));
}

// The exit with the tape feed, printing and embossing dialogs all up and
// their threads stuck: its three ends and its wait for the recorded thread
// share one bound. Each dialog still ends once its thread goes on.
TEST_F(AsyncStart, ExitWithThreeStuckThreadsIsAnsweredWithinOneBound) {
    MainScope main;
    CHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    StepScope steps([&](ThreadStep step) {
        // Up, in front, and then no longer pumping.
        if (step == ThreadStep::Announced) ::WaitForSingleObject(release.Get(), 4 * kUpMs);
    });
    EXPECT_EQ(kKinds[3].open(main.wnd, resp), 1);  // embossing first: it ends the printing dialog
    EXPECT_EQ(kKinds[0].open(main.wnd, resp), 1);
    EXPECT_EQ(kKinds[1].open(main.wnd, resp), 1);
    const HWND windows[] = {main.wnd.m_pTapeFeedDlg.Window(), main.wnd.m_pPrintingDlg.Window(),
                            main.wnd.m_pDakokuPrintDlg.Window()};
    for (const HWND w : windows) ASSERT_NE(w, nullptr);
    const ULONGLONG start = ::GetTickCount64();
    LMRESPONSE exitResp{};
    ModalRunner exit([&] { return static_cast<INT_PTR>(main.wnd.DoExitRequest(exitResp)); });
    const bool answered = exit.Wait(kDialogAnswerMs + kDialogThreadsEndMs * 4);
    const ULONGLONG took = ::GetTickCount64() - start;
    ::SetEvent(release.Get());
    ASSERT_TRUE(answered);
    EXPECT_EQ(exit.Result(), 1);
    EXPECT_LT(took, kDialogAnswerMs + 1500) << "answered after " << took << " ms";
    for (const HWND w : windows) {
        EXPECT_TRUE(PollFor([w] { return !::IsWindow(w); }, kUpMs)) << "an end did not reach its dialog";
    }
    EXPECT_TRUE(main.wnd.EndDialogThreads(kUpMs));
}

// A dialog whose hook is gone when it announces itself (removed by another
// thread, or never installed) brings itself forward when its caption is the
// current title.
TEST_F(AsyncStart, DialogThatNoHookMatchedBringsItselfForward) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        MainScope main;
        StepScope steps([](ThreadStep step) {
            if (step == ThreadStep::WindowUp) RemoveOwnHook();
        });
        EXPECT_EQ(kind.open(main.wnd, resp), 1);
        const HWND dlg = kind.slot(main.wnd).Window();
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(uiauto::IsTopmost(dlg));
        EXPECT_TRUE(ExitWithin(main.wnd, kUpMs));
    }
}

// A second open whose thread cannot be let run (ResumeThread refused) is
// answered 0 and leaves nothing of itself: the dialog it would have replaced
// is still the slot's and its thread the recorded one, so a sheet count and
// the exit still reach it.
TEST_F(AsyncStart, OpenWhoseThreadCannotRunLeavesTheEarlierDialogInItsSlot) {
    MainScope main;
    EXPECT_EQ(OpenPrinting(main.wnd, resp, L"再開 1"), 1);
    const HWND first = main.wnd.m_pPrintingDlg.Window();
    ASSERT_NE(first, nullptr);
    const uint64_t recorded = main.wnd.RecordedThread();
    AfxFailNextThreadResumes(1);
    EXPECT_EQ(OpenPrinting(main.wnd, resp, L"再開 2"), 0);
    AfxFailNextThreadResumes(0);
    EXPECT_EQ(main.wnd.m_pPrintingDlg.Window(), first);
    EXPECT_EQ(main.wnd.RecordedThread(), recorded);
    EXPECT_TRUE(main.wnd.m_asyncStarts.m_arrReplaced.empty());
    auto count = MakeRequest<LMREQ_VALUE>(LMCMD_PRINTCOUNT);
    count.nValue = 515;
    EXPECT_EQ(main.wnd.DoPrintCountRequest(count, resp), 1);
    EXPECT_EQ(uiauto::ControlText(first, IDC_PRINTCOUNT), L"印刷枚数( 515)枚");
    EXPECT_TRUE(ExitWithin(main.wnd, kUpMs));
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_EQ(main.wnd.m_pDlgThread, nullptr);  // waited for by the exit
}

// The window's end waits for the dialog threads while serving sent
// messages: an open served inside that wait (the window still there, a link
// that delivers by send) starts a thread, which the end then waits for too;
// a second one replaces the first as the recorded thread. The printing
// thread is held at its end while the opens arrive.
TEST_F(AsyncStart, OpenServedInsideTheWindowsEndIsWaitedForToo) {
    MainScope main;
    g_served = &main.wnd;
    EXPECT_EQ(OpenPrinting(main.wnd, resp, L"終わり 1"), 1);
    const HWND sink = CreateServeSink();
    const StepHold hold(ThreadStep::ThreadEnding, 1);
    auto open = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
    SetSlot(open.szCaption, L"終わり 2");
    LMCALLBACKDATA data{78, &open};
    int served = 0;
    bool ended = false;
    {
        Later send(0, [&] {
            if (!hold.WaitHeld()) return;
            for (int i = 0; i < 2; ++i) {
                DWORD_PTR ignored = 0;
                served += ::SendMessageTimeoutW(sink, kServeMessage, LM_REQUEST_WPARAM, reinterpret_cast<LPARAM>(&data),
                                                SMTO_NORMAL, kUpMs, &ignored) != 0;
            }
            hold.Release();
        });
        ended = main.wnd.EndDialogThreads(kUpMs);
    }
    EXPECT_EQ(served, 2);
    EXPECT_TRUE(ended);
    EXPECT_EQ(main.wnd.m_pDlgThread, nullptr) << "the thread started inside the wait was not waited for";
    EXPECT_TRUE(main.wnd.m_asyncStarts.m_arrReplaced.empty());
    ::DestroyWindow(sink);
    g_served = nullptr;
}

}  // namespace
