// A hundred thousand random and malformed requests through the real link
// into the real monitor. Every well-formed request must be answered and
// released exactly once (with nHandled 0 and an all-zero payload for a code
// that is not ours), every malformed message dropped without an answer, and
// the monitor must still serve at the end with its handle count and private
// bytes flat. Dialogs come up only in episodes that the test answers itself,
// as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "res/resource.h"
#include "tests/reliability/FuzzRequests.h"
#include "tests/reliability/MonitorProbe.h"
#include "tests/support/Spooler.h"
#include "tests/support/MonitorWindow.h"
#include "tests/support/Poll.h"
#include "tools/uiauto/UiAuto.h"

namespace {

constexpr int kRequests = 100000;
constexpr int kEpisodeEvery = 2500;   // bulk requests between two dialog episodes
constexpr size_t kWindow = 64;        // requests in flight
constexpr DWORD kProgressMs = 20000;  // longest wait for the next answer
constexpr DWORD kDialogMs = 10000;    // for a dialog to come up
// Private bytes settle only after every kind of dialog has come up a few
// times (Wine's own caches and heaps for windows, fonts and threads grow up
// to then). After that they still take a step now and then: about 1 MB at
// once, in most runs once, at a point that varies from run to run, and flat
// on both sides of it. A leak instead grows them in every stretch of the run.
// So after the warm-up they are read once a window (five episodes, one of
// each kind, and the requests between), and the median of the windows'
// growths is bounded: a leak of 6 bytes a request (75 KB a window) or of
// 16 KB a dialog (80 KB) exceeds it, and a step moves one window only.
constexpr int kWindowRequests = 5 * kEpisodeEvery;
constexpr size_t kMaxWindowGrowth = 64u << 10;
// From the reading after warm-up to the end, a coarse bound for the rest.
constexpr size_t kMaxGrowth = 2u << 20;
constexpr DWORD kMaxHandleGrowth = 4;

uint32_t Seed() {
    const char* text =
        std::getenv("LM_FUZZ_SEED");  // NOLINT(concurrency-mt-unsafe): read before the test starts a thread
    return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0)) : 20240611u;
}

class FuzzRun {
public:
    FuzzRun(Spooler& link, FuzzGenerator& gen) : m_link(link), m_gen(gen) {}

    // Sends one item, keeping at most kWindow in flight.
    void Send(const FuzzItem& item) {
        ASSERT_TRUE(m_link.WaitOutstandingBelow(kWindow, kProgressMs)) << "the monitor stopped answering";
        const uint32_t id = item.raw
                                ? m_link.SendRaw(item.bytes, item.expect)
                                : m_link.SendBytes(item.bytes.data(), item.bytes.size(), item.guarded, item.expect);
        ASSERT_NE(id, 0u) << "the request could not be written";
    }

    void Drain() { ASSERT_TRUE(m_link.WaitOutstandingBelow(1, kProgressMs)) << "the monitor stopped answering"; }

    // Sends a request that brings up a dialog with this caption, waits for
    // the dialog, lets `answer` act on it and waits for the request's answer.
    uint32_t WithDialog(const std::vector<uint8_t>& request, const std::wstring& caption, Expect expect,
                        const std::function<void(HWND)>& answer) {
        Drain();
        const uint32_t id = m_link.SendBytes(request.data(), request.size(), true, expect);
        const HWND dialog = uiauto::WaitForWindow(caption, kDialogMs, m_link.MonitorPid());
        EXPECT_NE(dialog, nullptr) << "the dialog of request " << id << " did not come up";
        if (!dialog) return 0;
        answer(dialog);
        EXPECT_TRUE(m_link.Await(id, kDialogMs).Done()) << "request " << id << " was not answered after its dialog";
        return id;
    }

    void Episode(int n) {
        switch (n % 5) {
        case 0: PrintingEpisode(); break;
        case 1: CheckEpisode(LMCMD_TAPECHECK); break;
        case 2: MsgBoxEpisode(); break;
        case 3: CheckEpisode(LMCMD_DAKOKUCHECK); break;
        default: CheckEpisode(LMCMD_SUMIJICHECK); break;
        }
    }

private:
    static void Press(HWND dialog, int id) {
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }

