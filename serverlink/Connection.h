// One connection of the server link: the client end of the named pipe to the
// spooler side, the threads that turn REQUEST frames into window messages,
// and the requests handed out and not yet released.
//
// How it works (docs/link-frames.md has the frames, the settings and why):
// 1. Open() connects to the server's pipe in message mode and reads the
//    settings once (LM_LINK_DELIVERY, LM_LINK_SHAKE_SEED, LM_LINK_TRACE).
//    Register() names the window and starts the reader, and the senders when
//    sending (one for send, kConcurrentSenders for concurrent).
// 2. The reader turns each valid REQUEST into a Request under a fresh
//    hMessage and posts it, or queues it for the senders, which send in the
//    order the requests came. The reader never waits for the window.
// 3. Respond() writes RESPONSE, Release() writes CLOSED and frees the
//    request (FAULT for a handle not held). writeMutex_ serialises writes,
//    mutex_ the rest; no lock is held across a post or a send.
// 4. A broken pipe delivers the link's own exit request; kLinkLostGraceMs
//    later the reader ends a process that is still there.
// 5. Close() joins the reader and, unless a send is under way, the senders;
//    each sender keeps the connection alive for the send it is in.
#pragma once
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cwctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "link/Records.h"
#include "serverlink/LinkTrace.h"
#include "serverlink/RequestMemory.h"
#include "framework/Handle.h"

class Connection : public std::enable_shared_from_this<Connection> {
public:
    static constexpr DWORD kBusyWaitMs = 2000;
    static constexpr DWORD kWriteTimeoutMs = 5000;
    static constexpr DWORD kLinkLostGraceMs = 10000;
    static constexpr uint32_t kLinkLostId = 0;  // frame id of the link's own exit request
    static constexpr DWORD kShakeMaxMs = 20;    // longest pause before a delivery when shaking
    static constexpr size_t kConcurrentSenders = 4;

    enum class Delivery { Post, Send, Concurrent };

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
    DWORD DrawPause();
    bool Pause(DWORD ms);
    void OnLinkLost();
    bool WriteFrame(const std::vector<uint8_t>& frame);

    CHandle pipe_;
    CHandle stopEvent_;
    CHandle readEvent_;
    CHandle writeEvent_;
    CHandle queuedEvent_;  // send mode: the queue has something
    CHandle reader_;
    std::vector<CHandle> senders_;
    std::atomic<bool> linkLost_{false};

    // Set by Open(); the generator is drawn from by the reader when posting,
    // and under mutex_ by the senders when sending.
    Delivery delivery_ = Delivery::Post;
    bool shaking_ = false;
    std::mt19937 shake_;
    LinkTrace trace_;  // set by Open(), then written from every thread

    std::mutex mutex_;  // guards everything below
    HWND window_ = nullptr;
    UINT message_ = 0;
    std::map<uint64_t, std::unique_ptr<Request>> requests_;
    std::deque<uint64_t> queue_;         // sending: delivered requests not yet sent, in order
    std::set<uint64_t> inFlight_;        // sending: requests taken by a sender and not yet back from their send
    uint64_t nextTurn_ = 0;              // sending: the turn the next request taken gets
    uint64_t turn_ = 0;                  // sending: the turn whose request is sent next
    std::condition_variable turnTaken_;  // turn_ moved on, or stopping_ set
    bool stopping_ = false;              // Close() has begun: nothing more is delivered
    bool closed_ = false;                // Close() has freed the requests

    std::mutex writeMutex_;
};
