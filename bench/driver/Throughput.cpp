// Pipelined NOPs: `window` requests in flight, a new one sent as each answer
// comes in, one thread doing both. Requests per second over each round, the
// monitor against the design floor (the same two frames per request).
#include <array>
#include <memory>

#include "bench/driver/Clock.h"
#include "bench/driver/Measures.h"
#include "bench/driver/Stats.h"
#include "link/Records.h"
#include "link/RequestCodes.h"

namespace lmbench {

namespace {

// Requests per second for n pipelined NOPs; 0 when answers stopped coming.
double PipelinedRate(Session& session, int n, int window) {
    const LMREQUEST nop{LMCMD_NOP};
    int sent = 0, answered = 0;
    const int64_t start = Ticks();
    while (sent < n && sent - answered < window) {
        if (!session.Send(&nop, sizeof nop)) return 0;
        ++sent;
    }
    while (answered < n) {
        const Session::Got got = session.ReadAnswer(nullptr, 10000);
        if (got == Session::Got::Nothing) return 0;
        if (got != Session::Got::Answer) continue;
        ++answered;
        if (sent < n) {
            if (!session.Send(&nop, sizeof nop)) return 0;
            ++sent;
        }
    }
    return n / (UsSince(start) / 1e6);
}

}  // namespace

void MeasureThroughput(const Options& options, Report& report) {
    const std::array<Target, 4> targets = {Target::FloorDesign, Target::Monitor, Target::Floor, Target::Echo};
    std::array<std::unique_ptr<Session>, 4> sessions;
    std::array<std::vector<double>, 4> rates;
    for (size_t t = 0; t < targets.size(); ++t) {
        sessions[t] = Session::Start(targets[t]);
        if (!sessions[t] || PipelinedRate(*sessions[t], 1000, options.window) == 0) {
            report.Add({"NOP throughput, pipelined", "", "", "", "", Verdict::Failed});
            report.Note(Format("throughput: the %s did not start or answer", TargetName(targets[t])));
            return;
        }
    }
    for (int round = 0; round < options.throughputRounds; ++round) {
        for (size_t k = 0; k < targets.size(); ++k) {
            const size_t t = (round % 2 == 1 && k < 2) ? 1 - k : k;
            const double rate = PipelinedRate(*sessions[t], options.throughputRequests, options.window);
            if (rate == 0) {
                report.Add({"NOP throughput, pipelined", "", "", "", "", Verdict::Failed});
                report.Note(Format("throughput: the %s stopped answering", TargetName(targets[t])));
                return;
            }
            rates[t].push_back(rate);
        }
    }
    for (auto& s : sessions) s->Exit();
    const double floorRate = Median(rates[0]), monitorRate = Median(rates[1]);
    report.Add({Format("NOP throughput, %d in flight (req/s)", options.window),
                Format("%.0f (design floor)", floorRate), Format("%.0f", monitorRate), Ratio(monitorRate, floorRate),
                ">= 0.85x design floor", AtLeast(monitorRate / floorRate, 0.85)});
    for (size_t t = 2; t < targets.size(); ++t) {
        const double rate = Median(rates[t]);
        report.Add({Format("  %s (context)", TargetName(targets[t])), Format("%.0f req/s", rate), "",
                    Ratio(monitorRate, rate), "", Verdict::Info});
    }
}

}  // namespace lmbench
