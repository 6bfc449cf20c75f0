// lmkit.exe, the test kit's runner (run-tests.cmd calls it):
//   lmkit KIT-FOLDER [WORD ...]
// runs the kit's tests (only those whose program or name holds one of the
// WORDs, when given) from KIT-FOLDER\bin.
//
// How it works:
//   1. The tests come from KIT-FOLDER\tests.txt (Manifest.h); each runs in a
//      process of its own, as CTest runs them on the build machine. A
//      display language other than Japanese is pointed out first.
//   2. Two workers take the tests in order. A test that holds the desktop
//      (windows, foreground, pictures) waits until no other such test runs;
//      windowless tests run beside it.
//   3. A line per test as it ends: "ok", "skip" with its reason, or "FAIL"
//      with the reason and the last lines of its output.
//   4. At the end: the skips counted, then "N passed, N failed"; the JUnit
//      report testkit-report.xml beside the runner's .cmd; exit code 0 when
//      none failed.
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testkit/Manifest.h"
#include "testkit/Report.h"
#include "testkit/Run.h"

namespace {

constexpr size_t kWorkers = 2;
constexpr size_t kFailureLines = 25;

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::string LastLines(const std::string& text, size_t count) {
    size_t at = text.size();
    for (size_t found = 0; at > 0 && found <= count;) {
        if (text[--at] == '\n') ++found;
    }
    return text.substr(at == 0 ? 0 : at + 1);
}

bool Selected(const KitTest& test, const std::vector<std::wstring>& words) {
    if (words.empty()) return true;
    return std::any_of(words.begin(), words.end(), [&](const std::wstring& word) {
        return test.name.find(word) != std::wstring::npos || test.program.find(word) != std::wstring::npos;
    });
}

class Schedule {
public:
    Schedule(const std::vector<KitTest>& tests, const std::wstring& bin, const std::wstring& scratch)
        : tests_(tests), bin_(bin), scratch_(scratch), results_(tests.size()) {}

    void Work() {
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The first test not taken that may run now: any, unless it
                // holds the desktop while another such test runs.
                for (;;) {
                    index = tests_.size();
                    bool left = false;
                    for (size_t i = 0; i < tests_.size(); ++i) {
                        if (taken(i)) continue;
                        left = true;
                        if (!tests_[i].desktop || !desktopBusy_) {
                            index = i;
                            break;
                        }
                    }
                    if (!left) return;
                    if (index < tests_.size()) break;
                    changed_.wait(lock);
                }
                taken_.push_back(index);
                if (tests_[index].desktop) desktopBusy_ = true;
            }
            const KitTest& test = tests_[index];
            RunResult result;
            if (!test.skipReason.empty()) {
                result.outcome = RunResult::Outcome::Skipped;
                result.reason = test.skipReason;
            } else {
                result = RunTest(test, bin_, scratch_);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (test.desktop) desktopBusy_ = false;
            Print(test, result);
            results_[index] = std::move(result);
            changed_.notify_all();
        }
    }

    const std::vector<RunResult>& Results() const { return results_; }

private:
    bool taken(size_t i) const { return std::find(taken_.begin(), taken_.end(), i) != taken_.end(); }

    static void Print(const KitTest& test, const RunResult& r) {
        const std::string name = Narrow(test.name);
        switch (r.outcome) {
        case RunResult::Outcome::Passed: std::printf("ok    %s (%.1f s)\n", name.c_str(), r.seconds); break;
        case RunResult::Outcome::Skipped: std::printf("skip  %s: %s\n", name.c_str(), Narrow(r.reason).c_str()); break;
        case RunResult::Outcome::Failed:
            std::printf("FAIL  %s: %s (%.1f s)\n", name.c_str(), Narrow(r.reason).c_str(), r.seconds);
            std::string tail = LastLines(r.output, kFailureLines);
            for (size_t at = 0; at < tail.size();) {
                const size_t end = std::min(tail.find('\n', at), tail.size());
                std::printf("      | %s\n", tail.substr(at, end - at).c_str());
                at = end + 1;
            }
            break;
        }
        std::fflush(stdout);
    }

    const std::vector<KitTest>& tests_;
    std::wstring bin_, scratch_;
    std::vector<RunResult> results_;
    std::vector<size_t> taken_;
    bool desktopBusy_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lmkit KIT-FOLDER [WORD ...]\n");
        return 2;
    }
    std::wstring kit = argv[1];
    if (!kit.empty() && kit.back() != L'\\' && kit.back() != L'/') kit += L'\\';
    std::vector<std::wstring> words(argv + 2, argv + argc);

    std::wstring error;
    std::vector<KitTest> tests = ReadManifest(kit + L"tests.txt", error);
    if (tests.empty()) {
        std::fprintf(stderr, "lmkit: %s\n", error.empty() ? "no tests" : Narrow(error).c_str());
        return 2;
    }
    tests.erase(std::remove_if(tests.begin(), tests.end(), [&](const KitTest& t) { return !Selected(t, words); }),
                tests.end());

    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring scratch = std::wstring(temp) + L"lmkit-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    ::CreateDirectoryW(scratch.c_str(), nullptr);

    std::printf("lmkit: %zu tests from %s\n", tests.size(), Narrow(kit).c_str());
    // The suite expects the monitor's own Japanese dialogs (README.txt).
    if (PRIMARYLANGID(::GetUserDefaultUILanguage()) != LANG_JAPANESE)
        std::printf(
            "lmkit: the display language is not Japanese (0x%04x): the monitor shows the English pack's "
            "dialogs here, and the tests that read its Japanese texts fail\n",
            ::GetUserDefaultUILanguage());
    std::fflush(stdout);
    Schedule schedule(tests, kit + L"bin\\", scratch);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < kWorkers; ++i) workers.emplace_back([&schedule] { schedule.Work(); });
    for (std::thread& worker : workers) worker.join();
    ::RemoveDirectoryW(scratch.c_str());

    size_t passed = 0, failed = 0, skipped = 0;
    for (const RunResult& r : schedule.Results()) {
        if (r.outcome == RunResult::Outcome::Passed) ++passed;
        if (r.outcome == RunResult::Outcome::Failed) ++failed;
        if (r.outcome == RunResult::Outcome::Skipped) ++skipped;
    }
    const std::wstring report = kit + L"testkit-report.xml";
    if (!WriteJUnitReport(report, tests, schedule.Results()))
        std::printf("lmkit: cannot write %s\n", Narrow(report).c_str());
    else
        std::printf("lmkit: report in %s\n", Narrow(report).c_str());
    std::printf("%zu skipped\n%zu passed, %zu failed\n", skipped, passed, failed);
    return failed == 0 ? 0 : 1;
}