    // A printing dialog with an unterminated caption and extreme counts, the
    // user's cancel, then the reprint question answered by the test.
    void PrintingEpisode() {
        const std::wstring caption = m_gen.Text(L"FZP", LM_TEXT_SLOT);
        std::vector<uint8_t> open;
        if (m_gen.Below(2) == 0) {
            LMREQ_PRINTING printing{};
            printing.nCmd = LMCMD_PRINTING;
            FillSlot(printing.szCaption, caption);
            printing.nReserved = m_gen.Number();
            printing.nPrintCount = m_gen.Number();
            open = Bytes(printing);
        } else {
            LMREQ_CAPTION printing2{};
            printing2.nCmd = LMCMD_PRINTING2;
            FillSlot(printing2.szText, caption);
            open = Bytes(printing2);
        }
        Drain();
        m_link.SendBytes(open.data(), open.size(), true, Expect{true, 1, true});
        const HWND dialog = uiauto::WaitForWindow(caption, kDialogMs, m_link.MonitorPid());
        ASSERT_NE(dialog, nullptr) << "the printing dialog did not come up";
        for (int i = 0; i < 20; ++i) {
            switch (m_gen.Below(3)) {
            case 0: Send({Bytes(LMREQ_VALUE{LMCMD_PRINTCOUNT, m_gen.Number()}), false, true, {true, 1, true}}); break;
            case 1: Send({Bytes(LMREQ_VALUE{LMCMD_ENABLECANCEL, m_gen.Number()}), false, true, {true, 1, true}}); break;
            default: Send({Bytes(LMREQUEST{LMCMD_GETCANCEL}), false, true, {true, 1, true}}); break;
            }
        }
        Drain();
        // The user cancels; the printer side learns of it by asking.
        Press(dialog, IDCANCEL);
        constexpr DWORD kCancelSeenMs = 5000;
        int32_t cancelled = 0;
        bool answered = true;
        PollFor(
            [&] {
                const uint32_t id = m_link.SendBytes(&kGetCancel, sizeof kGetCancel, true, Expect{true, 1, false});
                const SpoolerAnswer answer = m_link.Await(id, kProgressMs);
                answered = answer.Done();
                cancelled = answered ? answer.Value() : 0;
                return !answered || cancelled == 1;
            },
            kCancelSeenMs, 20);
        ASSERT_TRUE(answered);
        EXPECT_EQ(cancelled, 1) << "the cancel did not reach GETCANCEL";

        // The reprint question ends the printing dialog first.
        LMREQ_REPRINT reprint{};
        reprint.nCmd = LMCMD_REPRINT;
        const std::wstring question = m_gen.Text(L"FZR", LM_TEXT_SLOT);
        FillSlot(reprint.szCaption, question);
        reprint.nPage = m_gen.Number();
        const bool resume = m_gen.Below(2) == 0;
        const uint32_t id = WithDialog(Bytes(reprint), question, Expect{true, 1, false},
                                       [&](HWND d) { Press(d, resume ? IDC_RESUME : IDCANCEL); });
        if (id) {
            EXPECT_EQ(m_link.Await(id, 0).Value(), resume ? 1 : 2) << "reprint choice";
        }
    }

    void CheckEpisode(int32_t code) {
        const std::wstring caption = m_gen.Text(L"FZK", LM_TEXT_SLOT);
        std::vector<uint8_t> request;
        if (code == LMCMD_TAPECHECK) {
            LMREQ_TAPECHECK check{};
            check.nCmd = code;
            FillSlot(check.szCaption, caption);
            check.nSetWidth = m_gen.Number();
            check.nLoadedWidth = m_gen.Number();
            check.bSetWidthMM = m_gen.Number();
            check.bLoadedWidthMM = m_gen.Number();
            request = Bytes(check);
        } else {
            LMREQ_CAPTION check{};
            check.nCmd = code;
            FillSlot(check.szText, caption);
            request = Bytes(check);
        }
        const bool ok = m_gen.Below(2) == 0;
        const uint32_t id =
            WithDialog(request, caption, Expect{true, 1, false}, [&](HWND d) { Press(d, ok ? IDOK : IDCANCEL); });
        if (id) {
            EXPECT_EQ(m_link.Await(id, 0).Value(), ok ? IDOK : IDCANCEL) << "check dialog result of code " << code;
        }
    }

    void MsgBoxEpisode() {
        LMREQ_MSGBOX box{};
        box.nCmd = LMCMD_MSGBOX;
        const std::wstring caption = m_gen.Text(L"FZM", LM_TEXT_SLOT);
        FillSlot(box.szCaption, caption);
        FillSlot(box.szMessage, m_gen.Text(L"", LM_MESSAGE_SLOT));
        static const UINT kIcons[] = {0, MB_ICONWARNING, MB_ICONINFORMATION, MB_ICONERROR};
        box.nType = MB_OK | kIcons[m_gen.Below(4)] | (m_gen.Below(2) ? MB_SETFOREGROUND : 0) |
                    (m_gen.Below(2) ? MB_TOPMOST : 0);
        const uint32_t id = WithDialog(Bytes(box), caption, Expect{true, 1, false}, [](HWND d) { Press(d, IDOK); });
        if (id) {
            EXPECT_EQ(m_link.Await(id, 0).Value(), IDOK) << "message box result";
        }
    }

    static constexpr LMREQUEST kGetCancel{LMCMD_GETCANCEL};
    Spooler& m_link;
    FuzzGenerator& m_gen;
};

