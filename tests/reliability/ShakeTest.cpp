// Mixed request streams through the monitor with its schedule shaken
// (LabelMonitorShake.exe, LM_SHAKE_SEED) and the link's deliveries shaken
// (LM_LINK_SHAKE_SEED), the link posting, sending from one thread or sending
// from several (LM_LINK_DELIVERY). The stream is drawn from the seed and sent
// a few requests ahead of the answers, so that with a link that sends from
// several threads requests arrive while the main thread waits in a start. A
// simulated user answers the checks and the reprint question.
//
// Every request is answered and released exactly once, nothing waits past its
// bound, the monitor exits 0, and every dialog is topmost whenever it is seen
// visible. The stream holds no message box: under Wine a box's caption is set
// inside its own WM_INITDIALOG, after the hook has looked, so a box is never
// brought forward here.
//
// Seeds: 1 to 6, or LM_SHAKE_SEEDS=a,b,c. A failure names its seed and mode
// and how to replay it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "tools/common/Text.h"
#include "tests/support/CaseName.h"
#include "tests/support/LinkTestSupport.h"
#include "tests/support/Process.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Spooler.h"

namespace {

constexpr DWORD kAnswerMs = 20000;  // bound on each answer (a check waits for its user)
constexpr DWORD kExitMs = 15000;
constexpr size_t kAhead = 4;   // requests sent before the oldest answer is awaited
constexpr int kRequests = 36;  // per stream, before the exit

std::vector<unsigned> Seeds() {
    wchar_t text[512] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"LM_SHAKE_SEEDS", text, 512);
    if (n == 0 || n >= 512) return {1, 2, 3, 4, 5, 6};
    std::vector<unsigned> seeds;
    std::wstringstream in(text);
    std::wstring item;
    while (std::getline(in, item, L','))
        if (!item.empty()) seeds.push_back(static_cast<unsigned>(std::wcstoul(item.c_str(), nullptr, 10)));
    return seeds;
}

long long MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// One request of the stream and what its answer must carry.
struct Step {
    std::vector<uint8_t> bytes;
    std::string what;
    int expectValue = -1;  // -1: any value
};

template <class T>
Step MakeStep(const T& request, std::string what, int expectValue = -1) {
    const auto* p = reinterpret_cast<const uint8_t*>(&request);
    return Step{std::vector<uint8_t>(p, p + sizeof request), std::move(what), expectValue};
}

// The stream drawn from a seed. Embossing and reprint come only where the
// spooler side may send them: when the asynchronous dialog opened last is a
// printing dialog, or a tape feed dialog already closed; after one, no more
// until the next printing open or tape feed close.
class StreamMaker {
public:
    StreamMaker(unsigned seed, std::wstring tag) : m_rng(seed), m_tag(std::move(tag)) {}

    // The stream, and the captions the simulated user answers (caption -> button).
    std::vector<Step> Make(std::map<std::wstring, int>& answers) {
        std::vector<Step> steps;
        steps.reserve(kRequests + 1);
        for (int i = 0; i < kRequests; ++i) steps.push_back(Next(i, answers));
        steps.push_back(MakeStep(LMREQUEST{LMCMD_EXIT}, "EXIT"));
        return steps;
    }

private:
    enum class Last { None, Printing, FeedOpen, FeedClosed, Spent };

    int Below(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }
    std::wstring Caption(const wchar_t* what, int i) { return m_tag + L" " + what + L" " + std::to_wstring(i); }

