// The spooler side's end of the link: the one instance of the server's named
// pipe, message mode, local clients only, open to the current user only.
// All I/O is overlapped; a read that times out stays pending and the next
// ReadMessage() goes on waiting for it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Handle.h"

class PipeServer {
public:
    // Creates the pipe; throws Failure(kExitSetup) when it cannot, as when
    // another process already holds the name.
    explicit PipeServer(const std::wstring& serverName);
    ~PipeServer();
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    enum class Accepted { Connected, TimedOut, ProcessEnded, Failed };
    // Waits for the client to connect. `process` (may be null) is watched:
    // when it ends first, ProcessEnded.
    Accepted Accept(HANDLE process, DWORD timeoutMs);
    // The connected client's process id, 0 when unknown.
    DWORD ClientProcessId() const;

    // Writes one message; false when the link is gone or the write did not
    // finish within timeoutMs.
    bool Write(const std::vector<uint8_t>& message, DWORD timeoutMs);

    enum class Read { Message, TimedOut, Broken, TooLong };
    // Reads one message of at most maxMessage bytes; a longer one is read to
    // its end, dropped, and reported as TooLong.
    Read ReadMessage(std::vector<uint8_t>& message, DWORD timeoutMs);

    // Closes the pipe: the client reads what is left, then sees the link
    // break. Idempotent.
    void Close();
    // Drops the client at once, unread data and all, and closes the pipe.
    void Refuse();

    static constexpr size_t kMaxMessage = 16 + 8192;

private:
    bool StartRead();  // false when the read failed at once (see readError_)
    void CancelPending();

    CHandle pipe_;
    CHandle connectEvent_;
    CHandle readEvent_;
    CHandle writeEvent_;
    OVERLAPPED readOverlapped_{};
    bool readPending_ = false;
    bool tooLong_ = false;  // the pending read is the rest of an oversized message
    DWORD readError_ = 0;
    std::vector<uint8_t> readBuffer_;
};
