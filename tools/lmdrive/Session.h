// A run against one monitor: sends requests over the pipe, matches the
// RESPONSE and CLOSED frames that come back, reports every request as one
// JSON line, and ends the run.
//
// How it works: frames are read only while some request is awaited; each
// frame updates the track of its id, whoever is waiting. A request is done
// when its CLOSED frame arrives: it must have exactly one RESPONSE of 1036
// bytes before that and no frame after it; anything else is reported in the
// request's "errors" and makes the run fail with kExitProtocol. A time-out,
// a broken link or a dead monitor aborts the run: the remaining lines are
// skipped and the ending runs.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/lmdrive/Commands.h"
#include "tools/lmdrive/Requests.h"

class MonitorProcess;
class Output;
class PipeServer;

struct SessionOptions {
    DWORD timeoutMs = 10000;  // per answer
    bool keep = false;        // do not wait for the monitor to end
};

class Session {
public:
    // After `exit` was answered: the monitor pauses 0.5 s, then gives dialog
    // threads that are still ending up to 5 s before it leaves; room above both.
    static constexpr DWORD kExitWaitMs = 8000;
    static constexpr DWORD kLinkLostWaitMs = 15000;  // after closing the pipe without `exit`
    static constexpr DWORD kAbortWaitMs = 2000;      // after an abort, before ending the monitor

    // A dry run has neither pipe nor monitor: requests are printed, not sent.
    Session(Output& output, SessionOptions options, PipeServer* pipe, const MonitorProcess* monitor);

    // Runs the actions in order, then ends the run. Returns the exit status.
    int Run(const std::vector<std::unique_ptr<Action>>& actions);

    bool DryRun() const { return pipe_ == nullptr; }
    DWORD MonitorProcessId() const;
    // Sends a request and returns its id (a dry run prints it instead).
    uint32_t Send(const EncodedRequest& request);
    // Waits for request `id` to be answered and released, and reports it.
    void Await(uint32_t id);
    // `send`: the request is awaited later, by `await` or at the end.
    void Remember(uint32_t id);
    // `await`: waits for the oldest remembered request.
    void AwaitOldest();
    // Records a failure (the first one sets the exit status) and prints it.
    void Fail(int status, const std::wstring& message);
    // Records a failure and abandons the remaining lines.
    [[noreturn]] void Abort(int status, const std::wstring& message);

    // The request reported last that got an answer (its code and the answer's
    // bytes), for `expect`; null before the first answer.
    struct Answer {
        int32_t code = 0;
        std::vector<uint8_t> bytes;
    };
    const Answer* LastAnswer() const { return lastAnswer_ ? &*lastAnswer_ : nullptr; }
    Output& Out() { return output_; }

private:
    struct Track {
        uint32_t id = 0;
        int32_t code = 0;
        LARGE_INTEGER sent{};
        LARGE_INTEGER closed{};
        int responses = 0;
        int closes = 0;
        std::vector<uint8_t> answer;
        std::vector<std::wstring> errors;
        bool reported = false;
    };
    struct Aborted {};

    void SetStatus(int status);
    [[noreturn]] void AbortWith(Track& track, int status, const std::wstring& error);
    void OnFrame(const std::vector<uint8_t>& message);
    void Report(Track& track);
    void ReportUnfinished();
    std::wstring LinkLostReason() const;
    void DrainFor(DWORD ms);
    void End();
    void ReportMonitorEnd(std::optional<DWORD> code, bool terminated, ULONGLONG sinceMs);

    Output& output_;
    SessionOptions options_;
    PipeServer* pipe_;
    const MonitorProcess* monitor_;
    uint32_t nextId_ = 1;
    std::map<uint32_t, Track> tracks_;
    std::deque<uint32_t> remembered_;
    std::optional<Answer> lastAnswer_;
    bool exitAnswered_ = false;
    bool aborted_ = false;
    int status_ = 0;
    LARGE_INTEGER frequency_{};
};
