#include "serverlink/Connection.h"

#include <string>

#include "link/RequestCodes.h"
#include "serverlink/LinkFrame.h"

namespace {

// Request handles count up from a tag that no connection handle carries, so a
// handle of one kind passed as the other finds nothing. Never reused.
std::atomic<uint64_t> g_nextMessage{0x5251000000000001ull};

// A variable of this process's environment; empty when unset or too long.
std::wstring Setting(const wchar_t* name) {
    wchar_t value[64] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 64);
    return length > 0 && length < 64 ? std::wstring(value, length) : std::wstring();
}

}  // namespace

std::shared_ptr<Connection> Connection::Open(std::wstring_view serverName) {
    if (!lmlink::IsSafeServerName(serverName)) return nullptr;
    const std::wstring pipeName = lmlink::PipeNameFor(serverName);

    // SECURITY_IDENTIFICATION: the pipe server may learn who we are but can
    // never act as this process's user.
    const DWORD flags = FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
    const ULONGLONG deadline = GetTickCount64() + kBusyWaitMs;
    CHandle pipe;
    for (;;) {
        pipe.Reset(
            CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr));
        if (pipe) break;
        if (GetLastError() != ERROR_PIPE_BUSY) return nullptr;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return nullptr;
        // The one instance is taken; wait a little for it, then try again.
        if (!WaitNamedPipeW(pipeName.c_str(), static_cast<DWORD>(deadline - now))) Sleep(10);
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr)) return nullptr;

    std::shared_ptr<Connection> connection(new Connection());
    connection->pipe_ = std::move(pipe);
    connection->stopEvent_ = CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    connection->readEvent_ = CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    connection->writeEvent_ = CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    connection->queuedEvent_ = CHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!connection->stopEvent_ || !connection->readEvent_ || !connection->writeEvent_ || !connection->queuedEvent_) {
        return nullptr;
    }
    connection->ReadSettings();
    connection->trace_.Start(serverName, connection->delivery_ == Delivery::Send         ? "send"
                                         : connection->delivery_ == Delivery::Concurrent ? "concurrent"
                                                                                         : "post");
    return connection;
}

void Connection::ReadSettings() {
    std::wstring delivery = Setting(L"LM_LINK_DELIVERY");
    for (wchar_t& c : delivery) c = static_cast<wchar_t>(towlower(c));
    delivery_ = delivery == L"send"         ? Delivery::Send
                : delivery == L"concurrent" ? Delivery::Concurrent
                                            : Delivery::Post;
    uint32_t seed = 0;
    shaking_ = lmlink::ParseShakeSeed(Setting(L"LM_LINK_SHAKE_SEED"), seed);
    if (shaking_) shake_.seed(seed);
}

Connection::~Connection() { Close(); }

bool Connection::Register(HWND hWnd, UINT message) {
    if (hWnd == nullptr || !IsWindow(hWnd)) return false;
    {
        std::lock_guard lock(mutex_);
        window_ = hWnd;
        message_ = message;
    }
    const size_t senders = delivery_ == Delivery::Send ? 1 : delivery_ == Delivery::Concurrent ? kConcurrentSenders : 0;
    while (senders_.size() < senders) {
        // Each sender holds a reference of its own: Close() may leave it
        // inside a send, and the connection must outlive that send.
        auto keepAlive = std::make_unique<std::shared_ptr<Connection>>(shared_from_this());
        CHandle sender(CreateThread(nullptr, 0, &Connection::SenderMain, keepAlive.get(), 0, nullptr));
        if (!sender) return false;
        static_cast<void>(keepAlive.release());  // the thread owns it now
        senders_.push_back(std::move(sender));
    }
    if (!reader_) reader_.Reset(CreateThread(nullptr, 0, &Connection::ReaderMain, this, 0, nullptr));
    return static_cast<bool>(reader_);
}

