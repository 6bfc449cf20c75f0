// Test support: the spooler side in-process, the one test spooler of the
// tests. Creates the link's pipe for a fresh server name, starts the monitor
// with that name as its whole command line, sends requests and tallies their
// answers and releases.
//
// How it works:
// 1. The pipe and the started monitor are the bench's LinkHost (bench/host),
//    over the one pipe server (tools/common/PipeServer.h).
// 2. Each request is filed under its id, with what it is expected to get,
//    before it is written; ids count up from 1. Requests go out from the
//    calling thread.
// 3. A reader thread files every frame the monitor sends under the lock and
//    wakes the waiters. Answers::Kept keeps each first answer's bytes;
//    Answers::Tallied keeps only its size, nHandled, first payload word and
//    whether the payload is all zero, so a hundred thousand requests cost a
//    few megabytes.
// 4. A FAULT frame (the monitor released a handle the link does not hold)
//    fails the running test when the spooler goes: every test of the link
//    sees a request released twice.
#pragma once
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/host/LinkHost.h"
#include "link/Records.h"

// What a request is expected to get; Spooler::Problems lists the differences.
struct Expect {
    bool answered = true;      // false: the link must drop it (no answer, no release)
    int handled = -1;          // nHandled the answer must carry; -1 any
    bool zeroPayload = false;  // the 1032 payload bytes must all be 0
};

struct SpoolerAnswer {
    bool received = false;       // a full answer arrived in time
    int responses = 0;           // answers received for the request
    int releases = 0;            // releases received for the request
    std::vector<uint8_t> bytes;  // the (first) answer's bytes, when kept
    // The answer as a record. When no full answer was kept it is a record that
    // matches no expectation (every byte 0xEE), never a read past the bytes.
    const LMRESPONSE& Response() const {
        return bytes.size() == LM_RESPONSE_SIZE ? *reinterpret_cast<const LMRESPONSE*>(bytes.data()) : Missing();
    }
    bool Done() const { return responses > 0 && releases > 0; }  // answered and released
    int32_t Handled() const { return received ? handled : Missing().nHandled; }
    int32_t Value() const { return received ? value : Missing().nValue; }
    // Every byte of the kept answer from `from` on is 0 (by default all but nHandled).
    bool PayloadIsZero(size_t from = 4) const {
        for (size_t i = from; i < bytes.size(); ++i)
            if (bytes[i] != 0) return false;
        return true;
    }
    static const LMRESPONSE& Missing();

    int32_t handled = 0;  // the answer's first two words, kept either way
    int32_t value = 0;
};

class Spooler {
public:
    enum class Answers { Kept, Tallied };
    explicit Spooler(Answers answers = Answers::Kept);
    // Closes the pipe, waits (bounded) for the monitor, terminates it if need
    // be; a FAULT frame seen fails the running test.
    ~Spooler();
    Spooler(const Spooler&) = delete;
    Spooler& operator=(const Spooler&) = delete;

    // Starts the monitor at exePath (default: LabelMonitor.exe beside the test)
    // and waits for it to connect. False on failure.
    bool Start(const std::wstring& exePath = L"", DWORD connectMs = 15000);

    // Sends one request record; returns its id (0 when it could not be sent).
    uint32_t SendBytes(const void* request, size_t length, bool guarded = false, Expect expect = {});
    template <class T>
    uint32_t Send(const T& request, bool guarded = false) {
        return SendBytes(&request, sizeof request, guarded);
    }
    // Sends raw bytes as one pipe message under the next id (for frames that
    // are not well formed; the id is only for the tally).
    uint32_t SendRaw(const std::vector<uint8_t>& message, Expect expect);
    uint32_t NextId();

    // Waits until request id is answered and released (or the time-out passes).
    SpoolerAnswer Await(uint32_t id, DWORD timeoutMs = 10000);
    // Send then Await.
    template <class T>
    SpoolerAnswer Call(const T& request, DWORD timeoutMs = 10000) {
        return Await(Send(request), timeoutMs);
    }
    SpoolerAnswer CallCode(int32_t code, DWORD timeoutMs = 10000);
    // Waits until fewer than n requests expected to be answered still wait
    // for their answer and release; false after timeoutMs without progress.
    bool WaitOutstandingBelow(size_t n, DWORD timeoutMs);

    // Every difference between what was expected and what came, one line
    // each (at most `limit`), for every request sent. Empty when all held.
    std::vector<std::string> Problems(size_t limit = 20);
    // Messages from the monitor that were not well-formed frames of a request sent.
    uint64_t Malformed() const { return m_malformed.load(); }
    // FAULT frames: releases of a handle the link did not hold.
    uint64_t Faults() const { return m_faults.load(); }

    // Closes the pipe: the monitor sees the spooler side gone.
    void Disconnect();
    // Waits for the monitor to end: its exit code, or -1 on time-out.
    int WaitMonitorExit(DWORD timeoutMs);
    DWORD MonitorPid() const { return m_host.Pid(); }
    HANDLE MonitorProcess() const { return m_host.Process(); }
    const std::wstring& ServerName() const { return m_host.ServerName(); }

private:
    struct Entry {
        Expect expect;
        SpoolerAnswer answer;
        bool sizeOk = true;
        bool payloadZero = true;
    };
    uint32_t Register(Expect expect);
    void ReadLoop();
    void File(const lmbench::FrameView& frame);
    static bool Done(const Entry& e) { return e.answer.responses > 0 && e.answer.releases > 0; }

    const Answers m_keep;
    lmbench::LinkHost m_host;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
    std::mutex m_lock;  // guards everything below
    std::condition_variable m_changed;
    std::map<uint32_t, Entry> m_entries;
    uint32_t m_nextId = 1;
    size_t m_waiting = 0;  // sent, expected answered, not yet done
    std::atomic<uint64_t> m_malformed{0};
    std::atomic<uint64_t> m_faults{0};
    std::mutex m_writeLock;
};

// A request record of the given layout with its code set and the rest zero.
template <class T>
T MakeRequest(int32_t code) {
    T request{};
    request.nCmd = code;
    return request;
}
// Copies text into a request slot (cut to fit, terminated).
template <size_t N>
void SetSlot(wchar_t (&slot)[N], const std::wstring& text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (size_t i = 0; i < n; ++i) slot[i] = text[i];
    slot[n] = L'\0';
}
