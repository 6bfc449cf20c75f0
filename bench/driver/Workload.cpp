// A fixed workload for tracing the system calls behind one target's answers,
// fenced by two named events that show in a trace of the wine server's
// requests ("lmbench-workload-begin" and "lmbench-workload-end"), so the
// requests in between can be counted per process and thread
// (bench/count-server-requests.py). After a warm-up, n times one of:
// - Nop: a sequential NOP round trip;
// - PrintCount: a PRINTCOUNT into the open printing dialog (the monitor only);
// - Dialog: a tape check request until its dialog is up and topmost, then
//   the dialog cancelled and its answer awaited.
#include <cstdio>

#include "bench/driver/Clock.h"
#include "bench/driver/Measures.h"
#include "bench/driver/Stats.h"
#include "framework/Handle.h"

namespace lmbench {

namespace {

bool Repeat(Work work, Session& session, int n, std::vector<double>& us) {
    static int next = 1;
    switch (work) {
    case Work::Nop: return NopRoundTrips(session, n, us);
    case Work::PrintCount: return PrintCounts(session, n, next, us);
    case Work::Dialog:
        for (int i = 0; i < n; ++i) {
            const double one = DialogUp(session, L"lmbench trace " + std::to_wstring(next++));
            if (one < 0) return false;
            us.push_back(one);
        }
        return true;
    }
    return false;
}

const char* WorkName(Work work) {
    switch (work) {
    case Work::Nop: return "NOP round trip";
    case Work::PrintCount: return "PRINTCOUNT round trip";
    case Work::Dialog: return "tape check to dialog up";
    }
    return "?";
}

}  // namespace

int RunWorkload(Work work, Target target, int n) {
    std::unique_ptr<Session> session = Session::Start(target);
    std::vector<double> us;
    const bool opened = session && (work != Work::PrintCount || OpenPrintingDialog(*session, L"lmbench trace"));
    if (!opened || !Repeat(work, *session, work == Work::Dialog ? 3 : 200, us)) {
        std::fprintf(stderr, "lmbench: the %s did not start or answer\n", TargetName(target));
        return 1;
    }
    us.clear();
    const CHandle begin(::CreateEventW(nullptr, TRUE, FALSE, L"lmbench-workload-begin"));
    const int64_t start = Ticks();
    const bool ok = Repeat(work, *session, n, us);
    const double elapsed = UsSince(start);
    const CHandle end(::CreateEventW(nullptr, TRUE, FALSE, L"lmbench-workload-end"));
    session->Exit();
    if (!ok) {
        std::fprintf(stderr, "lmbench: the %s stopped answering\n", TargetName(target));
        return 1;
    }
    std::printf("%s, %s: %d in %.0f ms, median %.0f us (pid %lu)\n", TargetName(target), WorkName(work), n,
                elapsed / 1000, Median(us), session->Pid());
    return 0;
}

}  // namespace lmbench