bool Connection::Respond(uint64_t hMessage, const void* response, uint32_t length) {
    if (length > lmlink::kMaxResponse || (response == nullptr && length != 0)) return false;
    uint32_t id = 0;
    bool synthetic = false;
    {
        std::lock_guard lock(mutex_);
        const auto it = requests_.find(hMessage);
        if (it == requests_.end()) return false;
        id = it->second->id;
        synthetic = it->second->synthetic;
    }
    if (synthetic) return true;  // the link's own request: there is nobody to answer
    const bool written = !linkLost_ && WriteFrame(lmlink::BuildFrame(lmlink::kFrameResponse, 0, id, response, length));
    trace_.Step("respond", id, written, written ? 0 : ::GetLastError());
    return written;
}

bool Connection::Release(uint64_t hMessage) {
    std::unique_ptr<Request> request;
    bool open = false;
    {
        std::lock_guard lock(mutex_);
        const auto it = requests_.find(hMessage);
        if (it != requests_.end()) {
            request = std::move(it->second);
            requests_.erase(it);
        }
        open = !closed_;
    }
    if (!request) {
        // A handle the link does not hold, or holds no more: the monitor
        // released something twice or made it up. The spooler side hears of it.
        if (open && !linkLost_) {
            const bool written = WriteFrame(lmlink::BuildFrame(lmlink::kFrameFault, 0, 0, &hMessage, sizeof hMessage));
            trace_.Step("release-unknown", 0, written, written ? 0 : ::GetLastError());
        }
        return false;
    }
    if (!request->synthetic && !linkLost_) {
        // The spooler side learns of the release even when the write fails
        // later on; the memory goes either way.
        const bool written = WriteFrame(lmlink::BuildFrame(lmlink::kFrameClosed, 0, request->id, nullptr, 0));
        trace_.Step("release", request->id, written, written ? 0 : ::GetLastError());
    }
    return true;
}

void Connection::Close() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // closed before
        stopping_ = true;
    }
    turnTaken_.notify_all();  // a sender waiting for its turn gives up
    if (stopEvent_) SetEvent(stopEvent_.Get());
    if (reader_) {
        // The reader waits on the stop event in every wait, so this is short.
        WaitForSingleObject(reader_.Get(), INFINITE);
        reader_.Reset();
    }
    if (!senders_.empty()) {
        // Past stopping_ no sender starts a send; one that began before may
        // wait for this very thread, and then no sender is waited for.
        bool sending = false;
        {
            std::lock_guard lock(mutex_);
            sending = !inFlight_.empty();
        }
        for (CHandle& sender : senders_) {
            if (!sending) WaitForSingleObject(sender.Get(), INFINITE);
            sender.Reset();
        }
    }
    pipe_.Reset();
    std::map<uint64_t, std::unique_ptr<Request>> outstanding;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
        outstanding.swap(requests_);
        // A request being sent stays until its send returns; its sender frees it.
        for (const uint64_t handle : inFlight_) {
            if (const auto it = outstanding.find(handle); it != outstanding.end()) {
                requests_.insert(outstanding.extract(it));
            }
        }
    }
}

DWORD WINAPI Connection::ReaderMain(void* self) noexcept {
    try {
        static_cast<Connection*>(self)->ReadLoop();
    } catch (...) {
        // Nothing may escape into the system's thread start; the reader just ends.
    }
    return 0;
}

DWORD WINAPI Connection::SenderMain(void* keepAlive) noexcept {
    // The last reference may be this one: the connection then goes here.
    const std::unique_ptr<std::shared_ptr<Connection>> self(static_cast<std::shared_ptr<Connection>*>(keepAlive));
    try {
        (*self)->SendLoop();
    } catch (...) {
        // Nothing may escape into the system's thread start; the sender just ends.
    }
    return 0;
}

