// Watches a set of windows of another process and records the order in which
// they stop being visible. A thread of its own samples all of them in a tight
// loop, so two windows hidden one after the other by separate sends are seen
// in that order; a sample that finds a later window hidden while an earlier
// one is still visible is recorded as an inversion.
#pragma once
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

class HideOrder {
public:
    // `windows` in the order they are expected to be hidden.
    explicit HideOrder(std::vector<HWND> windows) : m_windows(std::move(windows)) {
        m_thread = std::thread([this] { Run(); });
    }
    ~HideOrder() { Stop(); }
    HideOrder(const HideOrder&) = delete;
    HideOrder& operator=(const HideOrder&) = delete;

    // Stops sampling (bounded: the sampler checks the flag on every pass).
    void Stop() {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
    }
    // True once every window has been seen hidden.
    bool AllHidden() const { return m_allHidden.load(); }
    // Samples in which a window was hidden while one expected before it was not.
    int Inversions() const { return m_inversions.load(); }
    // Samples in which some but not all windows were hidden: evidence that the
    // sampler saw the windows go one at a time.
    int PartialSamples() const { return m_partial.load(); }

private:
    void Run() {
        const ULONGLONG deadline = ::GetTickCount64() + 30000;  // bounded even if never stopped
        std::vector<bool> hidden(m_windows.size());
        while (!m_stop.load() && ::GetTickCount64() < deadline) {
            size_t count = 0;
            for (size_t i = 0; i < m_windows.size(); ++i) {
                // The style alone: one look-up per window keeps the samples close.
                hidden[i] = (::GetWindowLongPtrW(m_windows[i], GWL_STYLE) & WS_VISIBLE) == 0;
                if (hidden[i]) ++count;
            }
            for (size_t i = 1; i < hidden.size(); ++i) {
                if (hidden[i] && !hidden[i - 1]) {
                    ++m_inversions;
                    break;
                }
            }
            if (count > 0 && count < hidden.size()) ++m_partial;
            if (count == hidden.size()) {
                m_allHidden.store(true);
                return;
            }
        }
    }

    std::vector<HWND> m_windows;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_allHidden{false};
    std::atomic<int> m_inversions{0};
    std::atomic<int> m_partial{0};
};
