/*
 * Checks a monitor through its Spooler: requests answered and released exactly once, windows gone,
 * a clean exit. Failures are recorded without stopping, so a check runs to its end and the calling
 * test goes on.
 */
#include "tests/support/Session.h"

#include "link/RequestCodes.h"
#include "tests/support/Poll.h"
#include "uiauto/UiAuto.h"

namespace {
constexpr DWORD kExitMs = 10000;  // for the process to end once the exit is answered
constexpr int kReported = 5;      // requests described one by one when they fail
}  // namespace

void ExpectCleanExit(Spooler& spooler, DWORD answerMs) {
    const SpoolerAnswer bye = spooler.CallCode(LMCMD_EXIT, answerMs);
    EXPECT_TRUE(bye.received) << "the exit request was not answered";
    EXPECT_EQ(bye.Handled(), 1);
    EXPECT_EQ(bye.responses, 1);
    EXPECT_EQ(bye.releases, 1);
    EXPECT_EQ(spooler.WaitMonitorExit(kExitMs), 0);
}

void ExpectEachAnsweredOnce(Spooler& spooler, const std::vector<uint32_t>& ids, DWORD ms) {
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    // What remains of one budget shared by all the waits: with ms 1000 and 400 gone it gives 600.
    // Past the deadline it gives 0, where the unsigned difference would wrap to a huge wait.
    auto left = [deadline] {
        const ULONGLONG now = ::GetTickCount64();
        return now >= deadline ? DWORD{0} : static_cast<DWORD>(deadline - now);
    };
    // The results are dropped, because a duplicate answer could still follow; the counts are read
    // after the NOP.
    for (uint32_t id : ids) spooler.Await(id, left());
    const SpoolerAnswer nop = spooler.CallCode(LMCMD_NOP, left());
    EXPECT_TRUE(nop.received) << "the NOP behind the requests was not answered";
    int wrong = 0;
    for (uint32_t id : ids) {
        // A time-out of 0 takes the counts as they stand now.
        const SpoolerAnswer a = spooler.Await(id, 0);
        if (a.received && a.Handled() == 1 && a.responses == 1 && a.releases == 1) continue;
        if (++wrong <= kReported)
            ADD_FAILURE() << "request " << id << ": answered " << a.received << ", handled "
                          << (a.received ? a.Handled() : -1) << ", " << a.responses << " answers, " << a.releases
                          << " releases";
    }
    EXPECT_EQ(wrong, 0);
}

bool NoWindowLeft(const std::wstring& caption, DWORD pid, DWORD ms, const std::function<bool(HWND)>& counts) {
    return PollFor(
        [&] {
            // Without a filter, one window with the caption is enough to keep polling.
            for (HWND h : uiauto::FindWindows(caption, pid))
                if (!counts || counts(h)) return false;
            return true;
        },
        ms);
}

HWND MonitorSession::WaitDialog(const std::wstring& caption) const {
    return uiauto::WaitForWindow(caption, kWindowMs, spooler.MonitorPid());
}
