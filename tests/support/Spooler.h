// Test support: the spooler side in-process. Creates the link's pipe for a
// fresh server name, starts the monitor with that name as its whole command
// line, sends requests and collects their answers and releases.
//
// How it works: the pipe and the started monitor are the bench's LinkHost
// (bench/host), the one spooler-side pipe server of the tests and the bench.
// A reader thread takes every frame the monitor sends and files it by request
// id; Await blocks (bounded) until the answer and the release of a request are
// in. Requests go out from the calling thread.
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

struct SpoolerAnswer {
    bool received = false;       // an answer arrived in time
    int responses = 0;           // answers received for the request
    int releases = 0;            // releases received for the request
    std::vector<uint8_t> bytes;  // the (first) answer's bytes
    // The answer as a record. When no full answer arrived it is a record that
    // matches no expectation (every byte 0xEE), never a read past the bytes.
    const LMRESPONSE& Response() const {
        return bytes.size() == LM_RESPONSE_SIZE ? *reinterpret_cast<const LMRESPONSE*>(bytes.data()) : Missing();
    }
    int32_t Handled() const { return Response().nHandled; }
    // Every byte of the answer from `from` on is 0 (by default all but nHandled).
    bool PayloadIsZero(size_t from = 4) const {
        for (size_t i = from; i < bytes.size(); ++i)
            if (bytes[i] != 0) return false;
        return true;
    }
    int32_t Value() const { return Response().nValue; }
    static const LMRESPONSE& Missing();
};

class Spooler {
public:
    Spooler();
    ~Spooler();  // closes the pipe, waits (bounded) for the monitor, terminates it if need be
    Spooler(const Spooler&) = delete;
    Spooler& operator=(const Spooler&) = delete;

    // Starts the monitor at exePath (default: LabelMonitor.exe beside the test)
    // and waits for it to connect. False on failure.
    bool Start(const std::wstring& exePath = L"");

    // Sends one request record; returns its id (0 when it could not be sent).
    uint32_t SendBytes(const void* request, size_t length, bool guarded = false);
    template <class T>
    uint32_t Send(const T& request, bool guarded = false) {
        return SendBytes(&request, sizeof request, guarded);
    }
    // Waits until request id is answered and released (or the time-out passes).
    SpoolerAnswer Await(uint32_t id, DWORD timeoutMs = 10000);
    // Send then Await.
    template <class T>
    SpoolerAnswer Call(const T& request, DWORD timeoutMs = 10000) {
        return Await(Send(request), timeoutMs);
    }
    SpoolerAnswer CallCode(int32_t code, DWORD timeoutMs = 10000);

    // Closes the pipe: the monitor sees the spooler side gone.
    void Disconnect();
    // Waits for the monitor to end: its exit code, or -1 on time-out.
    int WaitMonitorExit(DWORD timeoutMs);
    DWORD MonitorPid() const { return m_host.Pid(); }
    HANDLE MonitorProcess() const { return m_host.Process(); }
    const std::wstring& ServerName() const { return m_host.ServerName(); }

private:
    void ReadLoop();

    lmbench::LinkHost m_host;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<uint32_t, SpoolerAnswer> m_answers;
    uint32_t m_nextId = 1;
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
