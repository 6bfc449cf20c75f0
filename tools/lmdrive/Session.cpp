#include "tools/lmdrive/Session.h"

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "serverlink/LinkFrame.h"
#include "tools/lmdrive/Answers.h"
#include "tools/lmdrive/Json.h"
#include "tools/lmdrive/MonitorProcess.h"
#include "tools/lmdrive/Output.h"
#include "tools/common/PipeServer.h"
#include "tools/lmdrive/Status.h"
#include "tools/lmdrive/Text.h"

namespace {

std::wstring TooLongMessage() {
    return L"the monitor sent a frame longer than " + std::to_wstring(PipeServer::kMaxMessage) + L" bytes";
}

JsonObject& AddCode(JsonObject& json, int32_t code) {
    json.Int("code", code);
    const std::string_view name = CodeName(code);
    return name.empty() ? json.Null("name") : json.Ascii("name", name);
}

std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

Session::Session(Output& output, SessionOptions options, PipeServer* pipe, const MonitorProcess* monitor)
    : output_(output), options_(options), pipe_(pipe), monitor_(monitor) {
    QueryPerformanceFrequency(&frequency_);
}

DWORD Session::MonitorProcessId() const { return monitor_ != nullptr ? monitor_->id() : 0; }

int Session::Run(const std::vector<std::unique_ptr<Action>>& actions) {
    try {
        for (const auto& action : actions) action->Run(*this);
        // Requests sent with `send` and never awaited are awaited now.
        while (!remembered_.empty()) AwaitOldest();
    } catch (const Aborted&) {
        aborted_ = true;
        ReportUnfinished();
    }
    End();
    return status_;
}

void Session::SetStatus(int status) {
    if (status_ == kExitOk) status_ = status;
}

void Session::Fail(int status, const std::wstring& message) {
    SetStatus(status);
    output_.Error(message);
}

void Session::AbortWith(Track& track, int status, const std::wstring& error) {
    track.errors.push_back(error);
    SetStatus(status);
    Report(track);
    throw Aborted{};
}

void Session::Abort(int status, const std::wstring& message) {
    Fail(status, message);
    throw Aborted{};
}

uint32_t Session::Send(const EncodedRequest& request) {
    const uint32_t id = nextId_++;
    if (DryRun()) {
        JsonObject json;
        json.Int("id", id);
        AddCode(json, request.code)
            .Int("flags", request.flags)
            .Int("length", static_cast<int64_t>(request.bytes.size()))
            .Ascii("hex", ToHex(request.bytes.data(), request.bytes.size()));
        output_.Json(json.Line());
        return id;
    }
    Track& track = tracks_[id];
    track.id = id;
    track.code = request.code;
    const auto frame =
        lmlink::BuildFrame(lmlink::kFrameRequest, request.flags, id, request.bytes.data(), request.bytes.size());
    QueryPerformanceCounter(&track.sent);
    if (!pipe_->Write(frame, options_.timeoutMs)) {
        AbortWith(track, kExitMonitorGone, L"not sent: " + LinkLostReason());
    }
    return id;
}

void Session::Remember(uint32_t id) { remembered_.push_back(id); }

void Session::AwaitOldest() {
    if (remembered_.empty()) return;  // the script check makes this unreachable
    const uint32_t id = remembered_.front();
    remembered_.pop_front();
    Await(id);
}

void Session::Await(uint32_t id) {
    if (DryRun()) return;
    Track& track = tracks_.at(id);
    const ULONGLONG deadline = GetTickCount64() + options_.timeoutMs;
    while (track.closes == 0) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            const std::wstring limit = std::to_wstring(options_.timeoutMs) + L" ms";
            if (track.responses > 0) AbortWith(track, kExitProtocol, L"answered but not released within " + limit);
            AbortWith(track, kExitTimeout, L"no answer within " + limit);
        }
        std::vector<uint8_t> message;
        switch (pipe_->ReadMessage(message, static_cast<DWORD>(deadline - now))) {
        case PipeServer::Read::Message: OnFrame(message); break;
        case PipeServer::Read::TimedOut: break;
        case PipeServer::Read::TooLong: Fail(kExitProtocol, TooLongMessage()); break;
        case PipeServer::Read::Broken:
            AbortWith(track, kExitMonitorGone, LinkLostReason() + L" before the request was done");
        }
    }
    Report(track);
}