void Connection::ReadLoop() {
    std::vector<uint8_t> buffer(lmlink::kHeaderSize + lmlink::kMaxRequest);
    for (;;) {
        DWORD size = 0;
        ReadOutcome outcome = ReadOne(buffer, size);
        if (outcome == ReadOutcome::TooLong) {
            // Too long for any request: read the rest of that message and drop it whole.
            do {
                outcome = ReadOne(buffer, size);
            } while (outcome == ReadOutcome::TooLong);
            if (outcome == ReadOutcome::Message) continue;
        }
        if (outcome == ReadOutcome::Message) {
            try {
                HandleMessage(buffer.data(), size);
            } catch (...) {
                // Out of memory for one request: that request is dropped, the link goes on.
            }
            continue;
        }
        if (outcome == ReadOutcome::Broken) OnLinkLost();
        return;
    }
}

Connection::ReadOutcome Connection::ReadOne(std::vector<uint8_t>& buffer, DWORD& size) {
    size = 0;
    // ReadFile resets the event itself when it starts: no ResetEvent here,
    // which would cost a server call per request under Wine.
    OVERLAPPED overlapped{};
    overlapped.hEvent = readEvent_.Get();
    if (!ReadFile(pipe_.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &overlapped)) {
        const DWORD error = GetLastError();
        if (error == ERROR_MORE_DATA) return ReadOutcome::TooLong;
        if (error != ERROR_IO_PENDING) return ReadOutcome::Broken;
        const HANDLE waits[2] = {readEvent_.Get(), stopEvent_.Get()};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            CancelIoEx(pipe_.Get(), &overlapped);
            GetOverlappedResult(pipe_.Get(), &overlapped, &size, TRUE);
            return ReadOutcome::Stopped;
        }
    }
    if (GetOverlappedResult(pipe_.Get(), &overlapped, &size, FALSE)) return ReadOutcome::Message;
    return GetLastError() == ERROR_MORE_DATA ? ReadOutcome::TooLong : ReadOutcome::Broken;
}

void Connection::HandleMessage(const uint8_t* message, size_t size) {
    lmlink::FrameHeader header{};
    if (!lmlink::ReadHeader(message, size, header) || header.kind != lmlink::kFrameRequest ||
        header.length < lmlink::kMinRequest || header.length > lmlink::kMaxRequest) {
        trace_.Step("drop", header.id, false);  // not a request frame: dropped
        return;
    }
    auto request = std::make_unique<Request>();
    request->id = header.id;
    if (!request->memory.Fill(message + lmlink::kHeaderSize, header.length,
                              (header.flags & lmlink::kFlagGuarded) != 0)) {
        trace_.Step("drop", header.id, false, ::GetLastError());
        return;
    }
    trace_.Step("read", header.id, true);
    Deliver(std::move(request));
}

void Connection::Deliver(std::unique_ptr<Request> request) {
    Request* const posted = request.get();
    const uint32_t id = posted->id;  // the request is not read once posted
    HWND window = nullptr;
    UINT message = 0;
    const uint64_t handle = g_nextMessage.fetch_add(1);
    {
        std::lock_guard lock(mutex_);
        posted->callback.hMessage = handle;
        posted->callback.pRequest = posted->memory.data();
        window = window_;
        message = message_;
        requests_.emplace(handle, std::move(request));
        if (delivery_ != Delivery::Post) {
            queue_.push_back(handle);
            SetEvent(queuedEvent_.Get());
            return;
        }
    }
    // Once posted, the request belongs to the window's thread until Release();
    // it is not touched here again.
    const bool delivered = Pause(DrawPause()) && PostMessageW(window, message, LM_REQUEST_WPARAM,
                                                              reinterpret_cast<LPARAM>(&posted->callback)) != FALSE;
    trace_.Step("post", id, delivered, delivered ? 0 : ::GetLastError());
    if (!delivered) {
        std::lock_guard lock(mutex_);
        requests_.erase(handle);
    }
}

void Connection::SendLoop() {
    const HANDLE waits[2] = {stopEvent_.Get(), queuedEvent_.Get()};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        while (SendNext()) {}
    }
}

