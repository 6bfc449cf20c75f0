#include "bench/driver/Session.h"

#include <cstring>

#include "bench/driver/Clock.h"
#include "link/Records.h"
#include "link/RequestCodes.h"

namespace lmbench {

namespace {
constexpr DWORD kConnectMs = 15000;
constexpr DWORD kExitMs = 10000;
}  // namespace

const char* TargetName(Target target) {
    switch (target) {
    case Target::Echo: return "pipe echo";
    case Target::Floor: return "bare floor";
    case Target::FloorDesign: return "design floor";
    case Target::Monitor: return "monitor";
    }
    return "?";
}

std::wstring TargetExe(Target target) {
    return ProgramFolder() + (target == Target::Monitor ? L"LabelMonitor.exe" : L"lmfloor.exe");
}

std::wstring TargetCommandLine(Target target, const std::wstring& serverName) {
    switch (target) {
    case Target::Echo: return L"echo " + serverName;
    case Target::Floor: return L"window " + serverName;
    case Target::FloorDesign: return L"design " + serverName;
    case Target::Monitor: return serverName;  // the whole command line is the server name
    }
    return serverName;
}

std::unique_ptr<Session> Session::Start(Target target, int64_t* launchTicks) {
    std::unique_ptr<Session> session(new Session(target, UniqueServerName(L"lmbench")));
    if (!session->m_host.Ok()) return nullptr;
    const std::wstring exe = TargetExe(target);
    const std::wstring commandLine = TargetCommandLine(target, session->m_host.ServerName());
    if (launchTicks) *launchTicks = Ticks();
    if (!session->m_host.Launch(exe, commandLine) || !session->m_host.Accept(kConnectMs)) return nullptr;
    return session;
}

uint32_t Session::Send(const void* request, size_t length) {
    const uint32_t id = m_nextId++;
    return m_host.SendRequest(id, request, length) ? id : 0;
}

Session::Got Session::ReadAnswer(uint32_t* id, DWORD timeoutMs) {
    FrameView frame;
    const LinkHost::Read read = m_host.ReadFrame(frame, timeoutMs);
    if (read == LinkHost::Read::Malformed) return Got::Other;
    if (read != LinkHost::Read::Frame) return Got::Nothing;
    if (frame.header.kind == lmlink::kFrameClosed) {
        ++m_releases;
        return Got::Other;
    }
    if (frame.header.kind != lmlink::kFrameResponse) return Got::Other;
    ++m_answers;
    if (id) *id = frame.header.id;
    m_lastHandled = 0;
    if (frame.length >= sizeof(int32_t)) std::memcpy(&m_lastHandled, frame.payload, sizeof m_lastHandled);
    return Got::Answer;
}

bool Session::Await(uint32_t id, int32_t* handled, DWORD timeoutMs) {
    if (id == 0) return false;
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return false;
        uint32_t got = 0;
        const Got kind = ReadAnswer(&got, static_cast<DWORD>(deadline - now));
        if (kind == Got::Nothing) return false;
        if (kind == Got::Answer && got == id) {
            if (handled) *handled = m_lastHandled;
            return true;
        }
    }
}

bool Session::Call(const void* request, size_t length, int32_t* handled, DWORD timeoutMs) {
    return Await(Send(request, length), handled, timeoutMs);
}

bool Session::CallCode(int32_t code, int32_t* handled, DWORD timeoutMs) {
    const LMREQUEST request{code};
    return Call(&request, sizeof request, handled, timeoutMs);
}

bool Session::Exit(double* answerToGoneUs, DWORD timeoutMs) {
    if (!CallCode(LMCMD_EXIT, nullptr, timeoutMs)) return false;
    const int64_t answered = Ticks();
    const bool gone = ::WaitForSingleObject(m_host.Process(), kExitMs) == WAIT_OBJECT_0;
    if (answerToGoneUs) *answerToGoneUs = UsSince(answered);
    return gone;
}

}  // namespace lmbench