    Step Next(int i, std::map<std::wstring, int>& answers) {
        const bool mayEnd = m_last == Last::Printing || m_last == Last::FeedClosed;
        for (;;) {
            switch (Below(16)) {
            case 0:
            case 1:
                m_last = Last::FeedOpen;
                return MakeStep(TapeFeedRequest(Caption(L"送り", i), Below(2), 0), "TAPEFEED open");
            case 2:
                if (m_last == Last::FeedOpen) m_last = Last::FeedClosed;
                return MakeStep(TapeFeedRequest(Caption(L"送り", i), Below(2), 1), "TAPEFEED close");
            case 3:
                m_last = Last::Printing;
                return MakeStep(PrintingRequest(Caption(L"印刷", i), Below(5)), "PRINTING");
            case 4: m_last = Last::Printing; return MakeStep(Printing2Request(Caption(L"印刷2", i)), "PRINTING2");
            case 5: return MakeStep(ValueRequest(LMCMD_PRINTCOUNT, Below(10)), "PRINTCOUNT");
            case 6: return MakeStep(ValueRequest(LMCMD_ENABLECANCEL, Below(2)), "ENABLECANCEL");
            case 7: return MakeStep(LMREQUEST{LMCMD_GETCANCEL}, "GETCANCEL");
            case 8: {
                auto r = MakeRequest<LMREQ_TAPECHECK>(LMCMD_TAPECHECK);
                const std::wstring caption = Caption(L"幅", i);
                SetSlot(r.szCaption, caption);
                r.nSetWidth = 24;
                r.nLoadedWidth = 36;
                r.bSetWidthMM = 1;
                r.bLoadedWidthMM = 1;
                answers[caption] = IDOK;
                return MakeStep(r, "TAPECHECK", IDOK);
            }
            case 9:
            case 10: {
                const int32_t code = Below(2) ? LMCMD_DAKOKUCHECK : LMCMD_SUMIJICHECK;
                auto r = MakeRequest<LMREQ_CAPTION>(code);
                const std::wstring caption = Caption(L"確認", i);
                SetSlot(r.szText, caption);
                answers[caption] = IDOK;
                return MakeStep(r, code == LMCMD_DAKOKUCHECK ? "DAKOKUCHECK" : "SUMIJICHECK", IDOK);
            }
            case 11:
                if (!mayEnd) continue;
                m_last = Last::Spent;
                return MakeStep(LMREQUEST{LMCMD_DAKOKUPRINT}, "DAKOKUPRINT");
            case 12: {
                if (!mayEnd) continue;
                m_last = Last::Spent;
                const std::wstring caption = Caption(L"再印刷", i);
                answers[caption] = IDCANCEL;
                return MakeStep(ReprintRequest(caption, Below(9) + 1), "REPRINT", 2);
            }
            case 13: {
                LMREQ_VIEWER_SEND r{LMCMD_VIEWER_SEND, static_cast<uint32_t>(Below(100)), Below(100)};
                return MakeStep(r, "VIEWER_SEND");
            }
            case 14:
                return MakeStep(LMREQUEST{Below(2) ? LMCMD_VIEWER_NOTIFY : LMCMD_VIEWER_STATUS},
                                "VIEWER_NOTIFY/STATUS");
            default: return MakeStep(LMREQUEST{LMCMD_VIEWER_CLOSED}, "VIEWER_CLOSED");
            }
        }
    }

    std::mt19937 m_rng;
    std::wstring m_tag;
    Last m_last = Last::None;
};

// Watches the monitor's dialogs every ~2 ms: records each one seen visible and
// not topmost, and answers the checks and the reprint question by their caption.
class DialogWatcher {
public:
    DialogWatcher(DWORD pid, std::map<std::wstring, int> answers)
        : m_pid(pid), m_answers(std::move(answers)), m_thread([this] { Run(); }) {}
    ~DialogWatcher() { Stop(); }
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::vector<std::wstring> NotTopmost() {
        std::lock_guard lock(m_lock);
        return m_notTopmost;
    }
    int Seen() const { return m_seen; }

private:
    void Run() {
        while (!m_stop) {
            ::EnumWindows(&Visit, reinterpret_cast<LPARAM>(this));
            ::Sleep(2);
        }
    }
    static BOOL CALLBACK Visit(HWND h, LPARAM self) {
        reinterpret_cast<DialogWatcher*>(self)->Look(h);
        return TRUE;
    }
    void Look(HWND h) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(h, &pid);
        if (pid != m_pid || !::IsWindowVisible(h)) return;
        wchar_t cls[16] = {};
        if (::GetClassNameW(h, cls, 16) == 0 || std::wstring(cls) != L"#32770") return;
        const bool topmost = (::GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        wchar_t text[LM_TEXT_SLOT] = {};
        ::GetWindowTextW(h, text, LM_TEXT_SLOT);
        const std::wstring caption = text;
        if (m_known.insert(h).second) ++m_seen;
        if (!topmost && m_flagged.insert(h).second) {
            std::lock_guard lock(m_lock);
            if (m_notTopmost.size() < 20) m_notTopmost.push_back(caption);
        }
        const auto it = m_answers.find(caption);
        if (it != m_answers.end() && m_answered.insert(h).second)
            ::PostMessageW(h, WM_COMMAND, MAKEWPARAM(it->second, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(h, it->second)));
    }

