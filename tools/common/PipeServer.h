// The spooler side's end of the link, the one pipe server of lmdrive, the
// bench and the tests: the one instance of the server's named pipe, message
// mode, local clients only, open to the current user only.
//
// How it works:
// 1. The constructor creates the pipe; Problem() says why when it could not
//    (another process holds the name, the name cannot form a pipe name).
// 2. Accept() waits (bounded) for the client; a process given to it is
//    watched, and its end stops the wait.
// 3. All I/O is overlapped. A read that times out stays pending and the next
//    read goes on waiting for it, so no message is lost. A reading thread and
//    a writing thread may use one server at the same time: reads and writes
//    have their own OVERLAPPED and event.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Handle.h"
#include "serverlink/LinkFrame.h"

class PipeServer {
public:
    explicit PipeServer(std::wstring_view serverName);
    ~PipeServer();
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    bool Ok() const { return problem_.empty(); }
    // Why the pipe could not be made ("cannot create pipe ...: the name is
    // already in use"); empty when it was.
    const std::wstring& Problem() const { return problem_; }

    enum class Accepted { Connected, TimedOut, ProcessEnded, Failed };
    // Waits for the client to connect. `process` (may be null) is watched:
    // when it ends first, ProcessEnded.
    Accepted Accept(HANDLE process, DWORD timeoutMs);
    // The connected client's process id, 0 when unknown.
    DWORD ClientProcessId() const;

    // Writes one message; false when the link is gone or the write did not
    // finish within timeoutMs.
    bool Write(const void* bytes, size_t length, DWORD timeoutMs);
    bool Write(const std::vector<uint8_t>& message, DWORD timeoutMs) {
        return Write(message.data(), message.size(), timeoutMs);
    }

    enum class Read { Message, TimedOut, Broken, TooLong };
    // Reads one message of at most kMaxMessage bytes into the server's own
    // buffer: `message` points at it until the next read. A longer message is
    // read to its end, dropped, and reported as TooLong.
    Read ReadView(const uint8_t*& message, size_t& size, DWORD timeoutMs);
    // The same, copied.
    Read ReadMessage(std::vector<uint8_t>& message, DWORD timeoutMs);

    // Closes the pipe: the client reads what is left, then sees the link
    // break. Idempotent.
    void Close();
    // Drops the client at once, unread data and all, and closes the pipe.
    void Refuse();

    // The longest message the monitor's link sends: a frame of the longest answer.
    static constexpr size_t kMaxMessage = lmlink::kMaxResponseFrame;

private:
    bool StartRead();  // false when the read failed at once (see readError_)
    void CancelPending();

    std::wstring problem_;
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
