// A tape check request to its dialog visible and topmost, watched from
// outside, the monitor against the design floor: it shows the same template
// from a thread of its own with a call-window hook on that thread and takes
// the foreground joined to the foreground window's input; the bare floor does
// neither. Each dialog is then cancelled and its answer awaited.
#include <array>

#include "bench/driver/Clock.h"
#include "bench/driver/Measures.h"
#include "bench/driver/Stats.h"
#include "bench/driver/WindowPoll.h"
#include "link/Records.h"
#include "link/RequestCodes.h"

namespace lmbench {

double DialogUp(Session& session, const std::wstring& caption) {
    LMREQ_TAPECHECK request{};
    request.nCmd = LMCMD_TAPECHECK;
    caption.copy(request.szCaption, caption.size());
    request.nSetWidth = 263;
    request.nLoadedWidth = 12;
    request.bLoadedWidthMM = 1;
    const int64_t start = Ticks();
    const uint32_t id = session.Send(&request, sizeof request);
    if (id == 0) return -1;
    const HWND dialog = WaitDialog(caption, session.Pid(), true, 10000);
    const double us = UsSince(start);
    if (!dialog) return -1;
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return session.Await(id) ? us : -1;
}

void MeasureDialogUp(const Options& options, Report& report) {
    // The anchor and the monitor first: they swap places in odd rounds.
    const std::array<Target, 3> targets = {Target::FloorDesign, Target::Monitor, Target::Floor};
    std::array<std::unique_ptr<Session>, 3> sessions;
    std::array<std::vector<double>, 3> samples;
    for (size_t t = 0; t < targets.size(); ++t) {
        sessions[t] = Session::Start(targets[t]);
        if (!sessions[t] || DialogUp(*sessions[t], L"lmbench warm-up") < 0) {
            report.Add({"tape check request to dialog up, topmost", "", "", "", "", Verdict::Failed});
            report.Note(Format("dialog: the %s did not show its dialog", TargetName(targets[t])));
            return;
        }
    }
    for (int round = 0; round < options.dialogRounds; ++round) {
        for (size_t k = 0; k < targets.size(); ++k) {
            const size_t t = (round % 2 == 1 && k < 2) ? 1 - k : k;
            const double us = DialogUp(*sessions[t], L"lmbench check " + std::to_wstring(round));
            if (us < 0) {
                report.Add({"tape check request to dialog up, topmost", "", "", "", "", Verdict::Failed});
                report.Note(Format("dialog: the %s did not show or end its dialog", TargetName(targets[t])));
                return;
            }
            samples[t].push_back(us);
        }
    }
    for (auto& s : sessions) s->Exit();
    const double floorUs = Median(samples[0]), monitorUs = Median(samples[1]);
    report.Add({Format("tape check request to dialog up + topmost, median (n=%d)", options.dialogRounds),
                Format("%.1f ms (design floor)", floorUs / 1000), Format("%.1f ms", monitorUs / 1000),
                Ratio(monitorUs, floorUs), "<= 1.0x design floor", AtMost(monitorUs / floorUs, 1.0)});
    const double bareUs = Median(samples[2]);
    report.Add({Format("  %s (context)", TargetName(targets[2])), Format("%.1f ms", bareUs / 1000), "",
                Ratio(monitorUs, bareUs), "", Verdict::Info});
}

}  // namespace lmbench
