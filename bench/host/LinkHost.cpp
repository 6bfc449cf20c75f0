#include "bench/host/LinkHost.h"

#include <atomic>

namespace lmbench {

namespace {
constexpr DWORD kEndGraceMs = 15000;
}  // namespace

LinkHost::LinkHost(std::wstring serverName) : serverName_(std::move(serverName)), pipe_(serverName_) {}

LinkHost::~LinkHost() {
    ClosePipe();
    if (process_ && WaitExit(kEndGraceMs) == -1) Terminate();
}

bool LinkHost::Start(const std::wstring& exePath, const std::wstring& commandLine, DWORD timeoutMs) {
    return Launch(exePath, commandLine) && Accept(timeoutMs);
}

bool LinkHost::Launch(const std::wstring& exePath, const std::wstring& commandLine) {
    if (!pipe_.Ok() || process_) return false;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring mutableLine = commandLine;
    if (!::CreateProcessW(exePath.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi)) {
        return false;
    }
    const CHandle thread(pi.hThread);
    process_.Reset(pi.hProcess);
    pid_ = pi.dwProcessId;
    return true;
}

bool LinkHost::Accept(DWORD timeoutMs) {
    if (!process_) return false;
    return pipe_.Accept(process_.Get(), timeoutMs) == PipeServer::Accepted::Connected &&
           pipe_.ClientProcessId() == pid_;
}

bool LinkHost::Write(const void* bytes, size_t length, DWORD timeoutMs) {
    return pipe_.Write(bytes, length, timeoutMs);
}

bool LinkHost::SendRequest(uint32_t id, const void* request, size_t length, bool guarded, DWORD timeoutMs) {
    const std::vector<uint8_t> frame =
        lmlink::BuildFrame(lmlink::kFrameRequest, guarded ? lmlink::kFlagGuarded : 0, id, request, length);
    return Write(frame.data(), frame.size(), timeoutMs);
}

LinkHost::Read LinkHost::ReadFrame(FrameView& out, DWORD timeoutMs) {
    const uint8_t* message = nullptr;
    size_t size = 0;
    switch (pipe_.ReadView(message, size, timeoutMs)) {
    case PipeServer::Read::Message: break;
    case PipeServer::Read::TimedOut: return Read::TimedOut;
    case PipeServer::Read::TooLong: return Read::Malformed;
    case PipeServer::Read::Broken: return Read::Broken;
    }
    if (!lmlink::ReadHeader(message, size, out.header)) return Read::Malformed;
    out.payload = message + lmlink::kHeaderSize;
    out.length = size - lmlink::kHeaderSize;
    return Read::Frame;
}

void LinkHost::ClosePipe() { pipe_.Close(); }

int LinkHost::WaitExit(DWORD timeoutMs) const {
    if (!process_) return -1;
    if (::WaitForSingleObject(process_.Get(), timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.Get(), &code);
    return static_cast<int>(code);
}

void LinkHost::Terminate() {
    if (!process_) return;
    ::TerminateProcess(process_.Get(), 1);
    ::WaitForSingleObject(process_.Get(), 5000);
}

std::wstring UniqueServerName(const wchar_t* tag) {
    static std::atomic<unsigned> counter{0};
    return std::wstring(tag) + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) +
           L"-" + std::to_wstring(::GetTickCount64());
}

std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace lmbench
