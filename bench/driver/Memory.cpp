// Private bytes, handles, GDI and USER objects and windows, read from outside,
// of the bare floor and the monitor run side by side: after start, halfway
// through and after the requests, halfway through and after the dialog
// open/close cycles. Growth is judged on the second half of each phase, after
// the first half has warmed every cache and pool, against the bare floor's.
#include <array>

#include "bench/driver/Measures.h"
#include "bench/host/ProcessStats.h"
#include "link/Records.h"
#include "link/RequestCodes.h"

namespace lmbench {

namespace {

constexpr size_t kMaxOverFloor = 2u << 20;  // the design's allowance over the floor program
constexpr size_t kMaxGrowth = 256u << 10;   // growth over a second half that still counts as none
constexpr DWORD kSettleMs = 300;            // after the threads: lets freed memory show
constexpr DWORD kThreadsMs = 30000;         // for dialog threads still ending to go

// Requests that serve without a dialog, each in its own layout.
bool SendMixed(Session& session, int i) {
    static const LMREQUEST kSimple[] = {{LMCMD_NOP},           {LMCMD_GETUSER},       {LMCMD_GETCANCEL},
                                        {LMCMD_VIEWER_STATUS}, {LMCMD_VIEWER_CLOSED}, {99}};
    switch (i % 8) {
    case 6: {
        const LMREQ_VALUE count{LMCMD_PRINTCOUNT, i};
        return session.Send(&count, sizeof count) != 0;
    }
    case 7: {
        const LMREQ_VALUE enable{LMCMD_ENABLECANCEL, i % 2};
        return session.Send(&enable, sizeof enable) != 0;
    }
    default: return session.Send(&kSimple[i % 6], sizeof(LMREQUEST)) != 0;
    }
}

bool Requests(Session& session, int n, int window) {
    int sent = 0, answered = 0;
    while (sent < n && sent - answered < window) {
        if (!SendMixed(session, sent++)) return false;
    }
    while (answered < n) {
        const Session::Got got = session.ReadAnswer(nullptr, 10000);
        if (got == Session::Got::Nothing) return false;
        if (got != Session::Got::Answer) continue;
        ++answered;
        if (sent < n && !SendMixed(session, sent++)) return false;
    }
    return true;
}

// Each cycle opens a tape feed dialog and closes it; the next one starts once
// the program is back to its idle threads, so what is measured is what one
// cycle leaves behind, not a crowd of dialog threads still ending.
bool DialogCycles(Session& session, int n, DWORD idleThreads) {
    const std::wstring caption = L"lmbench feed";
    for (int i = 0; i < n; ++i) {
        LMREQ_TAPEFEED feed{};
        feed.nCmd = LMCMD_TAPEFEED;
        caption.copy(feed.szCaption, caption.size());
        feed.nFeedMode = i % 2;
        int32_t handled = 0;
        if (!session.Call(&feed, sizeof feed, &handled) || handled != 1) return false;
        feed.nClose = 1;
        if (!session.Call(&feed, sizeof feed, &handled) || handled != 1) return false;
        if (!WaitThreadsAtMost(session.Pid(), idleThreads, kThreadsMs)) return false;
    }
    return true;
}

std::string Mb(size_t bytes) { return Format("%.2f MB", static_cast<double>(bytes) / 1048576.0); }
std::string SignedKb(size_t from, size_t to) {
    return Format("%+.0f KB", (static_cast<double>(to) - static_cast<double>(from)) / 1024.0);
}

}  // namespace

void MeasureMemory(const Options& options, Report& report) {
    const std::array<Target, 2> targets = {Target::Floor, Target::Monitor};
    std::array<std::unique_ptr<Session>, 2> sessions;
    // Readings per target: start, requests half, requests all, cycles half, cycles all.
    std::array<std::array<ProcessStats, 5>, 2> at{};
    std::array<DWORD, 2> idleThreads{};
    auto fail = [&](const std::string& why) {
        report.Add({"private bytes / handles", "", "", "", "", Verdict::Failed});
        report.Note("memory: " + why);
    };
    // A reading is taken once every dialog thread has ended: a thread that is
    // still ending holds its stack and window-system state.
    auto readAll = [&](int index) {
        for (size_t t = 0; t < targets.size(); ++t) {
            if (!WaitThreadsAtMost(sessions[t]->Pid(), idleThreads[t], kThreadsMs)) {
                report.Note(Format("memory: the %s still ran %lu threads (idle: %lu) %lu s after a phase",
                                   TargetName(targets[t]), CountThreads(sessions[t]->Pid()), idleThreads[t],
                                   kThreadsMs / 1000));
            }
        }
        ::Sleep(kSettleMs);
        for (size_t t = 0; t < targets.size(); ++t) at[t][index] = ReadProcessStats(sessions[t]->Pid());
        return at[0][index].ok && at[1][index].ok;
    };
    for (size_t t = 0; t < targets.size(); ++t) {
        sessions[t] = Session::Start(targets[t]);
        if (!sessions[t] || !sessions[t]->CallCode(LMCMD_NOP)) {
            return fail(Format("the %s did not start", TargetName(targets[t])));
        }
        idleThreads[t] = CountThreads(sessions[t]->Pid());
    }
    if (!readAll(0)) return fail("the figures cannot be read from outside");
    const int half = options.memoryRequests / 2;
    for (int step = 1; step <= 2; ++step) {
        for (size_t t = 0; t < targets.size(); ++t) {
            if (!Requests(*sessions[t], half, options.window)) {
                return fail(Format("the %s stopped answering", TargetName(targets[t])));
            }
        }
        if (!readAll(step)) return fail("the figures cannot be read from outside");
    }
    const int halfCycles = options.memoryCycles / 2;
    for (int step = 3; step <= 4; ++step) {
        for (size_t t = 0; t < targets.size(); ++t) {
            if (!DialogCycles(*sessions[t], halfCycles, idleThreads[t])) {
                return fail(Format("the %s failed a dialog cycle", TargetName(targets[t])));
            }
        }
        if (!readAll(step)) return fail("the figures cannot be read from outside");
    }
    for (auto& s : sessions) s->Exit();

    const auto& f = at[0];
    const auto& m = at[1];
    auto overFloor = [&](int i) {
        return m[i].privateBytes > f[i].privateBytes ? m[i].privateBytes - f[i].privateBytes : 0;
    };
    const std::string afterRequests = Format("after %d requests", options.memoryRequests);
    const std::string afterCycles = Format("after %d dialog open/close", options.memoryCycles);
    const std::pair<int, std::string> points[] = {{0, "after start"}, {2, afterRequests}, {4, afterCycles}};
    for (const auto& [i, label] : points) {
        report.Add({"private bytes " + label, Mb(f[i].privateBytes) + " (bare floor)", Mb(m[i].privateBytes),
                    Format("+%.2f MB", static_cast<double>(overFloor(i)) / 1048576.0), "<= bare floor + 2 MB",
                    overFloor(i) <= kMaxOverFloor ? Verdict::Met : Verdict::Missed});
    }
    // Growth over a second half: none beyond the bare floor's and the noise.
    auto grownNoMore = [&](int from, int to) {
        const size_t floorGrowth =
            f[to].privateBytes > f[from].privateBytes ? f[to].privateBytes - f[from].privateBytes : 0;
        return m[to].privateBytes <= m[from].privateBytes + floorGrowth + kMaxGrowth ? Verdict::Met : Verdict::Missed;
    };
    report.Add({"private bytes growth, 2nd half of requests", SignedKb(f[1].privateBytes, f[2].privateBytes),
                SignedKb(m[1].privateBytes, m[2].privateBytes), "", "<= bare floor's + 256 KB", grownNoMore(1, 2)});
    report.Add({"private bytes growth, 2nd half of dialog cycles", SignedKb(f[3].privateBytes, f[4].privateBytes),
                SignedKb(m[3].privateBytes, m[4].privateBytes), "", "<= bare floor's + 256 KB", grownNoMore(3, 4)});
    // Flat: nothing added over the second half of either phase.
    auto counts = [&](const char* figure, DWORD ProcessStats::*count) {
        const bool flat = m[2].*count <= m[1].*count && m[4].*count <= m[3].*count;
        report.Add({Format("%s: start / requests / dialog cycles", figure),
                    Format("%lu / %lu / %lu", f[0].*count, f[2].*count, f[4].*count),
                    Format("%lu / %lu / %lu", m[0].*count, m[2].*count, m[4].*count), "", "flat",
                    flat ? Verdict::Met : Verdict::Missed});
    };
    counts("handles", &ProcessStats::handles);
    counts("GDI objects", &ProcessStats::gdiObjects);
    counts("USER objects", &ProcessStats::userObjects);
    counts("windows", &ProcessStats::windows);
    report.Note(
        Format("memory figures: private bytes from %s, handles from %s", m[0].privateSource, m[0].handleSource));
    if (m[0].gdiObjects == 0 && m[0].userObjects == 0) {
        report.Note(
            "memory figures: GetGuiResources answers 0 GDI and 0 USER objects here; the windows row counts "
            "USER objects of our own (every window of the process, by enumeration)");
    }
}

}  // namespace lmbench