// Posts the request message to the monitor's window with parameters that
// fail its check: they must be ignored.
void PostBadRequestMessages(HWND monitor, FuzzGenerator& gen) {
    for (int i = 0; i < 50; ++i) {
        static const WPARAM kWParams[] = {0, 23, 25, 0xFFFFFFFF, 24u << 8};
        const WPARAM wParam = kWParams[gen.Below(std::size(kWParams))];
        ::PostMessageW(monitor, 1125, wParam, static_cast<LPARAM>(gen.Rng()()) | 1);
    }
    for (int i = 0; i < 10; ++i) ::PostMessageW(monitor, 1125, 24, 0);
}

}  // namespace

TEST(Fuzz, HundredThousandRandomAndMalformedRequests) {
    const uint32_t seed = Seed();
    std::printf("seed %u (set LM_FUZZ_SEED to repeat)\n", seed);
    FuzzGenerator gen(seed);
    Spooler link(Spooler::Answers::Tallied);
    ASSERT_TRUE(link.Start());
    const HWND monitor = FindMonitorWindow(link.MonitorPid());
    ASSERT_NE(monitor, nullptr);
    // Idle once it serves: the link's reader thread starts when the window
    // registers, at the end of its creation, which may come after it is found.
    const LMREQUEST first{LMCMD_NOP};
    ASSERT_TRUE(link.Await(link.SendBytes(&first, sizeof first, false, Expect{true, 1, true}), kProgressMs).Done());
    const DWORD idleThreads = lmbench::CountThreads(link.MonitorPid());
    FuzzRun run(link, gen);

    // Readings from a fifth of the run on (every kind of dialog episode has
    // run by then), one a window, each once the monitor is back to its idle
    // threads; the last one at the end.
    std::vector<lmbench::ProcessStats> readings;
    int sent = 0, episodes = 0;
    // What happens once `sent` passes each mark (a tape feed pair counts two).
    int nextEpisode = kEpisodeEvery;
    int nextBadPost = kRequests / 20;
    int nextReading = kRequests / 5;
    while (sent < kRequests) {
        for (const FuzzItem& item : gen.Next(link.NextId())) {
            ASSERT_NO_FATAL_FAILURE(run.Send(item));
            ++sent;
        }
        if (sent >= nextEpisode) {
            ASSERT_NO_FATAL_FAILURE(run.Episode(episodes++));
            nextEpisode += kEpisodeEvery;
        }
        if (sent >= nextBadPost) {
            PostBadRequestMessages(monitor, gen);
            nextBadPost = nextBadPost < kRequests / 2 ? kRequests * 6 / 10 : INT_MAX;
        }
        if (sent >= nextReading && sent < kRequests) {
            ASSERT_NO_FATAL_FAILURE(run.Drain());
            readings.push_back(SettledStats(link.MonitorPid(), idleThreads));
            nextReading += kWindowRequests;
        }
    }
    ASSERT_NO_FATAL_FAILURE(run.Drain());
    readings.push_back(SettledStats(link.MonitorPid(), idleThreads));

    // Still serving.
    const LMREQUEST nop{LMCMD_NOP};
    const uint32_t id = link.SendBytes(&nop, sizeof nop, true, Expect{true, 1, true});
    ASSERT_TRUE(link.Await(id, kProgressMs).Done());

    for (const std::string& problem : link.Problems()) ADD_FAILURE() << problem;
    EXPECT_EQ(link.Malformed(), 0u) << "messages from the monitor that are not frames";

    for (const lmbench::ProcessStats& reading : readings) {
        ASSERT_TRUE(reading.ok) << "the monitor's figures cannot be read, or its threads did not end";
    }
    const lmbench::ProcessStats& warm = readings.front();
    const lmbench::ProcessStats& last = readings.back();
    std::printf("after warm-up %s; at the end %s (private bytes from %s, handles from %s)\n", Describe(warm).c_str(),
                Describe(last).c_str(), last.privateSource, last.handleSource);
    std::vector<size_t> growths;
    std::string trace = "private bytes after warm-up and then a window apart:";
    for (size_t i = 0; i < readings.size(); ++i) {
        char kb[32];
        std::snprintf(kb, sizeof kb, " %zu KB", readings[i].privateBytes >> 10);
        trace += kb;
        if (i > 0) {
            growths.push_back(readings[i].privateBytes > readings[i - 1].privateBytes
                                  ? readings[i].privateBytes - readings[i - 1].privateBytes
                                  : 0);
        }
    }
    std::printf("%s\n", trace.c_str());
    ASSERT_GE(growths.size(), 5u);
    std::sort(growths.begin(), growths.end());
    EXPECT_LE(growths[growths.size() / 2], kMaxWindowGrowth) << "private bytes grew window after window; " << trace;
    EXPECT_LE(last.privateBytes, warm.privateBytes + kMaxGrowth) << "private bytes grew; " << trace;
    EXPECT_LE(last.handles, warm.handles + kMaxHandleGrowth) << "handles grew";

    const LMREQUEST bye{LMCMD_EXIT};
    const uint32_t exitId = link.SendBytes(&bye, sizeof bye, false, Expect{true, 1, true});
    EXPECT_TRUE(link.Await(exitId, kProgressMs).Done()) << "exit not answered";
    EXPECT_EQ(link.WaitMonitorExit(10000), 0);
}
