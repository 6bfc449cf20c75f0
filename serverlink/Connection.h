// One connection of the server link: the client end of the named pipe to the
// spooler side, the threads that turn REQUEST frames into window messages,
// and the requests handed out and not yet released.
//
// How it works:
// 1. Open() connects to \\.\pipe\ZemLabelLink.<server name> in message mode
//    and reads the settings once: LM_LINK_DELIVERY (post, the default, or
//    send) and LM_LINK_SHAKE_SEED (a pause of 0 to kShakeMaxMs before each
//    delivery, from a std::mt19937 with that seed). Register() names the
//    window and starts the reader (in send mode the sender too).
// 2. The reader reads one frame at a time. A valid REQUEST becomes a Request
//    (its LMCALLBACKDATA and a copy of the bytes) under a fresh hMessage and
//    is delivered as msg(wParam 24, lParam = &callback). Post: the reader
//    posts it. Send: the reader queues it; the sender sends one at a time and
//    the next only once the handler of the one before has returned. The
//    reader never waits for the window, so a broken pipe is seen at once.
// 3. The window's thread answers with Respond() (a RESPONSE frame) and
//    releases with Release() (a CLOSED frame; the memory is freed). Writes
//    are serialised by writeMutex_, the rest by mutex_; no lock is held
//    across a post or a send.
// 4. A broken pipe: the reader delivers a request of its own, code 255
//    (exit), the same way; its answer and release write nothing. If the
//    process still lives kLinkLostGraceMs later (stuck in a dialog), the
//    reader ends it with exit code 0.
// 5. Close() joins the reader, closes the pipe and frees what is not
//    released. It joins the sender unless a send is under way, which may be
//    waiting for the very thread that calls Close(): that sender keeps the
//    connection (its own reference) and the request it sends, frees the
//    request when the send returns, and ends.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <vector>

#include "link/Records.h"
#include "serverlink/RequestMemory.h"
#include "framework/Handle.h"

class Connection : public std::enable_shared_from_this<Connection> {
public:
    static constexpr DWORD kBusyWaitMs = 2000;
    static constexpr DWORD kWriteTimeoutMs = 5000;
    static constexpr DWORD kLinkLostGraceMs = 10000;
    static constexpr uint32_t kLinkLostId = 0;  // frame id of the link's own exit request
    static constexpr DWORD kShakeMaxMs = 20;    // longest pause before a delivery when shaking

    enum class Delivery { Post, Send };

    // Connects to the pipe of `serverName`; nullptr when the name is unsafe
    // or no server answers.
    static std::shared_ptr<Connection> Open(std::wstring_view serverName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Records the window and message and starts the threads (once). False
    // when hWnd is not a window or a thread cannot start.
    bool Register(HWND hWnd, UINT message);
    // Sends the answer of an outstanding request. False for an unknown
    // request, a lost link or a failed write.
    bool Respond(uint64_t hMessage, const void* response, uint32_t length);
    // Tells the spooler side the request is released and frees it. False for
    // an unknown or already released request.
    bool Release(uint64_t hMessage);
    // Stops delivering, closes the pipe and frees outstanding requests.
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
    void ReadSettings();
    static DWORD WINAPI ReaderMain(void* self) noexcept;
    static DWORD WINAPI SenderMain(void* keepAlive) noexcept;
    void ReadLoop();
    ReadOutcome ReadOne(std::vector<uint8_t>& buffer, DWORD& size);
    void HandleMessage(const uint8_t* message, size_t size);
    void Deliver(std::unique_ptr<Request> request);
    void SendLoop();
    bool SendNext();
    bool Pause();
    void OnLinkLost();
    bool WriteFrame(const std::vector<uint8_t>& frame);

    CHandle pipe_;
    CHandle stopEvent_;
    CHandle readEvent_;
    CHandle writeEvent_;
    CHandle queuedEvent_;  // send mode: the queue has something
    CHandle reader_;
    CHandle sender_;
    std::atomic<bool> linkLost_{false};

    // Set by Open(); the generator is used only by the thread that delivers
    // (the reader when posting, the sender when sending).
    Delivery delivery_ = Delivery::Post;
    bool shaking_ = false;
    std::mt19937 shake_;

    std::mutex mutex_;  // guards everything below
    HWND window_ = nullptr;
    UINT message_ = 0;
    std::map<uint64_t, std::unique_ptr<Request>> requests_;
    std::deque<uint64_t> queue_;  // send mode: delivered requests not yet sent, in order
    uint64_t inFlight_ = 0;       // send mode: the request being sent, 0 between sends
    bool stopping_ = false;       // Close() has begun: nothing more is delivered
    bool closed_ = false;         // Close() has freed the requests

    std::mutex writeMutex_;
};
