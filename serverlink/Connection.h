// One connection of the server link: the client end of the named pipe to the
// spooler side, the reader thread that turns REQUEST frames into window
// messages, and the requests handed out and not yet released.
//
// How it works:
// - Open() connects to \\.\pipe\ZemLabelLink.<server name> in message mode.
//   Nothing is read until Register() names the window; then the reader thread
//   starts.
// - The reader thread reads one frame at a time. A valid REQUEST becomes a
//   Request (its LMCALLBACKDATA and a copy of the bytes), gets a fresh
//   hMessage, and is POSTED to the window as msg(wParam 24, lParam =
//   &callback). Posting keeps every request on the window's thread, and a
//   modal loop there (a message box) serves requests meanwhile.
// - The window's thread answers with Respond() (a RESPONSE frame) and
//   releases with Release() (a CLOSED frame, then the memory is freed).
//   Writes are serialised by writeMutex_; the request table by mutex_.
// - When the pipe breaks, the reader posts a request of its own, code 255
//   (exit), so the monitor ends by its regular path; answering and releasing
//   it write nothing. If the process still lives kLinkLostGraceMs later (a
//   monitor stuck in a dialog), the reader ends the process with exit code 0.
// - Close() stops and joins the reader, closes the pipe and frees every
//   request not yet released.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "link/Records.h"
#include "serverlink/RequestMemory.h"
#include "framework/Handle.h"

class Connection {
public:
    static constexpr DWORD kBusyWaitMs = 2000;
    static constexpr DWORD kWriteTimeoutMs = 5000;
    static constexpr DWORD kLinkLostGraceMs = 10000;
    static constexpr uint32_t kLinkLostId = 0;  // frame id of the link's own exit request

    // Connects to the pipe of `serverName`; nullptr when the name is unsafe
    // or no server answers.
    static std::unique_ptr<Connection> Open(std::wstring_view serverName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Records the window and message and starts the reader (once). False when
    // hWnd is not a window or the reader cannot start.
    bool Register(HWND hWnd, UINT message);
    // Sends the answer of an outstanding request. False for an unknown
    // request, a lost link or a failed write.
    bool Respond(uint64_t hMessage, const void* response, uint32_t length);
    // Tells the spooler side the request is released and frees it. False for
    // an unknown or already released request.
    bool Release(uint64_t hMessage);
    // Stops the reader, closes the pipe and frees outstanding requests.
    void Close();

private:
    struct Request {
        LMCALLBACKDATA callback{};
        uint32_t id = 0;
        bool synthetic = false;  // the link's own exit request: nothing goes to the pipe
        RequestMemory memory;
    };
    enum class ReadOutcome { Message, TooLong, Broken, Stopped };

    Connection() = default;
    static DWORD WINAPI ReaderMain(void* self) noexcept;
    void ReadLoop();
    ReadOutcome ReadOne(std::vector<uint8_t>& buffer, DWORD& size);
    void HandleMessage(const uint8_t* message, size_t size);
    void Deliver(std::unique_ptr<Request> request);
    void OnLinkLost();
    bool WriteFrame(const std::vector<uint8_t>& frame);

    CHandle pipe_;
    CHandle stopEvent_;
    CHandle readEvent_;
    CHandle writeEvent_;
    CHandle reader_;
    std::atomic<bool> linkLost_{false};

    std::mutex mutex_;  // guards everything below
    HWND window_ = nullptr;
    UINT message_ = 0;
    std::map<uint64_t, std::unique_ptr<Request>> requests_;

    std::mutex writeMutex_;
};