// Takes the first queued request and sends it in its turn, returning once
// its handler has; false when the queue is empty or the connection is closing.
bool Connection::SendNext() {
    uint64_t handle = 0;
    uint64_t turn = 0;
    DWORD pause = 0;
    LPARAM callback = 0;
    uint32_t id = 0;
    HWND window = nullptr;
    UINT message = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.empty()) return false;
        handle = queue_.front();
        queue_.pop_front();
        // The event wakes one sender per signal; one that finds more queued
        // wakes another, so two requests queued at once go out side by side.
        if (!queue_.empty()) SetEvent(queuedEvent_.Get());
        const auto it = requests_.find(handle);
        if (it == requests_.end()) return true;  // released by a guessed handle before its delivery
        inFlight_.insert(handle);
        turn = nextTurn_++;
        pause = DrawPause();
        callback = reinterpret_cast<LPARAM>(&it->second->callback);
        id = it->second->id;
        window = window_;
        message = message_;
    }
    bool sent = Pause(pause);
    {
        // The requests taken before this one go first.
        std::unique_lock lock(mutex_);
        turnTaken_.wait(lock, [&] { return stopping_ || turn_ == turn; });
        sent = sent && !stopping_;
        if (turn_ == turn) ++turn_;
    }
    turnTaken_.notify_all();
    sent = sent && IsWindow(window) != FALSE;
    if (sent) SendMessageW(window, message, LM_REQUEST_WPARAM, callback);
    trace_.Step("send", id, sent);
    std::unique_ptr<Request> orphan;  // freed outside the lock
    {
        std::lock_guard lock(mutex_);
        inFlight_.erase(handle);
        // Not sent, or sent after Close(): nobody will release it.
        if (!sent || closed_) {
            if (const auto it = requests_.find(handle); it != requests_.end()) {
                orphan = std::move(it->second);
                requests_.erase(it);
            }
        }
    }
    return true;
}

// The next pause before a delivery when shaking, else 0. Called by one thread
// at a time: the reader, or a sender under mutex_.
DWORD Connection::DrawPause() { return shaking_ ? std::uniform_int_distribution<DWORD>(0, kShakeMaxMs)(shake_) : 0; }

// Pauses before a delivery; false when the connection began closing meanwhile.
bool Connection::Pause(DWORD ms) { return !shaking_ || WaitForSingleObject(stopEvent_.Get(), ms) == WAIT_TIMEOUT; }

void Connection::OnLinkLost() {
    trace_.Step("lost", kLinkLostId, false, ::GetLastError());
    linkLost_ = true;
    static constexpr int32_t kExitCode = LMCMD_EXIT;
    auto request = std::make_unique<Request>();
    request->id = kLinkLostId;
    request->synthetic = true;
    if (request->memory.Fill(reinterpret_cast<const uint8_t*>(&kExitCode), sizeof kExitCode, false)) {
        Deliver(std::move(request));
    }
    // Last resort: a monitor that cannot take the exit request (blocked in a
    // dialog, say) must not outlive its spooler side. Close() ends this wait.
    if (WaitForSingleObject(stopEvent_.Get(), kLinkLostGraceMs) == WAIT_TIMEOUT) {
        TerminateProcess(GetCurrentProcess(), 0);
    }
}

bool Connection::WriteFrame(const std::vector<uint8_t>& frame) {
    std::lock_guard lock(writeMutex_);
    // WriteFile resets the event itself when it starts (as ReadFile does).
    OVERLAPPED overlapped{};
    overlapped.hEvent = writeEvent_.Get();
    DWORD written = 0;
    if (!WriteFile(pipe_.Get(), frame.data(), static_cast<DWORD>(frame.size()), nullptr, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) return false;
        if (WaitForSingleObject(overlapped.hEvent, kWriteTimeoutMs) != WAIT_OBJECT_0) {
            // The spooler side stopped reading: give up on this frame.
            CancelIoEx(pipe_.Get(), &overlapped);
            GetOverlappedResult(pipe_.Get(), &overlapped, &written, TRUE);
            return false;
        }
    }
    return GetOverlappedResult(pipe_.Get(), &overlapped, &written, FALSE) && written == frame.size();
}
