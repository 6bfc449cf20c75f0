// Which way each dialog is brought to the front, run in process with the
// monitor's resources and the hand-off's calls recorded: the tape feed dialog
// always takes the plain way (SetForegroundWindow alone), with or without a
// caption; the other dialogs join the input of the window in front, unless
// that window's thread does not answer, when they too take the plain way.
// Every dialog is made topmost either way.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "InProcessSupport.h"
#include "tests/support/HandOffRecorder.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/Poll.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/TestWindow.h"
#include "tests/support/CaseName.h"
#include "uiauto/UiAuto.h"

namespace {

constexpr DWORD kUpMs = 10000;

// A dialog the test has opened.
struct Opened {
    const wchar_t* caption = nullptr;
    DWORD thread = 0;                        // the thread that shows it (0: it did not come up)
    HWND window = nullptr;                   // its window, when found by its caption
    std::unique_ptr<ModalRunner> request{};  // the request still waiting for it, served on a thread of its own
};

// How the test opens one kind of dialog, serving its request as the main
// thread would, and how it ends it again (waiting for its thread).
struct DialogKind {
    std::function<Opened(CMainWnd&, const wchar_t* caption)> open;
    std::function<void(CMainWnd&, Opened&)> end;
};

// The progress dialogs' requests are answered at once; their thread is the recorded one.
DWORD RecordedThread(const CMainWnd& wnd) { return wnd.m_pDlgThread ? wnd.m_pDlgThread->GetThreadId() : 0; }
void WaitRecordedThreadEnd(CMainWnd& wnd) {
    if (wnd.m_pDlgThread) {
        EXPECT_EQ(wnd.m_pDlgThread->Wait(kUpMs), static_cast<DWORD>(WAIT_OBJECT_0));
    }
    WaitRecordedThread(wnd);
}

const DialogKind kTapeFeed = {
    [](CMainWnd& wnd, const wchar_t* caption) {
        LMRESPONSE resp{};
        EXPECT_EQ(wnd.DoTapeFeedRequest(TapeFeedRequest(caption, 0, 0), resp), 1);
        return Opened{.caption = caption, .thread = RecordedThread(wnd)};
    },
    [](CMainWnd& wnd, Opened& opened) {
        LMRESPONSE resp{};
        wnd.DoTapeFeedRequest(TapeFeedRequest(opened.caption, 0, 1), resp);
        WaitRecordedThreadEnd(wnd);
    },
};
const DialogKind kPrinting = {
    [](CMainWnd& wnd, const wchar_t* caption) {
        LMRESPONSE resp{};
        EXPECT_EQ(wnd.DoPrintingRequest(PrintingRequest(caption, 0), resp), 1);
        return Opened{.caption = caption, .thread = RecordedThread(wnd)};
    },
    [](CMainWnd& wnd, Opened&) {
        wnd.m_pPrintingDlg.End();
        WaitRecordedThreadEnd(wnd);
    },
};
// The tape width check: its request waits for the dialog, so it is served
// on a thread of its own; the dialog is found by its caption.
const DialogKind kCheck = {
    [](CMainWnd& wnd, const wchar_t* caption) {
        Opened opened{.caption = caption};
        opened.request = std::make_unique<ModalRunner>([&wnd, caption] {
            LMRESPONSE resp{};
            ServeCheck(wnd, LMCMD_TAPECHECK, caption, resp);
        });
        opened.window = uiauto::WaitForWindow(caption, kUpMs, ::GetCurrentProcessId());
        if (opened.window) opened.thread = ::GetWindowThreadProcessId(opened.window, nullptr);
        return opened;
    },
    [](CMainWnd&, Opened& opened) {
        ::PostMessageW(opened.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(opened.request->Wait(kUpMs));
    },
};

struct PathCase {
    const char* name;
    const DialogKind* kind;
    const wchar_t* caption;
    bool frontStalls;      // the window in front stops answering first
    const char* expected;  // the hand-off's calls on the dialog's thread
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

constexpr char kJoined[] = "probe attach foreground detach topmost";
constexpr char kPlainAfterProbe[] = "probe foreground topmost";
constexpr char kPlain[] = "foreground topmost";

const PathCase kPathCases[] = {
    {"tape feed with a caption", &kTapeFeed, L"経路 送り", false, kPlain},
    // The empty caption matches at WM_INITDIALOG already, before the dialog
    // is published: the thread, not the published window, tells the hook.
    {"tape feed without a caption", &kTapeFeed, L"", false, kPlain},
    {"check dialog", &kCheck, L"経路 確認", false, kJoined},
    {"printing dialog", &kPrinting, L"経路 印刷", false, kJoined},
    {"check dialog, window in front hung", &kCheck, L"経路 確認 停止", true, kPlainAfterProbe},
    {"printing dialog, window in front hung", &kPrinting, L"経路 印刷 停止", true, kPlainAfterProbe},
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
    // Another program's window in front, on a thread of its own.
    TestWindow front({.caption = UniqueCaption(L"前面"), .at = {60, 60, 380, 260}, .ownThread = true});
    ASSERT_TRUE(uiauto::BringToForeground(front.Get()));
    if (c.frontStalls) {
        ASSERT_TRUE(front.Stall());
    }
    handoff::Recorder recorder;

    Opened opened = c.kind->open(main.wnd, c.caption);
    ASSERT_NE(opened.thread, 0u) << "the dialog did not come up";
    const HWND dlg = SettledWindowOf(opened.thread);
    ASSERT_NE(dlg, nullptr);
    if (opened.window) {
        EXPECT_EQ(dlg, opened.window);
    }
    EXPECT_EQ(SettledPath(recorder, opened.thread), c.expected);
    EXPECT_TRUE(uiauto::IsTopmost(dlg));
    c.kind->end(main.wnd, opened);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, HandOffPath, ::testing::ValuesIn(kPathCases), CaseName());

}  // namespace
