// The spooler side of the link with the program it starts, lean enough to
// time: the pipe server (tools/common/PipeServer.h), the program started on
// it, and frames written and read with bounded waits.
//
// How it works: the pipe is created before the program starts, so the
// program's first connect finds it. Start() launches the program with the
// given command line, waits for its connection (watching the process) and
// accepts it only when the client is that process. A reader thread and a
// writer thread may use one host at the same time, as they may the pipe.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/Handle.h"
#include "serverlink/LinkFrame.h"
#include "tools/common/PipeServer.h"

namespace lmbench {

// One frame as read: its header and a view of its payload, valid until the
// next ReadFrame on the same host.
struct FrameView {
    lmlink::FrameHeader header{};
    const uint8_t* payload = nullptr;
    size_t length = 0;
};

class LinkHost {
public:
    // Creates the pipe of `serverName`; Ok() tells whether it exists.
    explicit LinkHost(std::wstring serverName);
    // Closes the pipe; a program that is still running gets up to 15 s to end
    // by itself (the link makes it), then it is terminated.
    ~LinkHost();
    LinkHost(const LinkHost&) = delete;
    LinkHost& operator=(const LinkHost&) = delete;

    bool Ok() const { return pipe_.Ok(); }
    const std::wstring& ServerName() const { return serverName_; }

    // Starts exePath with exactly commandLine as its command line and waits
    // (bounded) until that process has connected. False when the program
    // cannot start, does not connect in time, or another process connected.
    bool Start(const std::wstring& exePath, const std::wstring& commandLine, DWORD timeoutMs);
    // Start in two steps, for timing: the process is created by Launch and
    // its connection taken by Accept.
    bool Launch(const std::wstring& exePath, const std::wstring& commandLine);
    bool Accept(DWORD timeoutMs);

    // Writes one message; false when the pipe is gone or the write did not
    // complete within timeoutMs.
    bool Write(const void* bytes, size_t length, DWORD timeoutMs);
    // Writes a REQUEST frame carrying `length` bytes of request record.
    bool SendRequest(uint32_t id, const void* request, size_t length, bool guarded = false, DWORD timeoutMs = 10000);

    enum class Read { Frame, TimedOut, Broken, Malformed };
    // Reads one message. Frame: a well-formed frame is in `out`. Malformed: a
    // message that is not a frame (too long, bad magic or length).
    Read ReadFrame(FrameView& out, DWORD timeoutMs);

    // Closes this end of the pipe: the program sees its spooler side gone.
    void ClosePipe();

    HANDLE Process() const { return process_.Get(); }
    DWORD Pid() const { return pid_; }
    // Waits for the program to end: its exit code, or -1 on time-out.
    int WaitExit(DWORD timeoutMs) const;
    // Ends the program at once (only the process this host started).
    void Terminate();

private:
    std::wstring serverName_;
    PipeServer pipe_;
    CHandle process_;
    DWORD pid_ = 0;
};

// A server name no other run uses: tag, process id, a counter and the time.
std::wstring UniqueServerName(const wchar_t* tag);

// The folder of the running program, with a trailing backslash.
std::wstring ProgramFolder();

}  // namespace lmbench
