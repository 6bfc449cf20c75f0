/*
 * Waits for a process to fall back to its idle thread count before reading its resource figures,
 * and turns such figures into text.
 */
#include "tests/reliability/MonitorProbe.h"

#include <cstdio>

lmbench::ProcessStats SettledStats(DWORD pid, DWORD idleThreads) {
    const bool idle = lmbench::WaitThreadsAtMost(pid, idleThreads, 30000);
    ::Sleep(300);
    lmbench::ProcessStats stats = lmbench::ReadProcessStats(pid);
    // After a timed-out wait the figures are still filled in, but ok turns false.
    stats.ok = stats.ok && idle;
    return stats;
}

std::string Describe(const lmbench::ProcessStats& stats) {
    char text[96];
    // For example, 3145728 private bytes print as 3.00 MB.
    std::snprintf(text, sizeof text, "%.2f MB, %lu handles, %lu threads",
                  static_cast<double>(stats.privateBytes) / 1048576.0, stats.handles, stats.threads);
    return text;
}
