// The benchmark's measurements. Each runs the floor program and the monitor
// side by side, interleaving their runs, and adds its rows to the report.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "bench/driver/Report.h"
#include "bench/driver/Session.h"

namespace lmbench {

struct Options {
    int rounds = 10;         // interleaved rounds of the round trip
    int nopPerRound = 1000;  // sequential NOPs per target and round
    int throughputRounds = 5;
    int throughputRequests = 10000;  // per target and round
    int window = 32;                 // requests in flight when pipelined
    int printCountPerBlock = 500;    // PRINTCOUNT and NOP alternate in blocks
    int printCountBlocks = 4;
    int startRounds = 15;   // start-up and shutdown
    int dialogRounds = 15;  // request to dialog up and topmost
    int memoryRequests = 100000;
    int memoryCycles = 1000;  // dialog open and close
};

// Sequential NOP round trips: median and p99, monitor against floor and echo.
void MeasureRoundTrip(const Options& options, Report& report);
// Pipelined NOPs with `window` in flight: requests per second.
void MeasureThroughput(const Options& options, Report& report);
// PRINTCOUNT into an open printing dialog against a NOP, on one monitor.
void MeasurePrintCount(const Options& options, Report& report);
// Process start to first answer; EXIT answer to process gone.
void MeasureStartStop(const Options& options, Report& report);
// Tape check request to its dialog visible and topmost.
void MeasureDialogUp(const Options& options, Report& report);
// Private bytes and handles after start, requests and dialog cycles.
void MeasureMemory(const Options& options, Report& report);

// What a traced workload repeats between its two named events.
enum class Work { Nop, PrintCount, Dialog };
// n repetitions of `work` against one target between two named events, for a
// trace of the wine server's requests; prints the time taken. Exit code 0 or 1.
int RunWorkload(Work work, Target target, int n);

// Runs n sequential NOP round trips, appending each time in microseconds;
// false when one was not answered in time.
bool NopRoundTrips(Session& session, int n, std::vector<double>& us);
// Sends n PRINTCOUNTs (counts from `next` on), appending each round trip.
bool PrintCounts(Session& session, int n, int& next, std::vector<double>& us);
// Opens the printing dialog with this caption: its window, or null.
HWND OpenPrintingDialog(Session& session, const std::wstring& caption);
// One tape check request to its dialog up and topmost, in microseconds; the
// dialog is then cancelled and its answer awaited. Negative on failure.
double DialogUp(Session& session, const std::wstring& caption);

}  // namespace lmbench
