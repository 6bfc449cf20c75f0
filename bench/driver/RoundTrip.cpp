// Sequential NOP round trips, the monitor against the design floor (which
// writes the same CLOSED frame after each answer). Rounds alternate which of
// the two goes first, so neither profits from the other's warm caches or a
// quiet moment; the bare floor and the pipe echo follow them in every round.
#include <array>
#include <memory>

#include "bench/driver/Clock.h"
#include "bench/driver/Measures.h"
#include "bench/driver/Stats.h"
#include "link/Records.h"
#include "link/RequestCodes.h"

namespace lmbench {

bool NopRoundTrips(Session& session, int n, std::vector<double>& us) {
    const LMREQUEST nop{LMCMD_NOP};
    for (int i = 0; i < n; ++i) {
        const int64_t start = Ticks();
        if (!session.Call(&nop, sizeof nop)) return false;
        us.push_back(UsSince(start));
    }
    return true;
}

void MeasureRoundTrip(const Options& options, Report& report) {
    // The anchor and the monitor first: they swap places in odd rounds.
    const std::array<Target, 4> targets = {Target::FloorDesign, Target::Monitor, Target::Floor, Target::Echo};
    std::array<std::unique_ptr<Session>, 4> sessions;
    std::array<std::vector<double>, 4> samples;
    auto fail = [&](const char* what, Target target) {
        report.Add({"NOP round trip", "", "", "", "", Verdict::Failed});
        report.Note(Format("round trip: the %s %s", TargetName(target), what));
    };
    for (size_t t = 0; t < targets.size(); ++t) {
        sessions[t] = Session::Start(targets[t]);
        std::vector<double> warmup;
        if (!sessions[t] || !NopRoundTrips(*sessions[t], 200, warmup)) {
            return fail("did not start or answer", targets[t]);
        }
    }
    for (int round = 0; round < options.rounds; ++round) {
        for (size_t k = 0; k < targets.size(); ++k) {
            const size_t t = (round % 2 == 1 && k < 2) ? 1 - k : k;
            if (!NopRoundTrips(*sessions[t], options.nopPerRound, samples[t])) {
                return fail("stopped answering", targets[t]);
            }
        }
    }
    for (auto& s : sessions) s->Exit();

    const int n = static_cast<int>(samples[1].size());
    const double floorMedian = Median(samples[0]), monitorMedian = Median(samples[1]);
    const double floorP99 = Percentile(samples[0], 0.99), monitorP99 = Percentile(samples[1], 0.99);
    report.Add({Format("NOP round trip, median (n=%d)", n), Format("%.0f us (design floor)", floorMedian),
                Format("%.0f us", monitorMedian), Ratio(monitorMedian, floorMedian), "<= 1.15x design floor",
                AtMost(monitorMedian / floorMedian, 1.15)});
    report.Add({Format("NOP round trip, p99 (n=%d)", n), Format("%.0f us (design floor)", floorP99),
                Format("%.0f us", monitorP99), Ratio(monitorP99, floorP99), "<= 1.15x design floor",
                AtMost(monitorP99 / floorP99, 1.15)});
    for (size_t t = 2; t < targets.size(); ++t) {
        const double median = Median(samples[t]), p99 = Percentile(samples[t], 0.99);
        report.Add({Format("  %s, median / p99 (context)", TargetName(targets[t])),
                    Format("%.0f / %.0f us", median, p99), "", Ratio(monitorMedian, median) + " (median)", "",
                    Verdict::Info});
    }
}

}  // namespace lmbench
