#include "bench/host/LinkHost.h"

#include <atomic>

namespace lmbench {

namespace {
constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr DWORD kEndGraceMs = 15000;
}  // namespace

LinkHost::LinkHost(std::wstring serverName)
    : m_serverName(std::move(serverName)),
      m_readEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_writeEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_buffer(lmlink::kHeaderSize + lmlink::kMaxResponse) {
    if (!m_readEvent || !m_writeEvent) return;
    const std::wstring name = lmlink::PipeNameFor(m_serverName);
    m_pipe.Reset(::CreateNamedPipeW(name.c_str(),
                                    PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                    1, kPipeBuffer, kPipeBuffer, 0, nullptr));
}

LinkHost::~LinkHost() {
    ClosePipe();
    if (m_process && WaitExit(kEndGraceMs) == -1) Terminate();
}

bool LinkHost::Start(const std::wstring& exePath, const std::wstring& commandLine, DWORD timeoutMs) {
    return Launch(exePath, commandLine) && Accept(timeoutMs);
}

bool LinkHost::Launch(const std::wstring& exePath, const std::wstring& commandLine) {
    if (!m_pipe || m_process) return false;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring mutableLine = commandLine;
    if (!::CreateProcessW(exePath.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi)) {
        return false;
    }
    const CHandle thread(pi.hThread);
    m_process.Reset(pi.hProcess);
    m_pid = pi.dwProcessId;
    return true;
}

bool LinkHost::Accept(DWORD timeoutMs) {
    if (!m_pipe || !m_process) return false;
    OVERLAPPED ov{};
    const CHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ov.hEvent = event.Get();
    bool connected = ::ConnectNamedPipe(m_pipe.Get(), &ov) != FALSE;
    if (!connected) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
            connected = true;
        } else if (error == ERROR_IO_PENDING) {
            const HANDLE waits[] = {ov.hEvent, m_process.Get()};
            DWORD bytes = 0;
            if (::WaitForMultipleObjects(2, waits, FALSE, timeoutMs) == WAIT_OBJECT_0) {
                connected = ::GetOverlappedResult(m_pipe.Get(), &ov, &bytes, FALSE) != FALSE;
            } else {
                ::CancelIoEx(m_pipe.Get(), &ov);
                connected = ::GetOverlappedResult(m_pipe.Get(), &ov, &bytes, TRUE) != FALSE;
            }
        }
    }
    if (!connected) return false;
    ULONG client = 0;
    return ::GetNamedPipeClientProcessId(m_pipe.Get(), &client) && client == m_pid;
}

bool LinkHost::Write(const void* bytes, size_t length, DWORD timeoutMs) {
    if (!m_pipe) return false;
    // WriteFile and ReadFile reset the event when they start: no ResetEvent
    // (a server call of its own under Wine) on the measuring side either.
    OVERLAPPED ov{};
    ov.hEvent = m_writeEvent.Get();
    DWORD written = 0;
    if (!::WriteFile(m_pipe.Get(), bytes, static_cast<DWORD>(length), nullptr, &ov)) {
        if (::GetLastError() != ERROR_IO_PENDING) return false;
        if (::WaitForSingleObject(ov.hEvent, timeoutMs) != WAIT_OBJECT_0) {
            ::CancelIoEx(m_pipe.Get(), &ov);
            ::GetOverlappedResult(m_pipe.Get(), &ov, &written, TRUE);
            return false;
        }
    }
    return ::GetOverlappedResult(m_pipe.Get(), &ov, &written, FALSE) && written == length;
}

bool LinkHost::SendRequest(uint32_t id, const void* request, size_t length, bool guarded, DWORD timeoutMs) {
    const std::vector<uint8_t> frame =
        lmlink::BuildFrame(lmlink::kFrameRequest, guarded ? lmlink::kFlagGuarded : 0, id, request, length);
    return Write(frame.data(), frame.size(), timeoutMs);
}

bool LinkHost::StartRead() {
    m_readOv = OVERLAPPED{};
    m_readOv.hEvent = m_readEvent.Get();
    m_readError = 0;
    if (::ReadFile(m_pipe.Get(), m_buffer.data(), static_cast<DWORD>(m_buffer.size()), nullptr, &m_readOv)) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_IO_PENDING) {
        m_readPending = true;
        return true;
    }
    m_readError = error;
    return false;
}

LinkHost::Read LinkHost::ReadFrame(FrameView& out, DWORD timeoutMs) {
    if (!m_pipe) return Read::Broken;
    for (;;) {
        if (!m_readPending && !StartRead()) {
            if (m_readError != ERROR_MORE_DATA) return Read::Broken;
            m_readTooLong = true;  // the rest of that message follows
            continue;
        }
        if (m_readPending) {
            if (::WaitForSingleObject(m_readEvent.Get(), timeoutMs) != WAIT_OBJECT_0) return Read::TimedOut;
            m_readPending = false;
        }
        DWORD size = 0;
        if (::GetOverlappedResult(m_pipe.Get(), &m_readOv, &size, FALSE)) {
            if (m_readTooLong) {
                m_readTooLong = false;
                return Read::Malformed;
            }
            if (!lmlink::ReadHeader(m_buffer.data(), size, out.header)) return Read::Malformed;
            out.payload = m_buffer.data() + lmlink::kHeaderSize;
            out.length = size - lmlink::kHeaderSize;
            return Read::Frame;
        }
        if (::GetLastError() != ERROR_MORE_DATA) return Read::Broken;
        m_readTooLong = true;
    }
}

void LinkHost::CancelRead() {
    if (!m_readPending) return;
    DWORD size = 0;
    ::CancelIoEx(m_pipe.Get(), &m_readOv);
    ::GetOverlappedResult(m_pipe.Get(), &m_readOv, &size, TRUE);
    m_readPending = false;
}

void LinkHost::ClosePipe() {
    if (!m_pipe) return;
    CancelRead();
    m_pipe.Reset();
}

int LinkHost::WaitExit(DWORD timeoutMs) const {
    if (!m_process) return -1;
    if (::WaitForSingleObject(m_process.Get(), timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(m_process.Get(), &code);
    return static_cast<int>(code);
}

void LinkHost::Terminate() {
    if (!m_process) return;
    ::TerminateProcess(m_process.Get(), 1);
    ::WaitForSingleObject(m_process.Get(), 5000);
}

std::wstring UniqueServerName(const wchar_t* tag) {
    static std::atomic<unsigned> counter{0};
    return std::wstring(tag) + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) +
           L"-" + std::to_wstring(::GetTickCount64());
}

std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace lmbench
