// The spooler side for long runs: the monitor on a fresh link pipe, requests
// written by the test, and every frame the monitor sends tallied by request
// id on a reader thread, with what each request was expected to get.
//
// How it works: the test registers each frame it sends with its Expect
// before writing it (ids count up from 1). The reader thread files every
// answer and release under the lock and wakes the waiters. Nothing is kept
// of an answer but its size, nHandled and whether its payload is all zero, so
// a hundred thousand requests cost a few megabytes.
#pragma once
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/host/LinkHost.h"

struct Expect {
    bool answered = true;      // false: the link must drop it (no answer, no release)
    int handled = -1;          // nHandled the answer must carry; -1 any
    bool zeroPayload = false;  // the 1032 payload bytes must all be 0
};

class TalliedLink {
public:
    explicit TalliedLink(size_t maxRequests);
    ~TalliedLink();  // stops the reader; the host ends the monitor if need be
    TalliedLink(const TalliedLink&) = delete;
    TalliedLink& operator=(const TalliedLink&) = delete;

    // Starts the monitor beside the test program on a fresh pipe.
    bool Start();

    // Sends a request record (wrapped in a REQUEST frame); returns its id, 0
    // when it could not be written.
    uint32_t Send(const void* request, size_t length, bool guarded, Expect expect);
    // Sends raw bytes as one pipe message under a fresh id (for frames that
    // are not well formed; the id is only for the tally).
    uint32_t SendRaw(const std::vector<uint8_t>& message, Expect expect);
    // Builds a frame header for the next id, for SendRaw.
    uint32_t NextId() const { return m_nextId; }

    // Waits until fewer than n answered requests are still waiting for their
    // answer and release; false after timeoutMs without progress.
    bool WaitOutstandingBelow(size_t n, DWORD timeoutMs);
    // Waits until request id has its answer and release; false on time-out.
    bool WaitDone(uint32_t id, DWORD timeoutMs);
    // The nHandled and first payload word of a done request.
    int32_t Handled(uint32_t id);
    int32_t Value(uint32_t id);

    // Every difference between what was expected and what came, one line
    // each (at most `limit`), for requests 1 .. last sent. Empty when all held.
    std::vector<std::string> Problems(size_t limit = 20);
    // Messages from the monitor that were not well-formed frames.
    uint64_t Malformed() const { return m_malformed.load(); }

    DWORD Pid() const { return m_host.Pid(); }
    lmbench::LinkHost& Host() { return m_host; }

private:
    struct Entry {
        Expect expect;
        bool sent = false;
        uint16_t responses = 0;
        uint16_t releases = 0;
        bool sizeOk = true;
        bool payloadZero = true;
        int32_t handled = 0;
        int32_t value = 0;
    };
    void ReadLoop();
    bool Done(const Entry& e) const { return e.responses > 0 && e.releases > 0; }

    lmbench::LinkHost m_host;
    std::vector<Entry> m_entries;  // index = id
    uint32_t m_nextId = 1;
    size_t m_waiting = 0;  // sent, expected answered, not yet done
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_malformed{0};
    std::thread m_reader;
};
