// Test support for the viewer liaison: the stand-in viewer in the system
// directory, its settings (environment variables the monitor passes on), its
// event log, the monitor's window, and ending stand-ins a test left running.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/LinkTestSupport.h"
#include "tests/support/MonitorWindow.h"

// Copies ZemBmpViewer.exe from beside the test program into the system
// directory unless the same file is there already.
bool InstallStandIn();
std::wstring SystemStandInPath();
// For a failure message when the monitor could not start the viewer: whether
// the stand-in's file is in the system directory, and whether the test itself
// can start it from there at this moment (suspended, and ended at once, so it
// never runs), with the system's error code where not.
std::string DescribeStandInStart();

// One line of the stand-in's log: its kind ("start", "recv", ...) and its
// key=value fields; for "start", cmdline holds the rest of the line verbatim.
struct StandInEvent {
    std::wstring kind;
    std::map<std::wstring, std::wstring> fields;
    std::wstring cmdline;
    long long Number(const std::wstring& key) const;  // decimal or 0x hex
};

class StandInLog {
public:
    explicit StandInLog(std::wstring path) : m_path(std::move(path)) {}
    const std::wstring& Path() const { return m_path; }
    std::vector<StandInEvent> Read() const;
    std::vector<StandInEvent> ReadKind(const std::wstring& kind) const;
    // Polls until pred holds for the events read; false on time-out.
    bool WaitFor(const std::function<bool(const std::vector<StandInEvent>&)>& pred, DWORD timeoutMs) const;
    // Waits until at least count events of the kind are in; false on time-out.
    bool WaitForCount(const std::wstring& kind, size_t count, DWORD timeoutMs) const;

private:
    std::wstring m_path;
};

// Sets STANDIN_<key> variables for the monitor to pass on (ScopedEnv each);
// every one is restored when it goes.
class StandInEnvironment {
public:
    StandInEnvironment() = default;
    StandInEnvironment(const StandInEnvironment&) = delete;
    StandInEnvironment& operator=(const StandInEnvironment&) = delete;
    ~StandInEnvironment();  // restores the variables, the last set first
    void Set(const std::wstring& key, const std::wstring& value);

private:
    std::vector<std::unique_ptr<ScopedEnv>> m_settings;
};

// Whether the process with this id still runs.
bool IsProcessRunning(DWORD pid);
// Waits until the process has ended; false on time-out.
bool WaitProcessGone(DWORD pid, DWORD timeoutMs);
// Ends the stand-in with this id (only when that process is the stand-in).
void EndStandIn(DWORD pid);
// Ends every stand-in named in the log's start lines that still runs.
void EndStandIns(const StandInLog& log);

// Takes the stand-in out of the system directory and puts it back when it goes.
class StandInRemoved {
public:
    StandInRemoved();
    ~StandInRemoved();
    StandInRemoved(const StandInRemoved&) = delete;
    StandInRemoved& operator=(const StandInRemoved&) = delete;
    bool Ok() const { return m_ok; }

private:
    std::wstring m_aside;
    bool m_ok = false;
};
