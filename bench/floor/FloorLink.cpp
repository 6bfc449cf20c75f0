#include "bench/floor/FloorLink.h"

#include <cstring>

#include "serverlink/LinkFrame.h"

CFloorLink::CFloorLink()
    : m_readEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_writeEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_readBuffer(lmlink::kHeaderSize + lmlink::kMaxRequest) {}

bool CFloorLink::Connect(const std::wstring& serverName) {
    if (!m_readEvent || !m_writeEvent || !lmlink::IsSafeServerName(serverName)) return false;
    const std::wstring name = lmlink::PipeNameFor(serverName);
    const DWORD flags = FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
    const ULONGLONG deadline = ::GetTickCount64() + 2000;
    for (;;) {
        m_pipe.Reset(
            ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr));
        if (m_pipe) break;
        if (::GetLastError() != ERROR_PIPE_BUSY || ::GetTickCount64() >= deadline) return false;
        ::WaitNamedPipeW(name.c_str(), 100);
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    return ::SetNamedPipeHandleState(m_pipe.Get(), &mode, nullptr, nullptr) != FALSE;
}

bool CFloorLink::ReadMessage(std::vector<uint8_t>& message) {
    // ReadFile and WriteFile reset the event when they start, as the link relies on.
    OVERLAPPED ov{};
    ov.hEvent = m_readEvent.Get();
    DWORD size = 0;
    if (!::ReadFile(m_pipe.Get(), m_readBuffer.data(), static_cast<DWORD>(m_readBuffer.size()), nullptr, &ov) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        return false;
    }
    if (!::GetOverlappedResult(m_pipe.Get(), &ov, &size, TRUE)) return false;
    message.assign(m_readBuffer.begin(), m_readBuffer.begin() + size);
    return true;
}

bool CFloorLink::WriteResponse(uint32_t id, const void* response, size_t length) {
    return WriteFrame(lmlink::kFrameResponse, id, response, length);
}

bool CFloorLink::WriteClosed(uint32_t id) { return WriteFrame(lmlink::kFrameClosed, id, nullptr, 0); }

bool CFloorLink::WriteFrame(uint16_t kind, uint32_t id, const void* payload, size_t length) {
    m_writeBuffer.resize(lmlink::kHeaderSize + length);
    const lmlink::FrameHeader header{lmlink::kFrameMagic, kind, 0, id, static_cast<uint32_t>(length)};
    std::memcpy(m_writeBuffer.data(), &header, lmlink::kHeaderSize);
    if (length != 0) std::memcpy(m_writeBuffer.data() + lmlink::kHeaderSize, payload, length);
    OVERLAPPED ov{};
    ov.hEvent = m_writeEvent.Get();
    DWORD written = 0;
    if (!::WriteFile(m_pipe.Get(), m_writeBuffer.data(), static_cast<DWORD>(m_writeBuffer.size()), nullptr, &ov) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        return false;
    }
    return ::GetOverlappedResult(m_pipe.Get(), &ov, &written, TRUE) && written == m_writeBuffer.size();
}

void CFloorLink::CancelRead() {
    if (m_pipe) ::CancelIoEx(m_pipe.Get(), nullptr);
}