void Session::OnFrame(const std::vector<uint8_t>& message) {
    lmlink::FrameHeader header{};
    if (lmlink::ReadHeader(message.data(), message.size(), header) && header.kind == lmlink::kFrameFault) {
        const std::string hex = ToHex(message.data() + lmlink::kHeaderSize, message.size() - lmlink::kHeaderSize);
        output_.Json(JsonObject()
                         .Ascii("event", "error")
                         .Ascii("message", "release of a handle the link does not hold")
                         .Ascii("hex", hex)
                         .Line());
        Fail(kExitProtocol,
             L"the monitor released a request handle the link does not hold (a request released twice?)");
        return;
    }
    if (!lmlink::ReadHeader(message.data(), message.size(), header) ||
        (header.kind != lmlink::kFrameResponse && header.kind != lmlink::kFrameClosed)) {
        output_.Json(JsonObject()
                         .Ascii("event", "error")
                         .Ascii("message", "malformed frame")
                         .Ascii("hex", ToHex(message.data(), message.size()))
                         .Line());
        Fail(kExitProtocol, L"the monitor sent a malformed frame of " + std::to_wstring(message.size()) + L" bytes");
        return;
    }
    const bool isResponse = header.kind == lmlink::kFrameResponse;
    const std::wstring kind = isResponse ? L"RESPONSE" : L"CLOSED";
    const auto it = tracks_.find(header.id);
    if (it == tracks_.end() || it->second.reported) {
        const std::wstring what = kind + L" frame for " +
                                  (it == tracks_.end() ? L"unknown request " : L"finished request ") +
                                  std::to_wstring(header.id);
        output_.Json(JsonObject().Int("id", header.id).Ascii("event", "error").Text("message", what).Line());
        Fail(kExitProtocol, what);
        return;
    }
    Track& track = it->second;
    if (isResponse) {
        if (++track.responses == 1) {
            track.answer.assign(message.begin() + lmlink::kHeaderSize, message.end());
            if (header.length != LM_RESPONSE_SIZE) {
                track.errors.push_back(L"answer is " + std::to_wstring(header.length) + L" bytes, not 1036");
            }
        } else {
            track.errors.push_back(L"answered " + std::to_wstring(track.responses) + L" times");
        }
        if (track.code == LMCMD_EXIT) exitAnswered_ = true;
    } else {
        if (header.length != 0)
            track.errors.push_back(L"CLOSED frame carries " + std::to_wstring(header.length) + L" bytes");
        ++track.closes;
        QueryPerformanceCounter(&track.closed);
        if (track.responses == 0) track.errors.push_back(L"released without an answer");
    }
}

void Session::Report(Track& track) {
    track.reported = true;
    JsonObject json;
    json.Int("id", track.id);
    AddCode(json, track.code);
    if (track.responses > 0) {
        lastAnswer_ = Answer{track.code, track.answer};
        DecodeAnswer(track.code, track.answer, json);
    } else {
        json.Null("nHandled");
    }
    json.Bool("released", track.closes > 0);
    if (!track.errors.empty()) json.TextList("errors", track.errors);
    int64_t micros = -1;
    if (track.closes > 0 && frequency_.QuadPart != 0) {
        micros = (track.closed.QuadPart - track.sent.QuadPart) * 1000000 / frequency_.QuadPart;
        json.Int("us", micros);
    }
    if (track.responses > 0) json.Ascii("raw", ToHex(track.answer.data(), track.answer.size()));
    output_.Json(json.Line());

    std::wstring summary = L"#" + std::to_wstring(track.id) + L" ";
    const std::string_view name = CodeName(track.code);
    summary += name.empty() ? L"code " + std::to_wstring(track.code) : Widen(name);
    if (track.responses > 0) summary += L" " + DescribeAnswer(track.code, track.answer);
    summary += track.closes > 0 ? L" released" : L" not released";
    if (micros >= 0) summary += L" (" + std::to_wstring(micros) + L" us)";
    std::wstring errors;
    for (const std::wstring& error : track.errors) errors += (errors.empty() ? L"" : L"; ") + error;
    if (!errors.empty()) summary += L" ERROR: " + errors;
    output_.Summary(summary);
    if (!errors.empty()) {
        SetStatus(kExitProtocol);
        output_.Error(L"request " + std::to_wstring(track.id) + L": " + errors);
    }
}

