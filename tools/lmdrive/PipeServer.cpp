/*
 * Creates a one-instance message pipe and runs each connect, write and read as overlapped I/O
 * bounded by a timeout. The object is built first, then Accept has to succeed before messages
 * pass, and Close or Refuse ends the link. Accept and Write keep their OVERLAPPED on the stack, so
 * they cancel and drain an unfinished operation before returning. A read keeps its OVERLAPPED and
 * buffer in the object and can outlive the call that began it; readPending_ and tooLong_ carry its
 * state to the next call.
 */
#include "tools/lmdrive/PipeServer.h"

#include <memory>

#include "serverlink/LinkFrame.h"
#include "tools/lmdrive/Status.h"

namespace {

std::wstring SystemMessage(DWORD error) { return L"system error " + std::to_wstring(error); }

// A security descriptor whose DACL grants the current user, and nobody else,
// full access.
class UserOnlySecurity {
public:
    // Builds a chain of pointers: attributes_ points at descriptor_, which points into acl_. The
    // object must therefore stay alive and in place until CreateNamedPipeW has returned. The ACL
    // holds its own copy of the SID, so user_ matters only during construction.
    UserOnlySecurity() {
        HANDLE rawToken = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) Fail();
        const CHandle token(rawToken);
        DWORD size = 0;
        // This call is expected to fail: with no buffer it only reports the size needed. A size
        // still 0 afterwards counts as failure.
        GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
        user_.resize(size);
        if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, user_.data(), size, &size)) Fail();
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        // ACCESS_ALLOWED_ACE already contains the first DWORD of the SID, hence the subtraction. A
        // 28-byte SID gives 8 + 12 - 4 + 28 = 44 bytes.
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) {
            Fail();
        }
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    SECURITY_ATTRIBUTES* get() { return &attributes_; }

private:
    [[noreturn]] static void Fail() {
        throw Failure{kExitSetup, L"cannot build the pipe's security descriptor: " + SystemMessage(GetLastError())};
    }
    std::vector<uint8_t> user_;
    std::vector<uint8_t> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

PipeServer::PipeServer(const std::wstring& serverName) : readBuffer_(kMaxMessage) {
    if (!lmlink::IsSafeServerName(serverName)) {
        throw Failure{kExitUsage,
                      L"server name '" + serverName +
                          L"' cannot form a pipe name (1 to 200 units, no backslash, no control character)"};
    }
    UserOnlySecurity security;
    const std::wstring name = lmlink::PipeNameFor(serverName);
    // FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail when the name exists, instead of adding an
    // instance to another process's pipe.
    pipe_.Reset(CreateNamedPipeW(name.c_str(),
                                 PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                 65536, 65536, 0, security.get()));
    if (!pipe_) {
        const DWORD error = GetLastError();
        throw Failure{kExitSetup, L"cannot create pipe " + name + L": " +
                                      (error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY
                                           ? std::wstring(L"the name is already in use")
                                           : SystemMessage(error))};
    }
    // Manual-reset events stay signalled after a completion until the next operation resets them,
    // so a completion that comes before the wait is not lost.
    connectEvent_ = CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    readEvent_ = CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    writeEvent_ = CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!connectEvent_ || !readEvent_ || !writeEvent_) {
        throw Failure{kExitSetup, L"cannot create events: " + SystemMessage(GetLastError())};
    }
}

PipeServer::~PipeServer() { CancelPending(); }

// CancelIoEx only asks for cancellation. The waiting GetOverlappedResult returns once the system
// no longer uses readOverlapped_ and readBuffer_; without it, the destructor could free memory
// still being written to.
void PipeServer::CancelPending() {
    if (readPending_) {
        DWORD size = 0;
        CancelIoEx(pipe_.Get(), &readOverlapped_);
        GetOverlappedResult(pipe_.Get(), &readOverlapped_, &size, TRUE);
        readPending_ = false;
    }
}

