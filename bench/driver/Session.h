// One program under measurement on a fresh link pipe: the monitor, the floor
// program in window mode, or the floor program as a raw pipe echo. Requests
// go out one frame at a time; answers are matched by id, and the monitor's
// release frames that follow its answers are counted and skipped.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/host/LinkHost.h"

namespace lmbench {

// FloorDesign: the floor plus three steps of the design that cost time of
// their own: its main window a hidden child of the desktop (not message-only),
// a CLOSED frame after each answer (the link writes one when the monitor
// releases a request) and the input attachment when a dialog takes the
// foreground.
enum class Target { Echo, Floor, FloorDesign, Monitor };
const char* TargetName(Target target);

class Session {
public:
    // Starts the target beside this program; null when it does not come up.
    // `launchTicks`, when given, receives the clock just before the process
    // was created (the pipe exists by then, as it does for the spooler side).
    static std::unique_ptr<Session> Start(Target target, int64_t* launchTicks = nullptr);

    Target Kind() const { return m_target; }
    DWORD Pid() const { return m_host.Pid(); }
    HANDLE Process() const { return m_host.Process(); }
    LinkHost& Host() { return m_host; }

    // Sends a request record and waits (bounded) for its answer; false on
    // time-out or a broken pipe. `handled` gets the answer's nHandled.
    bool Call(const void* request, size_t length, int32_t* handled = nullptr, DWORD timeoutMs = 10000);
    bool CallCode(int32_t code, int32_t* handled = nullptr, DWORD timeoutMs = 10000);
    // Sends without waiting; returns the id (0 on failure).
    uint32_t Send(const void* request, size_t length);
    // Waits for the answer of `id`; answers of other ids read meanwhile are
    // counted in Answered() but otherwise dropped.
    bool Await(uint32_t id, int32_t* handled = nullptr, DWORD timeoutMs = 10000);
    // Reads one frame (bounded) and counts it.
    enum class Got { Answer, Other, Nothing };
    Got ReadAnswer(uint32_t* id, DWORD timeoutMs);

    // Sends LMCMD_EXIT and waits for its answer; then waits (bounded) for the
    // process to end. `answerToGoneUs` gets the time from the answer to the
    // end of the process. False when either did not happen in time.
    bool Exit(double* answerToGoneUs = nullptr, DWORD timeoutMs = 10000);

    uint64_t Answered() const { return m_answers; }
    uint64_t Released() const { return m_releases; }

private:
    Session(Target target, std::wstring serverName) : m_target(target), m_host(std::move(serverName)) {}

    Target m_target;
    LinkHost m_host;
    uint32_t m_nextId = 1;
    uint64_t m_answers = 0;
    uint64_t m_releases = 0;
    int32_t m_lastHandled = 0;
};

// The program that a target runs and the command line it gets.
std::wstring TargetExe(Target target);
std::wstring TargetCommandLine(Target target, const std::wstring& serverName);

}  // namespace lmbench
