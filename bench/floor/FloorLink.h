// The floor program's end of the link pipe: the same client end the link
// opens (message mode, overlapped, identification only), with one reader and
// one writer that may run on different threads.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Handle.h"

class CFloorLink {
public:
    CFloorLink();
    CFloorLink(const CFloorLink&) = delete;
    CFloorLink& operator=(const CFloorLink&) = delete;

    // Connects to the pipe of serverName, waiting at most 2 s for a busy one.
    bool Connect(const std::wstring& serverName);
    // Reads one message into `message`; false when the pipe broke.
    bool ReadMessage(std::vector<uint8_t>& message);
    // Writes a RESPONSE frame of `length` bytes for request `id`.
    bool WriteResponse(uint32_t id, const void* response, size_t length);
    // Writes a CLOSED frame for request `id`, as the link does on release.
    bool WriteClosed(uint32_t id);
    // Cancels a read in progress on another thread; that ReadMessage fails.
    void CancelRead();

private:
    bool WriteFrame(uint16_t kind, uint32_t id, const void* payload, size_t length);

    CHandle m_pipe;
    CHandle m_readEvent;
    CHandle m_writeEvent;
    std::vector<uint8_t> m_readBuffer;
    std::vector<uint8_t> m_writeBuffer;
};
