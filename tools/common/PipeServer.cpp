#include "tools/common/PipeServer.h"

namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;

std::wstring SystemMessage(DWORD error) { return L"system error " + std::to_wstring(error); }

// A security descriptor whose DACL grants the current user, and nobody else,
// full access. Problem() is empty when it was built.
class UserOnlySecurity {
public:
    UserOnlySecurity() {
        HANDLE rawToken = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
            Fail();
            return;
        }
        const CHandle token(rawToken);
        DWORD size = 0;
        GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
        user_.resize(size);
        if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, user_.data(), size, &size)) {
            Fail();
            return;
        }
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) {
            Fail();
            return;
        }
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    SECURITY_ATTRIBUTES* get() { return &attributes_; }
    const std::wstring& Problem() const { return problem_; }

private:
    void Fail() { problem_ = L"cannot build the pipe's security descriptor: " + SystemMessage(GetLastError()); }
    std::wstring problem_;
    std::vector<uint8_t> user_;
    std::vector<uint8_t> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

PipeServer::PipeServer(std::wstring_view serverName) : readBuffer_(kMaxMessage) {
    if (!lmlink::IsSafeServerName(serverName)) {
        problem_ = L"server name '" + std::wstring(serverName) +
                   L"' cannot form a pipe name (1 to 200 units, no backslash, no control character)";
        return;
    }
    UserOnlySecurity security;
    if (!security.Problem().empty()) {
        problem_ = security.Problem();
        return;
    }
    const std::wstring name = lmlink::PipeNameFor(serverName);
    pipe_.Reset(CreateNamedPipeW(name.c_str(),
                                 PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                 kPipeBuffer, kPipeBuffer, 0, security.get()));
    if (!pipe_) {
        const DWORD error = GetLastError();
        problem_ =
            L"cannot create pipe " + name + L": " +
            (error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY ? std::wstring(L"the name is already in use")
                                                                      : SystemMessage(error));
        return;
    }
    connectEvent_ = CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    readEvent_ = CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    writeEvent_ = CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!connectEvent_ || !readEvent_ || !writeEvent_) {
        problem_ = L"cannot create events: " + SystemMessage(GetLastError());
        pipe_.Reset();
    }
}

PipeServer::~PipeServer() { CancelPending(); }

void PipeServer::CancelPending() {
    if (readPending_) {
        DWORD size = 0;
        CancelIoEx(pipe_.Get(), &readOverlapped_);
        GetOverlappedResult(pipe_.Get(), &readOverlapped_, &size, TRUE);
        readPending_ = false;
    }
}

PipeServer::Accepted PipeServer::Accept(HANDLE process, DWORD timeoutMs) {
    if (!pipe_) return Accepted::Failed;
    OVERLAPPED overlapped{};
    overlapped.hEvent = connectEvent_.Get();
    ResetEvent(overlapped.hEvent);
    if (!ConnectNamedPipe(pipe_.Get(), &overlapped)) {
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED) return Accepted::Connected;
        if (error != ERROR_IO_PENDING) return Accepted::Failed;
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
    return pipe_ && GetNamedPipeClientProcessId(pipe_.Get(), &id) ? id : 0;
}

bool PipeServer::Write(const void* bytes, size_t length, DWORD timeoutMs) {
    if (!pipe_) return false;
    // WriteFile and ReadFile reset the event when they start: no ResetEvent
    // (a server call of its own under Wine) where the bench measures.
    OVERLAPPED overlapped{};
    overlapped.hEvent = writeEvent_.Get();
    DWORD written = 0;
    if (!WriteFile(pipe_.Get(), bytes, static_cast<DWORD>(length), nullptr, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) return false;
        if (WaitForSingleObject(overlapped.hEvent, timeoutMs) != WAIT_OBJECT_0) {
            CancelIoEx(pipe_.Get(), &overlapped);
            GetOverlappedResult(pipe_.Get(), &overlapped, &written, TRUE);
            return false;
        }
    }
    return GetOverlappedResult(pipe_.Get(), &overlapped, &written, FALSE) && written == length;
}

bool PipeServer::StartRead() {
    readOverlapped_ = OVERLAPPED{};
    readOverlapped_.hEvent = readEvent_.Get();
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

PipeServer::Read PipeServer::ReadView(const uint8_t*& message, size_t& size, DWORD timeoutMs) {
    if (!pipe_) return Read::Broken;
    for (;;) {
        if (!readPending_ && !StartRead()) {
            if (readError_ != ERROR_MORE_DATA) return Read::Broken;
            tooLong_ = true;  // the rest of that message follows
            continue;
        }
        if (readPending_) {
            if (WaitForSingleObject(readEvent_.Get(), timeoutMs) != WAIT_OBJECT_0) return Read::TimedOut;
            readPending_ = false;
        }
        DWORD read = 0;
        if (GetOverlappedResult(pipe_.Get(), &readOverlapped_, &read, FALSE)) {
            if (tooLong_) {
                tooLong_ = false;
                return Read::TooLong;
            }
            message = readBuffer_.data();
            size = read;
            return Read::Message;
        }
        if (GetLastError() != ERROR_MORE_DATA) return Read::Broken;
        tooLong_ = true;
    }
}

PipeServer::Read PipeServer::ReadMessage(std::vector<uint8_t>& message, DWORD timeoutMs) {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    const Read read = ReadView(bytes, size, timeoutMs);
    if (read == Read::Message) message.assign(bytes, bytes + size);
    return read;
}

void PipeServer::Close() {
    CancelPending();
    pipe_.Reset();
}

void PipeServer::Refuse() {
    CancelPending();
    if (pipe_) DisconnectNamedPipe(pipe_.Get());
    pipe_.Reset();
}
