// lmbench: the monitor's performance figures against the floor program,
// measured side by side in one run, printed as a table.
//
//   lmbench [--quick] [--only NAME]...
//     --quick  about a tenth of the counts, for a quick look (figures noisier)
//     --only   run only the named measurements: roundtrip, throughput,
//              printcount, startstop, dialog, memory
//   lmbench --workload [printcount|dialog:]echo|floor|design|monitor N
//     N sequential NOPs (or PRINTCOUNTs into the monitor's printing dialog, or
//     tape check dialogs) against one program, fenced for a trace (Workload.cpp)
// Exit code: 0 when every target was met, 1 when one was missed or failed.
#include <windows.h>
#include <timeapi.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "bench/driver/Measures.h"

namespace {

struct Measurement {
    const char* name;
    void (*run)(const lmbench::Options&, lmbench::Report&);
};

const Measurement kMeasurements[] = {
    {"roundtrip", &lmbench::MeasureRoundTrip},   {"throughput", &lmbench::MeasureThroughput},
    {"printcount", &lmbench::MeasurePrintCount}, {"startstop", &lmbench::MeasureStartStop},
    {"dialog", &lmbench::MeasureDialogUp},       {"memory", &lmbench::MeasureMemory},
};

lmbench::Options QuickOptions() {
    lmbench::Options o;
    o.rounds = 4;
    o.nopPerRound = 250;
    o.throughputRounds = 3;
    o.throughputRequests = 2000;
    o.printCountPerBlock = 150;
    o.startRounds = 5;
    o.dialogRounds = 5;
    o.memoryRequests = 10000;
    o.memoryCycles = 100;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        lmbench::Options options;
        std::set<std::string> only;
        if (argc == 4 && std::strcmp(argv[1], "--workload") == 0) {
            std::string name = argv[2];
            lmbench::Work work = lmbench::Work::Nop;
            if (name == "printcount") {
                work = lmbench::Work::PrintCount;
                name = "monitor";
            } else if (name.rfind("dialog:", 0) == 0) {
                work = lmbench::Work::Dialog;
                name = name.substr(7);
            }
            const lmbench::Target target = name == "echo"     ? lmbench::Target::Echo
                                           : name == "floor"  ? lmbench::Target::Floor
                                           : name == "design" ? lmbench::Target::FloorDesign
                                                              : lmbench::Target::Monitor;
            int count = 0;
            const char* const countText = argv[3];
            const char* const countEnd = countText + std::strlen(countText);
            const auto [end, error] = std::from_chars(countText, countEnd, count);
            if (error != std::errc() || end != countEnd || count < 0) {
                std::fprintf(stderr, "lmbench: the workload's count is not a number: %s\n", countText);
                return 2;
            }
            return lmbench::RunWorkload(work, target, count);
        }
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0) {
                options = QuickOptions();
            } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
                only.insert(argv[++i]);
            } else {
                std::fprintf(stderr,
                             "usage: lmbench [--quick] [--only roundtrip|throughput|printcount|startstop|"
                             "dialog|memory]...\n");
                return 2;
            }
        }
        // Millisecond sleeps while watching for dialogs.
        ::timeBeginPeriod(1);
        lmbench::Report report;
        for (const Measurement& m : kMeasurements) {
            if (!only.empty() && !only.contains(m.name)) continue;
            std::fprintf(stderr, "lmbench: %s...\n", m.name);
            m.run(options, report);
        }
        ::timeEndPeriod(1);
        return report.Print() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lmbench: %s\n", e.what());
        return 1;
    }
}
