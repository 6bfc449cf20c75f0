// PRINTCOUNT into an open printing dialog: each one is a send from the
// monitor's main thread to the dialog's thread and a repaint of the count.
// Measured on one monitor against its own NOP, in alternating blocks.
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

void MeasurePrintCount(const Options& options, Report& report) {
    const char* figure = "PRINTCOUNT into open printing dialog, median";
    std::unique_ptr<Session> session = Session::Start(Target::Monitor);
    if (!session) {
        report.Add({figure, "", "", "", "", Verdict::Failed});
        report.Note("printcount: the monitor did not start");
        return;
    }
    const HWND dialog = OpenPrintingDialog(*session, L"lmbench printing");
    if (!dialog) {
        report.Add({figure, "", "", "", "", Verdict::Failed});
        report.Note("printcount: the printing dialog did not come up");
        return;
    }
    std::vector<double> nops, counts, warmup;
    int next = 1;
    bool ok = NopRoundTrips(*session, 200, warmup) && PrintCounts(*session, 200, next, warmup);
    for (int block = 0; ok && block < options.printCountBlocks; ++block) {
        if (block % 2 == 0) {
            ok = NopRoundTrips(*session, options.printCountPerBlock, nops) &&
                 PrintCounts(*session, options.printCountPerBlock, next, counts);
        } else {
            ok = PrintCounts(*session, options.printCountPerBlock, next, counts) &&
                 NopRoundTrips(*session, options.printCountPerBlock, nops);
        }
    }
    // The dialog shows the last count sent: the updates did reach it.
    const std::wstring shown = ControlText(dialog, IDC_PRINTCOUNT);
    const std::wstring last = std::to_wstring((next - 1) & 0xFFFF);
    const bool reached = shown.find(last) != std::wstring::npos;
    session->Exit();
    if (!ok) {
        report.Add({figure, "", "", "", "", Verdict::Failed});
        report.Note("printcount: the monitor stopped answering");
        return;
    }
    const double nop = Median(nops), count = Median(counts);
    report.Add({Format("PRINTCOUNT into printing dialog, median (n=%d)", static_cast<int>(counts.size())),
                Format("%.0f us (monitor NOP)", nop), Format("%.0f us", count), Ratio(count, nop), "<= 2x NOP",
                reached ? AtMost(count / nop, 2.0) : Verdict::Failed});
    report.Add({"  PRINTCOUNT p99 / NOP p99 (context)", Format("%.0f us", Percentile(nops, 0.99)),
                Format("%.0f us", Percentile(counts, 0.99)), Ratio(Percentile(counts, 0.99), Percentile(nops, 0.99)),
                "", Verdict::Info});
    if (!reached) report.Note("printcount: the dialog does not show the last count sent");
}

}  // namespace lmbench