PipeServer::Accepted PipeServer::Accept(HANDLE process, DWORD timeoutMs) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = connectEvent_.Get();
    ResetEvent(overlapped.hEvent);
    if (!ConnectNamedPipe(pipe_.Get(), &overlapped)) {
        const DWORD error = GetLastError();
        // The client connected between the pipe's creation and this call. No operation is pending
        // then, so there is nothing to wait for.
        if (error == ERROR_PIPE_CONNECTED) return Accepted::Connected;
        if (error != ERROR_IO_PENDING) return Accepted::Failed;
        // The connect event comes first because the lowest signalled index is reported: a client
        // that connects and then exits still counts as connected.
        const HANDLE waits[2] = {connectEvent_.Get(), process};
        const DWORD woke = WaitForMultipleObjects(process != nullptr ? 2 : 1, waits, FALSE, timeoutMs);
        if (woke != WAIT_OBJECT_0) {
            DWORD size = 0;
            CancelIoEx(pipe_.Get(), &overlapped);
            // A connection may have completed while cancelling: then it stands.
            if (GetOverlappedResult(pipe_.Get(), &overlapped, &size, TRUE)) return Accepted::Connected;
            return woke == WAIT_TIMEOUT ? Accepted::TimedOut : Accepted::ProcessEnded;
        }
    }
    DWORD size = 0;
    return GetOverlappedResult(pipe_.Get(), &overlapped, &size, FALSE) ? Accepted::Connected : Accepted::Failed;
}

DWORD PipeServer::ClientProcessId() const {
    ULONG id = 0;
    return GetNamedPipeClientProcessId(pipe_.Get(), &id) ? id : 0;
}

// On a timeout the write is cancelled and drained, because both the OVERLAPPED and the caller's
// message must outlive it. The result is false even if the write completed during the cancelling,
// so false does not prove that the client received nothing.
bool PipeServer::Write(const std::vector<uint8_t>& message, DWORD timeoutMs) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = writeEvent_.Get();
    ResetEvent(overlapped.hEvent);
    DWORD written = 0;
    if (!WriteFile(pipe_.Get(), message.data(), static_cast<DWORD>(message.size()), nullptr, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) return false;
        if (WaitForSingleObject(overlapped.hEvent, timeoutMs) != WAIT_OBJECT_0) {
            CancelIoEx(pipe_.Get(), &overlapped);
            GetOverlappedResult(pipe_.Get(), &overlapped, &written, TRUE);
            return false;
        }
    }
    return GetOverlappedResult(pipe_.Get(), &overlapped, &written, FALSE) && written == message.size();
}

// True covers two cases: the read is pending, or it finished at once and readPending_ stays false.
// Either way ReadMessage collects the size with GetOverlappedResult.
bool PipeServer::StartRead() {
    readOverlapped_ = OVERLAPPED{};
    readOverlapped_.hEvent = readEvent_.Get();
    ResetEvent(readOverlapped_.hEvent);
    readError_ = 0;
    if (ReadFile(pipe_.Get(), readBuffer_.data(), static_cast<DWORD>(readBuffer_.size()), nullptr, &readOverlapped_)) {
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
        readPending_ = true;
        return true;
    }
    readError_ = error;
    return false;
}

// Loops until a whole message has been consumed. With the 8208-byte buffer, a 20000-byte message
// arrives as 8208, 8208 and 3584 bytes: the first two reads end with ERROR_MORE_DATA and set
// tooLong_, the third succeeds and yields TooLong. A message of exactly 8208 bytes is delivered.
// `message` is changed only when Read::Message is returned, and timeoutMs bounds each wait rather
// than the whole call.
PipeServer::Read PipeServer::ReadMessage(std::vector<uint8_t>& message, DWORD timeoutMs) {
    for (;;) {
        if (!readPending_ && !StartRead()) {
            if (readError_ != ERROR_MORE_DATA) return Read::Broken;
            tooLong_ = true;  // the rest of that message follows
            continue;
        }
        if (readPending_) {
            // readPending_ stays true here, so the next call skips StartRead and waits for the
            // same read; tooLong_ survives as well.
            if (WaitForSingleObject(readEvent_.Get(), timeoutMs) != WAIT_OBJECT_0) return Read::TimedOut;
            readPending_ = false;
        }
        DWORD size = 0;
        if (GetOverlappedResult(pipe_.Get(), &readOverlapped_, &size, FALSE)) {
            if (tooLong_) {
                tooLong_ = false;
                return Read::TooLong;
            }
            message.assign(readBuffer_.begin(), readBuffer_.begin() + size);
            return Read::Message;
        }
        if (GetLastError() != ERROR_MORE_DATA) return Read::Broken;
        tooLong_ = true;
    }
}

void PipeServer::Close() {
    // Has to precede the Reset, since cancelling needs the open handle.
    CancelPending();
    pipe_.Reset();
}

void PipeServer::Refuse() {
    CancelPending();
    // Disconnecting discards what the client has not read yet; closing the handle alone, as Close
    // does, leaves it readable.
    if (pipe_) DisconnectNamedPipe(pipe_.Get());
    pipe_.Reset();
}
