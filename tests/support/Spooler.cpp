/*
 * Sends requests from the calling thread while a reader thread files what comes back in m_answers
 * by request id. Await sleeps on m_changed until its id has both answer and release. m_lock guards
 * the answers and the id counter; m_writeLock keeps sends and the closing of the pipe apart.
 */
#include "tests/support/Spooler.h"

#include <cstring>

#include "tests/support/Process.h"

namespace {
constexpr DWORD kConnectMs = 10000;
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

Spooler::Spooler() : m_host(lmbench::UniqueServerName(L"lmtest")) {}

Spooler::~Spooler() {
    Disconnect();
    WaitMonitorExit(kEndGraceMs);  // terminates it on time-out: nothing is left running
}

bool Spooler::Start(const std::wstring& exePath) {
    const std::wstring exe = exePath.empty() ? ModuleDir() + L"LabelMonitor.exe" : exePath;
    if (!m_host.Ok() || !m_host.Start(exe, m_host.ServerName(), kConnectMs)) return false;
    m_reader = std::thread([this] { ReadLoop(); });
    return true;
}

void Spooler::ReadLoop() {
    while (!m_stop.load()) {
        lmbench::FrameView frame;
        const lmbench::LinkHost::Read read = m_host.ReadFrame(frame, kReadSliceMs);
        if (read == lmbench::LinkHost::Read::TimedOut || read == lmbench::LinkHost::Read::Malformed) continue;
        if (read == lmbench::LinkHost::Read::Broken) break;
        std::lock_guard lock(m_lock);
        // Creates the entry if needed, so a frame that arrives before Await is called is kept.
        SpoolerAnswer& answer = m_answers[frame.header.id];
        if (frame.header.kind == lmlink::kFrameResponse) {
            // Later answers raise the count but leave the first one's bytes in place.
            if (answer.responses++ == 0) answer.bytes.assign(frame.payload, frame.payload + frame.length);
        } else if (frame.header.kind == lmlink::kFrameClosed) {
            ++answer.releases;
        }
        m_changed.notify_all();
    }
    std::lock_guard lock(m_lock);
    m_changed.notify_all();
}

uint32_t Spooler::SendBytes(const void* request, size_t length, bool guarded) {
    uint32_t id;
    {
        std::lock_guard lock(m_lock);
        id = m_nextId++;
    }
    // m_lock is already free here, so the reader can go on filing frames while a write blocks. Ids
    // start at 1, which leaves 0 to mean failure.
    std::lock_guard write(m_writeLock);
    return m_host.SendRequest(id, request, length, guarded, kWriteMs) ? id : 0;
}

SpoolerAnswer Spooler::Await(uint32_t id, DWORD timeoutMs) {
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        auto it = m_answers.find(id);
        return it != m_answers.end() && it->second.responses > 0 && it->second.releases > 0;
    });
    SpoolerAnswer answer = m_answers[id];
    // A missing release does not clear received; it shows as releases == 0.
    answer.received = answer.responses > 0 && answer.bytes.size() == LM_RESPONSE_SIZE;
    return answer;
}

SpoolerAnswer Spooler::CallCode(int32_t code, DWORD timeoutMs) {
    LMREQUEST request{code};
    return Await(Send(request), timeoutMs);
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