void Session::ReportUnfinished() {
    for (auto& [id, track] : tracks_) {
        if (track.reported) continue;
        track.errors.push_back(L"not done when the run was abandoned");
        Report(track);
    }
    remembered_.clear();
}

std::wstring Session::LinkLostReason() const {
    if (monitor_ != nullptr) {
        if (const auto code = monitor_->WaitExit(1000)) {
            return L"the monitor ended with exit code " + std::to_wstring(*code);
        }
    }
    return L"the monitor closed the link";
}

void Session::DrainFor(DWORD ms) {
    // Frames after the last request are all errors; read what comes.
    const ULONGLONG deadline = GetTickCount64() + ms;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        std::vector<uint8_t> message;
        const auto read = pipe_->ReadMessage(message, now >= deadline ? 0 : static_cast<DWORD>(deadline - now));
        if (read == PipeServer::Read::Message) {
            OnFrame(message);
        } else if (read == PipeServer::Read::TooLong) {
            Fail(kExitProtocol, TooLongMessage());
        } else {
            return;
        }
    }
}

void Session::End() {
    if (DryRun()) return;
    const ULONGLONG start = GetTickCount64();
    if (aborted_) {
        pipe_->Close();
        const auto code = monitor_->WaitExit(kAbortWaitMs);
        if (!code) monitor_->Terminate();
        ReportMonitorEnd(code, !code, GetTickCount64() - start);
        return;
    }
    if (exitAnswered_) {
        // The monitor closes the link itself on its way out.
        DrainFor(kExitWaitMs);
    } else {
        DrainFor(0);
    }
    pipe_->Close();
    if (options_.keep) {
        output_.Info(L"the monitor (process " + std::to_wstring(monitor_->id()) + L") is left to end by itself");
        return;
    }
    const ULONGLONG spent = GetTickCount64() - start;
    const DWORD bound = exitAnswered_ ? kExitWaitMs : kLinkLostWaitMs;
    const auto code = monitor_->WaitExit(spent >= bound ? 0 : static_cast<DWORD>(bound - spent));
    if (!code) {
        monitor_->Terminate();
        Fail(kExitNoEnd, L"the monitor did not end within " + std::to_wstring(bound) + L" ms; lmdrive ended it");
    } else if (*code != 0) {
        Fail(kExitMonitorCode, L"the monitor ended with exit code " + std::to_wstring(*code));
    }
    ReportMonitorEnd(code, !code, GetTickCount64() - start);
}

void Session::ReportMonitorEnd(std::optional<DWORD> code, bool terminated, ULONGLONG sinceMs) {
    JsonObject json;
    json.Ascii("event", "monitor-exit");
    if (code) {
        json.Int("exitCode", *code);
    } else {
        json.Null("exitCode");
    }
    json.Bool("terminated", terminated).Int("ms", static_cast<int64_t>(sinceMs));
    output_.Json(json.Line());
    output_.Summary(terminated ? L"monitor ended by lmdrive"
                               : L"monitor exited with code " + std::to_wstring(code.value_or(0)) + L" after " +
                                     std::to_wstring(sinceMs) + L" ms");
}
