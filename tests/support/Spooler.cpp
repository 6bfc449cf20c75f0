#include "tests/support/Spooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/support/Process.h"

namespace {
constexpr DWORD kWriteMs = 10000;
constexpr DWORD kReadSliceMs = 50;  // how soon the reader sees Disconnect
constexpr DWORD kEndGraceMs = 15000;
}  // namespace

const LMRESPONSE& SpoolerAnswer::Missing() {
    static const LMRESPONSE missing = [] {
        LMRESPONSE r;
        // Handled() then reads 0xEEEEEEEE, which is -286331154, so a check for 0 or 1 fails.
        std::memset(&r, 0xEE, sizeof r);
        return r;
    }();
    return missing;
}

Spooler::Spooler(Answers answers) : m_keep(answers), m_host(lmbench::UniqueServerName(L"lmtest")) {}

Spooler::~Spooler() {
    Disconnect();
    WaitMonitorExit(kEndGraceMs);  // terminates it on time-out: nothing is left running
    if (m_faults.load() != 0) {
        ADD_FAILURE() << "the monitor released " << m_faults.load()
                      << " request handle(s) the link did not hold (a request released twice?)";
    }
}

bool Spooler::Start(const std::wstring& exePath, DWORD connectMs) {
    const std::wstring exe = exePath.empty() ? ModuleDir() + L"LabelMonitor.exe" : exePath;
    if (!m_host.Ok() || !m_host.Start(exe, m_host.ServerName(), connectMs)) return false;
    m_reader = std::thread([this] { ReadLoop(); });
    return true;
}

void Spooler::ReadLoop() {
    for (;;) {
        lmbench::FrameView frame;
        const lmbench::LinkHost::Read read = m_host.ReadFrame(frame, kReadSliceMs);
        // Stopping, the reader still takes every frame already in the pipe.
        if (read == lmbench::LinkHost::Read::TimedOut) {
            if (m_stop.load()) break;
            continue;
        }
        if (read == lmbench::LinkHost::Read::Broken) break;
        if (read == lmbench::LinkHost::Read::Malformed) {
            ++m_malformed;
            continue;
        }
        File(frame);
    }
    std::lock_guard lock(m_lock);
    m_changed.notify_all();
}

void Spooler::File(const lmbench::FrameView& frame) {
    if (frame.header.kind == lmlink::kFrameFault) {
        ++m_faults;
        return;
    }
    std::lock_guard lock(m_lock);
    const auto it = m_entries.find(frame.header.id);
    if (it == m_entries.end() ||
        (frame.header.kind != lmlink::kFrameResponse && frame.header.kind != lmlink::kFrameClosed)) {
        ++m_malformed;
        return;
    }
    Entry& e = it->second;
    const bool wasDone = Done(e);
    SpoolerAnswer& answer = e.answer;
    if (frame.header.kind == lmlink::kFrameResponse) {
        if (answer.responses++ == 0) {
            e.sizeOk = frame.length == LM_RESPONSE_SIZE;
            if (frame.length >= 8) {
                std::memcpy(&answer.handled, frame.payload, 4);
                std::memcpy(&answer.value, frame.payload + 4, 4);
            }
            e.payloadZero = frame.length < 4 || std::all_of(frame.payload + 4, frame.payload + frame.length,
                                                            [](uint8_t b) { return b == 0; });
            if (m_keep == Answers::Kept) answer.bytes.assign(frame.payload, frame.payload + frame.length);
        }
    } else {
        ++answer.releases;
    }
    if (!wasDone && Done(e) && e.expect.answered && m_waiting > 0) --m_waiting;
    m_changed.notify_all();
}

uint32_t Spooler::Register(Expect expect) {
    std::lock_guard lock(m_lock);
    const uint32_t id = m_nextId++;
    m_entries[id].expect = expect;
    if (expect.answered) ++m_waiting;
    return id;
}

uint32_t Spooler::NextId() {
    std::lock_guard lock(m_lock);
    return m_nextId;
}

uint32_t Spooler::SendBytes(const void* request, size_t length, bool guarded, Expect expect) {
    const uint32_t id = Register(expect);
    std::lock_guard write(m_writeLock);
    return m_host.SendRequest(id, request, length, guarded, kWriteMs) ? id : 0;
}

uint32_t Spooler::SendRaw(const std::vector<uint8_t>& message, Expect expect) {
    const uint32_t id = Register(expect);
    std::lock_guard write(m_writeLock);
    return m_host.Write(message.data(), message.size(), kWriteMs) ? id : 0;
}

SpoolerAnswer Spooler::Await(uint32_t id, DWORD timeoutMs) {
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        const auto it = m_entries.find(id);
        return it != m_entries.end() && Done(it->second);
    });
    const auto it = m_entries.find(id);
    if (it == m_entries.end()) return {};
    SpoolerAnswer answer = it->second.answer;
    answer.received = answer.responses > 0 && it->second.sizeOk;
    return answer;
}

SpoolerAnswer Spooler::CallCode(int32_t code, DWORD timeoutMs) {
    LMREQUEST request{code};
    return Await(Send(request), timeoutMs);
}

bool Spooler::WaitOutstandingBelow(size_t n, DWORD timeoutMs) {
    std::unique_lock lock(m_lock);
    size_t last = m_waiting;
    while (m_waiting >= n) {
        // Bounded without progress: every answer that comes in restarts the wait.
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_waiting != last; }))
            return false;
        last = m_waiting;
    }
    return true;
}

std::vector<std::string> Spooler::Problems(size_t limit) {
    std::vector<std::string> out;
    size_t count = 0;
    std::lock_guard lock(m_lock);
    auto add = [&](uint32_t id, const std::string& what) {
        if (++count <= limit) out.push_back("request " + std::to_string(id) + ": " + what);
    };
    for (const auto& [id, e] : m_entries) {
        const SpoolerAnswer& a = e.answer;
        if (!e.expect.answered) {
            if (a.responses || a.releases) add(id, "the link should have dropped it, yet it was answered or released");
            continue;
        }
        if (a.responses != 1) add(id, std::to_string(a.responses) + " answers");
        if (a.releases != 1) add(id, std::to_string(a.releases) + " releases");
        if (a.responses == 0) continue;
        if (!e.sizeOk) add(id, "an answer that is not 1036 bytes");
        if (e.expect.handled >= 0 && a.handled != e.expect.handled)
            add(id, "nHandled " + std::to_string(a.handled) + ", expected " + std::to_string(e.expect.handled));
        if (e.expect.zeroPayload && !e.payloadZero) add(id, "a payload that is not all zero");
    }
    if (count > limit) out.push_back("... and " + std::to_string(count - limit) + " more");
    return out;
}

void Spooler::Disconnect() {
    m_stop = true;
    // The reader ends within about one read slice and must be done with the pipe before it is
    // closed.
    if (m_reader.joinable()) m_reader.join();
    std::lock_guard write(m_writeLock);
    m_host.ClosePipe();
}

int Spooler::WaitMonitorExit(DWORD timeoutMs) {
    const int code = m_host.WaitExit(timeoutMs);
    if (code == -1) m_host.Terminate();
    return code;
}
