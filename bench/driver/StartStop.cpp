// Start-up (process creation to the first answer) and shutdown (the EXIT
// answer to the process gone), the bare floor and the monitor in alternating
// order, the design floor after them, a fresh process each time.
#include <array>

#include "bench/driver/Clock.h"
#include "bench/driver/Measures.h"
#include "bench/driver/Stats.h"
#include "link/Records.h"
#include "link/RequestCodes.h"

namespace lmbench {

namespace {

// One start and stop; false when either failed.
bool StartAndStop(Target target, double& startUs, double& stopUs) {
    int64_t launched = 0;
    std::unique_ptr<Session> session = Session::Start(target, &launched);
    if (!session || !session->CallCode(LMCMD_NOP)) return false;
    startUs = UsSince(launched);
    return session->Exit(&stopUs);
}

}  // namespace

void MeasureStartStop(const Options& options, Report& report) {
    const std::array<Target, 3> targets = {Target::Floor, Target::Monitor, Target::FloorDesign};
    std::array<std::vector<double>, 3> starts, stops;
    for (int round = 0; round < options.startRounds; ++round) {
        for (size_t k = 0; k < targets.size(); ++k) {
            const size_t t = (round % 2 == 1 && k < 2) ? 1 - k : k;
            double startUs = 0, stopUs = 0;
            if (!StartAndStop(targets[t], startUs, stopUs)) {
                report.Add({"start-up / shutdown", "", "", "", "", Verdict::Failed});
                report.Note(Format("start-up: the %s did not start, answer or end", TargetName(targets[t])));
                return;
            }
            starts[t].push_back(startUs);
            stops[t].push_back(stopUs);
        }
    }
    const double floorStart = Median(starts[0]), monitorStart = Median(starts[1]);
    report.Add({Format("start-up to first answer, median (n=%d)", options.startRounds),
                Format("%.1f ms (bare floor)", floorStart / 1000), Format("%.1f ms", monitorStart / 1000),
                Ratio(monitorStart, floorStart), "<= 1.1x bare floor", AtMost(monitorStart / floorStart, 1.1)});
    const double designStart = Median(starts[2]);
    report.Add({Format("  %s (context)", TargetName(targets[2])), Format("%.1f ms", designStart / 1000), "",
                Ratio(monitorStart, designStart), "", Verdict::Info});
    const double stopMedian = Median(stops[1]), stopMax = Percentile(stops[1], 1.0);
    report.Add({Format("shutdown, EXIT answer to process gone, median (n=%d)", options.startRounds),
                Format("%.1f ms (bare floor, no pause)", Median(stops[0]) / 1000), Format("%.1f ms", stopMedian / 1000),
                "", "500 ms + <= 50 ms", AtMost(stopMedian, 550e3)});
    report.Add({"  shutdown, slowest", "", Format("%.1f ms", stopMax / 1000), "", "", Verdict::Info});
}

}  // namespace lmbench