    const DWORD m_pid;
    const std::map<std::wstring, int> m_answers;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_seen{0};
    std::set<HWND> m_known, m_answered, m_flagged;  // watcher thread only
    std::mutex m_lock;
    std::vector<std::wstring> m_notTopmost;
    std::thread m_thread;  // last: starts once the rest is built
};

void RunStream(unsigned seed, const wchar_t* delivery) {
    const std::string replay = "replay: LM_SHAKE_SEEDS=" + std::to_string(seed) +
                               " scripts/wine-run build/bin/reliability_shake_test.exe --gtest_filter='*/" +
                               Narrow(delivery) + "'";
    SCOPED_TRACE("seed " + std::to_string(seed) + ", delivery " + Narrow(delivery) + "; " + replay);
    const std::wstring seedText = std::to_wstring(seed);
    const ScopedEnv shake(L"LM_SHAKE_SEED", seedText);
    const ScopedEnv linkShake(L"LM_LINK_SHAKE_SEED", seedText);
    const ScopedEnv linkDelivery(L"LM_LINK_DELIVERY", delivery);

    std::map<std::wstring, int> answers;
    const std::wstring tag = L"揺 " + std::to_wstring(::GetCurrentProcessId()) + L"-" + seedText;
    const std::vector<Step> steps = StreamMaker(seed, tag).Make(answers);

    const auto start = std::chrono::steady_clock::now();
    Spooler spooler;
    ASSERT_TRUE(spooler.Start(ModuleDir() + L"LabelMonitorShake.exe"));
    DialogWatcher watcher(spooler.MonitorPid(), answers);

    std::deque<std::pair<uint32_t, size_t>> pending;  // id, step index
    int failures = 0;
    auto settle = [&] {
        const auto [id, index] = pending.front();
        pending.pop_front();
        const SpoolerAnswer a = spooler.Await(id, kAnswerMs);
        const Step& s = steps[index];
        const bool valueOk = s.expectValue < 0 || (a.received && a.Value() == s.expectValue);
        if (!a.received || a.responses != 1 || a.releases != 1 || !valueOk) {
            ++failures;
            ADD_FAILURE() << "request " << index + 1 << " (" << s.what << "): answered " << a.received << ", "
                          << a.responses << " answers, " << a.releases << " releases, value "
                          << (a.received ? a.Value() : -1) << (valueOk ? "" : " (wrong)");
        }
    };
    for (size_t i = 0; i < steps.size() && failures == 0; ++i) {
        if (pending.size() >= kAhead) settle();
        const uint32_t id = spooler.SendBytes(steps[i].bytes.data(), steps[i].bytes.size());
        ASSERT_NE(id, 0u) << "request " << i + 1 << " (" << steps[i].what << ") not sent";
        pending.emplace_back(id, i);
    }
    while (!pending.empty() && failures == 0) settle();
    if (failures == 0) {
        EXPECT_EQ(spooler.WaitMonitorExit(kExitMs), 0) << "the monitor did not exit 0";
    }
    watcher.Stop();
    for (const std::wstring& caption : watcher.NotTopmost()) {
        ADD_FAILURE() << "a dialog was visible and not topmost: \"" << Narrow(caption) << "\"";
    }
    std::printf("seed %u, %ls: %zu requests, %d dialogs seen, %lld ms\n", seed, delivery, steps.size(), watcher.Seen(),
                MillisSince(start));
    std::fflush(stdout);
}

class ShakeTest : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(ShakeTest, MixedStream) {
    const auto start = std::chrono::steady_clock::now();
    for (unsigned seed : Seeds()) {
        std::printf("seed %u, delivery %ls\n", seed, GetParam());
        std::fflush(stdout);
        RunStream(seed, GetParam());
        if (HasFailure()) break;
    }
    std::printf("all seeds in %lld ms\n", MillisSince(start));
}

INSTANTIATE_TEST_SUITE_P(Delivery, ShakeTest, ::testing::Values(L"post", L"send", L"concurrent"), CaseName());

}  // namespace
