#include "tests/support/Spooler.h"

#include <cstring>

#include "serverlink/LinkFrame.h"
#include "tests/support/Process.h"

namespace {
bool WaitOverlapped(HANDLE pipe, OVERLAPPED& ov, HANDLE stop, DWORD timeoutMs, DWORD* bytes) {
    const HANDLE handles[] = {ov.hEvent, stop};
    const DWORD r = ::WaitForMultipleObjects(stop ? 2 : 1, handles, FALSE, timeoutMs);
    if (r != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &ov);
        ::GetOverlappedResult(pipe, &ov, bytes, TRUE);
        return false;
    }
    return ::GetOverlappedResult(pipe, &ov, bytes, FALSE) != FALSE;
}
}  // namespace

const LMRESPONSE& SpoolerAnswer::Missing() {
    static const LMRESPONSE missing = [] {
        LMRESPONSE r;
        std::memset(&r, 0xEE, sizeof r);
        return r;
    }();
    return missing;
}

Spooler::Spooler() : m_stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    static LONG counter = 0;
    m_serverName = L"lmtest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                   std::to_wstring(::InterlockedIncrement(&counter)) + L"-" + std::to_wstring(::GetTickCount64());
}

Spooler::~Spooler() {
    Disconnect();
    if (m_process && WaitMonitorExit(15000) == -1) {
        // WaitMonitorExit has terminated it: nothing is left running.
    }
}

bool Spooler::Start(const std::wstring& exePath) {
    const std::wstring exe = exePath.empty() ? ModuleDir() + L"LabelMonitor.exe" : exePath;
    const std::wstring pipeName = lmlink::PipeNameFor(m_serverName);
    m_pipe.Reset(::CreateNamedPipeW(pipeName.c_str(),
                                    PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                    1, 64 * 1024, 64 * 1024, 0, nullptr));
    if (!m_pipe) return false;

    ChildProcess child = StartWithCommandLine(exe, m_serverName);
    if (!child.process) return false;
    m_process = std::move(child.process);
    m_pid = child.pid;

    OVERLAPPED ov{};
    CHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ov.hEvent = event.Get();
    bool connected = ::ConnectNamedPipe(m_pipe.Get(), &ov) != FALSE;
    if (!connected) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
            connected = true;
        } else if (error == ERROR_IO_PENDING) {
            DWORD bytes = 0;
            connected = WaitOverlapped(m_pipe.Get(), ov, nullptr, 10000, &bytes);
        }
    }
    if (!connected) return false;
    ULONG clientPid = 0;
    if (!::GetNamedPipeClientProcessId(m_pipe.Get(), &clientPid) || clientPid != m_pid) return false;
    m_reader = std::thread([this] { ReadLoop(); });
    return true;
}

void Spooler::ReadLoop() {
    std::vector<uint8_t> buffer(lmlink::kHeaderSize + lmlink::kMaxResponse + 64);
    CHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    for (;;) {
        OVERLAPPED ov{};
        ov.hEvent = event.Get();
        ::ResetEvent(event.Get());
        DWORD bytes = 0;
        BOOL ok = ::ReadFile(m_pipe.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &bytes, &ov);
        if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
            ok = WaitOverlapped(m_pipe.Get(), ov, m_stop.Get(), INFINITE, &bytes) ? TRUE : FALSE;
        } else if (ok) {
            ::GetOverlappedResult(m_pipe.Get(), &ov, &bytes, FALSE);
        }
        if (!ok) {
            if (::GetLastError() == ERROR_MORE_DATA) continue;  // oversize frame: not ours
            break;
        }
        lmlink::FrameHeader header;
        if (!lmlink::ReadHeader(buffer.data(), bytes, header)) continue;
        std::lock_guard lock(m_lock);
        SpoolerAnswer& answer = m_answers[header.id];
        if (header.kind == lmlink::kFrameResponse) {
            if (answer.responses++ == 0)
                answer.bytes.assign(buffer.begin() + lmlink::kHeaderSize, buffer.begin() + bytes);
        } else if (header.kind == lmlink::kFrameClosed) {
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
    std::vector<uint8_t> frame =
        lmlink::BuildFrame(lmlink::kFrameRequest, guarded ? lmlink::kFlagGuarded : 0, id, request, length);
    std::lock_guard write(m_writeLock);
    CHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED ov{};
    ov.hEvent = event.Get();
    DWORD bytes = 0;
    BOOL ok = ::WriteFile(m_pipe.Get(), frame.data(), static_cast<DWORD>(frame.size()), &bytes, &ov);
    if (!ok && ::GetLastError() == ERROR_IO_PENDING) ok = WaitOverlapped(m_pipe.Get(), ov, nullptr, 10000, &bytes);
    return ok ? id : 0;
}

SpoolerAnswer Spooler::Await(uint32_t id, DWORD timeoutMs) {
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        auto it = m_answers.find(id);
        return it != m_answers.end() && it->second.responses > 0 && it->second.releases > 0;
    });
    SpoolerAnswer answer = m_answers[id];
    answer.received = answer.responses > 0 && answer.bytes.size() == LM_RESPONSE_SIZE;
    return answer;
}

SpoolerAnswer Spooler::CallCode(int32_t code, DWORD timeoutMs) {
    LMREQUEST request{code};
    return Await(Send(request), timeoutMs);
}

void Spooler::Disconnect() {
    ::SetEvent(m_stop.Get());
    if (m_reader.joinable()) m_reader.join();
    m_pipe.Reset();
}

int Spooler::WaitMonitorExit(DWORD timeoutMs) {
    if (!m_process) return -1;
    ChildProcess child;
    child.process = std::move(m_process);
    child.pid = m_pid;
    const int code = WaitExit(child, timeoutMs);
    m_process = std::move(child.process);
    return code;
}
