// Many monitors at once, as on a busy shared desktop: rounds of 30 monitors,
// each run by its own lmdrive with the same short job (a printing dialog with
// sheet counts and cancel, the embossing dialog, a tape feed opened and
// closed, the exit). Every job ends with exit 0; a failure names its round and
// job and shows lmdrive's output and the link's trace of that job's monitor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LinkTestSupport.h"
#include "tests/support/Process.h"

namespace {

constexpr int kRounds = 3;
constexpr int kJobs = 30;
constexpr DWORD kJobMs = 240000;

// lmdrive's bound on the monitor's connection and on each answer is 30 s, not
// its default 10 s: 30 monitors starting at once on a loaded 2-core bench took
// longer than 10 s to connect (measured: one of 90).
const std::vector<std::wstring> kJob = {
    L"--timeout",
    L"30000",
    L"getuser",
    L"printing title=\"並列テスト\" count=1",
    L"printcount count=2",
    L"printcount count=3",
    L"enablecancel value=1",
    L"getcancel",
    L"dakokuprint",
    L"tapefeed title=\"送り\" mode=1 close=0",
    L"tapefeed title=\"送り\" mode=1 close=1",
    L"exit",
};

// The link's trace of the monitor that lmdrive names in its first line of
// stderr ("... monitor process <pid> connected ..."); empty when there is none.
std::string MonitorTrace(const std::wstring& folder, const std::string& lmdriveErr) {
    const std::string tag = "monitor process ";
    const size_t at = lmdriveErr.find(tag);
    if (at == std::string::npos) return {};
    const unsigned long pid = std::strtoul(lmdriveErr.c_str() + at + tag.size(), nullptr, 10);
    return ReadFileBytes(folder + L"\\" + std::to_wstring(pid) + L".log");
}

long long MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(ManyMonitors, ThirtyJobsAtOnceThreeRounds) {
    const std::wstring lmdrive = ModuleDir() + L"lmdrive.exe";
    // Every monitor traces its link, so that a job that fails shows where its
    // last request went (read, posted, answered) without a run again.
    const TempFolder folder(L"lmmany");
    const std::wstring& traces = folder.path();
    ASSERT_FALSE(traces.empty());
    const ScopedEnv trace(L"LM_LINK_TRACE", traces);
    const auto start = std::chrono::steady_clock::now();
    for (int round = 1; round <= kRounds; ++round) {
        const auto roundStart = std::chrono::steady_clock::now();
        std::vector<ProcessResult> results(kJobs);
        {
            std::vector<std::jthread> jobs;
            jobs.reserve(kJobs);
            for (int j = 0; j < kJobs; ++j)
                jobs.emplace_back([&, j] { results[static_cast<size_t>(j)] = RunProgram(lmdrive, kJob, kJobMs); });
        }
        int failed = 0;
        DWORD slowest = 0;
        for (int j = 0; j < kJobs; ++j) {
            const ProcessResult& r = results[static_cast<size_t>(j)];
            slowest = std::max(slowest, r.ms);
            if (r.exitCode == 0 && !r.timedOut) continue;
            ++failed;
            ADD_FAILURE() << "round " << round << ", job " << j + 1 << ": exit " << r.exitCode
                          << (r.timedOut ? " (timed out)" : "") << " after " << r.ms << " ms\nstdout:\n"
                          << r.out << "stderr:\n"
                          << r.err << "the link's trace of its monitor:\n"
                          << MonitorTrace(traces, r.err);
        }
        std::printf("round %d: %d of %d jobs failed, slowest %lu ms, round %lld ms\n", round, failed, kJobs,
                    static_cast<unsigned long>(slowest), MillisSince(roundStart));
        std::fflush(stdout);
    }
    std::printf("%d rounds in %lld ms\n", kRounds, MillisSince(start));
}
