// PRINTCOUNT into an open printing dialog: each one is a send from the
// monitor's main thread to the dialog's thread and a repaint of the count.
// Measured against the bare floor doing the same beside it (its printing
// template, a sent count), in blocks that alternate with NOPs, which show how
// far a send to a dialog thread is from a NOP on its own.
#include <array>
#include <memory>

#include "bench/driver/Clock.h"
#include "bench/driver/Measures.h"
#include "bench/driver/Stats.h"
#include "bench/driver/WindowPoll.h"
#include "link/Records.h"
#include "link/RequestCodes.h"
#include "res/resource.h"

namespace lmbench {

bool PrintCounts(Session& session, int n, int& next, std::vector<double>& us) {
    for (int i = 0; i < n; ++i) {
        const LMREQ_VALUE request{LMCMD_PRINTCOUNT, next++ & 0xFFFF};
        const int64_t start = Ticks();
        if (!session.Call(&request, sizeof request)) return false;
        us.push_back(UsSince(start));
    }
    return true;
}

HWND OpenPrintingDialog(Session& session, const std::wstring& caption) {
    LMREQ_PRINTING printing{};
    printing.nCmd = LMCMD_PRINTING;
    caption.copy(printing.szCaption, caption.size());
    int32_t handled = 0;
    if (!session.Call(&printing, sizeof printing, &handled) || handled != 1) return nullptr;
    return WaitDialog(caption, session.Pid(), false, 10000);
}

namespace {

std::wstring ControlText(HWND dialog, int id) {
    wchar_t text[128] = {};
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(::GetDlgItem(dialog, id), WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, 2000, &copied);
    return text;
}

}  // namespace

namespace {

// One program with its printing dialog open, and what was measured on it.
struct CountRun {
    std::unique_ptr<Session> session;
    HWND dialog = nullptr;
    int next = 1;
    std::vector<double> nops, counts;
};

// One block: NOPs then PRINTCOUNTs, or the other way round.
bool Block(CountRun& run, int n, bool nopsFirst) {
    if (nopsFirst)
        return NopRoundTrips(*run.session, n, run.nops) && PrintCounts(*run.session, n, run.next, run.counts);
    return PrintCounts(*run.session, n, run.next, run.counts) && NopRoundTrips(*run.session, n, run.nops);
}

// The dialog shows the last count sent: the updates did reach it.
bool Reached(const CountRun& run) {
    const std::wstring shown = ControlText(run.dialog, IDC_PRINTCOUNT);
    return shown.find(std::to_wstring((run.next - 1) & 0xFFFF)) != std::wstring::npos;
}

}  // namespace

void MeasurePrintCount(const Options& options, Report& report) {
    const char* figure = "PRINTCOUNT into open printing dialog, median";
    auto fail = [&](const char* why, Target target) {
        report.Add({figure, "", "", "", "", Verdict::Failed});
        report.Note(Format("printcount: the %s %s", TargetName(target), why));
    };
    // The monitor's figure is against the bare floor's, a send to a dialog
    // thread that sets the same text (the design floor's printing dialog
    // keeps its hook, which the monitor's removes once it is up); against
    // each program's own NOP for context.
    const std::array<Target, 2> targets = {Target::Monitor, Target::Floor};
    std::array<CountRun, 2> runs;
    for (size_t t = 0; t < targets.size(); ++t) {
        runs[t].session = Session::Start(targets[t]);
        if (!runs[t].session) return fail("did not start", targets[t]);
        runs[t].dialog = OpenPrintingDialog(*runs[t].session, L"lmbench printing");
        if (!runs[t].dialog) return fail("did not show its printing dialog", targets[t]);
        std::vector<double> warmup;
        if (!NopRoundTrips(*runs[t].session, 200, warmup) ||
            !PrintCounts(*runs[t].session, 200, runs[t].next, warmup)) {
            return fail("stopped answering", targets[t]);
        }
    }
    for (int block = 0; block < options.printCountBlocks; ++block) {
        for (size_t k = 0; k < targets.size(); ++k) {
            const size_t t = block % 2 == 1 ? 1 - k : k;
            if (!Block(runs[t], options.printCountPerBlock, block % 2 == 0)) {
                return fail("stopped answering", targets[t]);
            }
        }
    }
    const bool reached = Reached(runs[0]);
    const bool floorReached = Reached(runs[1]);
    for (CountRun& run : runs) run.session->Exit();

    const CountRun& m = runs[0];
    const CountRun& f = runs[1];
    const double nop = Median(m.nops), count = Median(m.counts);
    const double floorNop = Median(f.nops), floorCount = Median(f.counts);
    report.Add({Format("PRINTCOUNT into printing dialog, median (n=%d)", static_cast<int>(m.counts.size())),
                Format("%.0f us (bare floor)", floorCount), Format("%.0f us", count), Ratio(count, floorCount),
                "<= 1.15x bare floor", reached ? AtMost(count / floorCount, 1.15) : Verdict::Failed});
    report.Add({"  PRINTCOUNT / own NOP, median (context)", Format("%.0f / %.0f us", floorCount, floorNop),
                Format("%.0f / %.0f us", count, nop), Ratio(count, nop) + " (monitor)", "", Verdict::Info});
    report.Add({"  PRINTCOUNT p99 / NOP p99, monitor (context)", Format("%.0f us", Percentile(m.nops, 0.99)),
                Format("%.0f us", Percentile(m.counts, 0.99)),
                Ratio(Percentile(m.counts, 0.99), Percentile(m.nops, 0.99)), "", Verdict::Info});
    if (!reached) report.Note("printcount: the monitor's dialog does not show the last count sent");
    if (!floorReached) report.Note("printcount: the floor's dialog does not show the last count sent");
}

}  // namespace lmbench
