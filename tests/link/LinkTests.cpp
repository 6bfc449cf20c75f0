// The stand-in server link (ZEMOUSUP64.dll) against a pipe server in this
// process and a window on this thread, in the monitor's place.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "link/ServerLink.h"
#include "serverlink/LinkFrame.h"
#include "framework/Handle.h"
#include "tests/support/LinkTestSupport.h"
#include "tests/support/Poll.h"
#include "tests/support/Process.h"
#include "tools/common/Text.h"
#include "tools/common/PipeServer.h"

namespace {

using lmlink::FrameHeader;

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<uint8_t> Request(uint32_t id, const std::vector<uint8_t>& bytes, uint16_t flags = 0) {
    return lmlink::BuildFrame(lmlink::kFrameRequest, flags, id, bytes.data(), bytes.size());
}

struct Frame {
    bool ok = false;
    FrameHeader header{};
    std::vector<uint8_t> payload;
};

Frame ReadFrame(PipeServer& pipe, DWORD timeoutMs = 5000) {
    Frame frame;
    std::vector<uint8_t> message;
    if (pipe.ReadMessage(message, timeoutMs) != PipeServer::Read::Message) return frame;
    frame.ok = lmlink::ReadHeader(message.data(), message.size(), frame.header);
    frame.payload.assign(message.begin() + static_cast<std::ptrdiff_t>(std::min(message.size(), lmlink::kHeaderSize)),
                         message.end());
    return frame;
}

std::vector<uint8_t> RequestBytes(const LMCALLBACKDATA* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data->pRequest);
    return std::vector<uint8_t>(p, p + size);
}

int32_t CodeOf(const LMCALLBACKDATA* data) {
    int32_t code = 0;
    std::memcpy(&code, data->pRequest, sizeof code);
    return code;
}

// The three ways the link delivers a request, as LM_LINK_DELIVERY names them.
struct Delivery {
    const char* name;
    const wchar_t* setting;
    bool sent;        // the handler runs inside a send from a thread of the link
    bool concurrent;  // the next request is sent while that handler still runs
};
const Delivery kDeliveries[] = {
    {"post", L"post", false, false}, {"send", L"send", true, false}, {"concurrent", L"concurrent", true, true}};
std::string DeliveryName(const ::testing::TestParamInfo<Delivery>& info) { return info.param.name; }
void PrintTo(const Delivery& delivery, std::ostream* out) { *out << delivery.name; }

// Whether a message of the given kinds (QS_POSTMESSAGE, QS_SENDMESSAGE)
// waits for this thread, without dispatching anything.
bool Waiting(UINT kinds) { return HIWORD(GetQueueStatus(kinds)) != 0; }

// A connection of the link to a pipe server of this test, registered for a
// window of this thread.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
    // A fresh pipe, window and connection; the link reads its settings from
    // the environment now.
    void Open() {
        name_ = UniqueServerName(L"link");
        window_ = std::make_unique<RecordingWindow>();
        ASSERT_NE(window_->hwnd(), nullptr);
        pipe_ = std::make_unique<PipeServer>(name_);
        server_ = RtouInitServerW(name_.c_str());
        ASSERT_NE(server_, 0u);
        ASSERT_EQ(pipe_->Accept(nullptr, 2000), PipeServer::Accepted::Connected);
    }
    void Close() {
        if (server_ != 0) RtouCloseServer(server_);
        server_ = 0;
    }
    // Closes the connection and opens another under the settings given
    // (empty: unset).
    void Reopen(const std::wstring& delivery, const std::wstring& seed = L"") {
        Close();
        const ScopedEnv deliverySetting(L"LM_LINK_DELIVERY", delivery);
        const ScopedEnv seedSetting(L"LM_LINK_SHAKE_SEED", seed);
        Open();
    }
    void Register() { ASSERT_EQ(RtouSetWindowCallback(server_, window_->hwnd(), 1125), 1); }
    bool WaitFor(size_t count, DWORD ms = 5000) {
        return PollPumping([&] { return window_->received.size() >= count; }, ms);
    }

    std::wstring name_;
    std::unique_ptr<RecordingWindow> window_;
    std::unique_ptr<PipeServer> pipe_;
    uint64_t server_ = 0;
};

// The same, opened under each delivery setting in turn.
class DeliveryTest : public LinkTest, public ::testing::WithParamInterface<Delivery> {
protected:
    void SetUp() override { Reopen(GetParam().setting); }
};
INSTANTIATE_TEST_SUITE_P(Deliveries, DeliveryTest, ::testing::ValuesIn(kDeliveries), DeliveryName);

TEST_F(LinkTest, RequestArrivesAsPostedMessageWithItsExactBytes) {
    struct Case {
        size_t size;
        bool guarded;
    };
    const Case cases[] = {{4, false}, {8, false}, {516, false}, {1544, false}, {2048, false}, {8192, false},
                          {4, true},  {12, true}, {532, true},  {1544, true},  {4096, true},  {8192, true}};
    Register();
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << (c.guarded ? " guarded" : " plain"));
        const auto bytes = Pattern(c.size, ++id);
        const size_t before = window_->received.size();
        ASSERT_TRUE(pipe_->Write(Request(id, bytes, c.guarded ? lmlink::kFlagGuarded : 0), 2000));
        ASSERT_TRUE(WaitFor(before + 1));
        ASSERT_EQ(window_->received.size(), before + 1);
        const auto& got = window_->received.back();
        EXPECT_EQ(got.wParam, 24u);
        ASSERT_NE(got.data, nullptr);
        EXPECT_EQ(RequestBytes(got.data, c.size), bytes);
        const auto* start = static_cast<const uint8_t*>(got.data->pRequest);
        if (c.guarded) {
            // Flush against the end of a read-only page, an inaccessible page after it.
            const auto end = reinterpret_cast<uintptr_t>(start) + c.size;
            EXPECT_EQ(end % system.dwPageSize, 0u);
            MEMORY_BASIC_INFORMATION info{};
            ASSERT_NE(VirtualQuery(reinterpret_cast<const void*>(end), &info, sizeof info), 0u);
            EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_NOACCESS));
            ASSERT_NE(VirtualQuery(start, &info, sizeof info), 0u);
            EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READONLY));
        } else {
            // A zeroed block of at least 2048 bytes behind a shorter request.
            for (size_t i = c.size; i < lmlink::kPlainRequestBlock; ++i) ASSERT_EQ(start[i], 0) << "offset " << i;
        }
        EXPECT_NE(got.data->hMessage, 0u);
        EXPECT_NE(got.data->hMessage, reinterpret_cast<uintptr_t>(got.data));

        const auto answer = Pattern(LM_RESPONSE_SIZE, id + 1000);
        EXPECT_EQ(RtouResponseMessage(server_, got.data->hMessage, answer.data(), LM_RESPONSE_SIZE), 1);
        EXPECT_EQ(RtouCloseMessage(server_, got.data->hMessage), 1);
        const Frame response = ReadFrame(*pipe_);
        ASSERT_TRUE(response.ok);
        EXPECT_EQ(response.header.kind, lmlink::kFrameResponse);
        EXPECT_EQ(response.header.id, id);
        EXPECT_EQ(response.payload, answer);
        const Frame closed = ReadFrame(*pipe_);
        ASSERT_TRUE(closed.ok);
        EXPECT_EQ(closed.header.kind, lmlink::kFrameClosed);
        EXPECT_EQ(closed.header.id, id);
        EXPECT_TRUE(closed.payload.empty());
    }
}

TEST_F(LinkTest, RequestSentBeforeRegistrationIsDeliveredAfterIt) {
    const auto bytes = Pattern(8, 5);
    ASSERT_TRUE(pipe_->Write(Request(1, bytes), 2000));
    PumpFor(200);
    EXPECT_TRUE(window_->received.empty());
    Register();
    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ(RequestBytes(window_->received[0].data, 8), bytes);
}

TEST_F(LinkTest, RegisteredMessageNumberIsTheOneUsed) {
    RecordingWindow other(WM_APP + 0x123);
    ASSERT_EQ(RtouSetWindowCallback(server_, other.hwnd(), WM_APP + 0x123), 1);
    ASSERT_TRUE(pipe_->Write(Request(1, Pattern(4, 1)), 2000));
    ASSERT_TRUE(PollPumping([&] { return !other.received.empty(); }, 5000));
    EXPECT_EQ(other.received[0].wParam, 24u);
    EXPECT_TRUE(window_->received.empty());
}

TEST_F(LinkTest, AnswersAndReleasesGoOutInCallOrderWithTheirIds) {
    Register();
    for (uint32_t id : {7u, 8u, 9u}) ASSERT_TRUE(pipe_->Write(Request(id, Pattern(4, id)), 2000));
    ASSERT_TRUE(WaitFor(3));
    const uint64_t h7 = window_->received[0].data->hMessage;
    const uint64_t h8 = window_->received[1].data->hMessage;
    const uint64_t h9 = window_->received[2].data->hMessage;
    EXPECT_EQ(RequestBytes(window_->received[2].data, 4), Pattern(4, 9));
    const std::vector<uint8_t> answer(LM_RESPONSE_SIZE, 0x5A);

    EXPECT_EQ(RtouResponseMessage(server_, h9, answer.data(), LM_RESPONSE_SIZE), 1);
    EXPECT_EQ(RtouResponseMessage(server_, h7, answer.data(), LM_RESPONSE_SIZE), 1);
    EXPECT_EQ(RtouCloseMessage(server_, h7), 1);
    EXPECT_EQ(RtouCloseMessage(server_, h9), 1);
    EXPECT_EQ(RtouResponseMessage(server_, h8, answer.data(), LM_RESPONSE_SIZE), 1);
    EXPECT_EQ(RtouCloseMessage(server_, h8), 1);
    // Released requests are unknown from then on: an answer writes nothing,
    // a second release is a FAULT frame that carries the handle.
    EXPECT_EQ(RtouCloseMessage(server_, h7), 0);
    EXPECT_EQ(RtouResponseMessage(server_, h9, answer.data(), LM_RESPONSE_SIZE), 0);

    const std::pair<uint16_t, uint32_t> expected[] = {{2, 9}, {2, 7}, {3, 7}, {3, 9}, {2, 8}, {3, 8}, {4, 0}};
    for (const auto& [kind, id] : expected) {
        const Frame frame = ReadFrame(*pipe_);
        ASSERT_TRUE(frame.ok);
        EXPECT_EQ(frame.header.kind, kind);
        EXPECT_EQ(frame.header.id, id);
        EXPECT_EQ(frame.payload.size(), kind == 2 ? LM_RESPONSE_SIZE : kind == 4 ? sizeof h7 : 0u);
        if (kind == 4 && frame.payload.size() == sizeof h7) {
            EXPECT_EQ(std::memcmp(frame.payload.data(), &h7, 8), 0);
        }
    }
    std::vector<uint8_t> extra;
    EXPECT_EQ(pipe_->ReadMessage(extra, 300), PipeServer::Read::TimedOut);
}

// Byte patterns that are no request: each is dropped, and the link reads on.
TEST_F(LinkTest, MalformedFramesAreDroppedAndTheLinkGoesOn) {
    const auto header = [](uint32_t magic, uint16_t kind, uint32_t length, size_t payload) {
        std::vector<uint8_t> frame(lmlink::kHeaderSize + payload, 0x08);
        const FrameHeader h{magic, kind, 0, 1, length};
        std::memcpy(frame.data(), &h, sizeof h);
        return frame;
    };
    const std::vector<std::vector<uint8_t>> junk = {
        {},                                             // an empty message
        std::vector<uint8_t>(15, 0x4C),                 // shorter than a header
        header(0x4B4C4D4D, 1, 4, 4),                    // wrong magic
        header(lmlink::kFrameMagic, 0, 4, 4),           // kind 0
        header(lmlink::kFrameMagic, 2, 4, 4),           // RESPONSE towards the monitor
        header(lmlink::kFrameMagic, 3, 0, 0),           // CLOSED towards the monitor
        header(lmlink::kFrameMagic, 9, 4, 4),           // unknown kind
        header(lmlink::kFrameMagic, 1, 5, 4),           // length says more than follows
        header(lmlink::kFrameMagic, 1, 3, 4),           // length says less than follows
        header(lmlink::kFrameMagic, 1, 3, 3),           // request shorter than its code
        header(lmlink::kFrameMagic, 1, 0, 0),           // empty request
        header(lmlink::kFrameMagic, 1, 0xFFFFFFFF, 4),  // absurd length
        header(lmlink::kFrameMagic, 1, 8193, 8193),     // one byte too long: drained, dropped
        Pattern(60000, 3),                              // far too long
    };
    Register();
    for (const auto& message : junk) ASSERT_TRUE(pipe_->Write(message, 5000));
    const auto good = Pattern(1544, 42);
    ASSERT_TRUE(pipe_->Write(Request(42, good), 2000));
    ASSERT_TRUE(WaitFor(1));
    PumpFor(200);
    ASSERT_EQ(window_->received.size(), 1u);
    EXPECT_EQ(RequestBytes(window_->received[0].data, good.size()), good);
    EXPECT_EQ(RtouResponseMessage(server_, window_->received[0].data->hMessage, good.data(), 8), 1);
    const Frame frame = ReadFrame(*pipe_);
    ASSERT_TRUE(frame.ok);
    EXPECT_EQ(frame.header.id, 42u);
}

// Frames with a right magic but random kinds, lengths and sizes: exactly the
// well-formed requests arrive, in order, with their bytes.
TEST_F(LinkTest, RandomFramesNeverCrashAndOnlyWellFormedRequestsArrive) {
    Register();
    std::mt19937 random(20240601);
    std::vector<std::vector<uint8_t>> expected;
    for (int i = 0; i < 300; ++i) {
        const uint32_t lengths[] = {0, 3, 4, 5, 16, 1544, 8191, 8192, 8193, random() % 9000};
        const uint32_t length = lengths[random() % 10];
        const size_t size = random() % 4 == 0 ? random() % 9000 : length;
        const auto kind = static_cast<uint16_t>(random() % 3 == 0 ? random() % 5 : 1);
        const uint32_t magic = random() % 8 == 0 ? static_cast<uint32_t>(random()) : lmlink::kFrameMagic;
        auto message = Pattern(lmlink::kHeaderSize + size, random());
        const FrameHeader h{magic, kind, static_cast<uint16_t>(random() % 2), static_cast<uint32_t>(i), length};
        std::memcpy(message.data(), &h, sizeof h);
        if (magic == lmlink::kFrameMagic && kind == 1 && size == length && length >= 4 && length <= 8192) {
            expected.emplace_back(message.begin() + lmlink::kHeaderSize, message.end());
        }
        ASSERT_TRUE(pipe_->Write(message, 5000));
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(WaitFor(expected.size(), 20000));
    PumpFor(200);
    ASSERT_EQ(window_->received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(RequestBytes(window_->received[i].data, expected[i].size()), expected[i]) << "request " << i;
    }
}

// The link's own exit request comes the way the others do.
TEST_P(DeliveryTest, LostLinkDeliversAnExitRequestWhoseAnswerGoesNowhere) {
    Register();
    ASSERT_TRUE(pipe_->Write(Request(1, Pattern(4, 1)), 2000));
    ASSERT_TRUE(WaitFor(1));
    const uint64_t pending = window_->received[0].data->hMessage;

    pipe_->Close();
    ASSERT_TRUE(WaitFor(2));
    const auto& exit = window_->received[1];
    EXPECT_EQ(exit.wParam, 24u);
    EXPECT_EQ(exit.inSend, GetParam().sent);
    EXPECT_EQ(CodeOf(exit.data), 255);
    const auto* block = static_cast<const uint8_t*>(exit.data->pRequest);
    for (size_t i = 4; i < lmlink::kPlainRequestBlock; ++i) ASSERT_EQ(block[i], 0) << "offset " << i;

    const std::vector<uint8_t> answer(LM_RESPONSE_SIZE, 1);
    // The request from before the loss can no longer be answered, only released.
    EXPECT_EQ(RtouResponseMessage(server_, pending, answer.data(), LM_RESPONSE_SIZE), 0);
    EXPECT_EQ(RtouCloseMessage(server_, pending), 1);
    // The link's own request is taken and released like any other.
    EXPECT_EQ(RtouResponseMessage(server_, exit.data->hMessage, answer.data(), LM_RESPONSE_SIZE), 1);
    const uint64_t exitHandle = exit.data->hMessage;
    EXPECT_EQ(RtouCloseMessage(server_, exitHandle), 1);
    EXPECT_EQ(RtouCloseMessage(server_, exitHandle), 0);

    // Closing ends the reader's last-resort wait at once.
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(RtouCloseServer(server_), 1);
    EXPECT_LT(GetTickCount64() - start, 2000u);
    server_ = 0;
}

// Two requests wait in the pipe. While the handler of the first holds on
// (dispatching sent messages, not posted ones), a posting link has posted the
// second already; a link sending from one thread delivers nothing until that
// handler returns; one sending from several sends the second meanwhile, and
// its handler runs inside the first's.
TEST_P(DeliveryTest, HandlerRunsInsideTheSendAndTheNextRequestWaitsForIt) {
    const bool sent = GetParam().sent;
    const bool concurrent = GetParam().concurrent;
    for (uint32_t id : {1u, 2u}) ASSERT_TRUE(pipe_->Write(Request(id, Pattern(4, id)), 2000));
    std::vector<std::string> trace;
    bool nextSeen = false;
    window_->onRequest = [&](const RecordingWindow::Received&) {
        const std::string n = std::to_string(window_->received.size());
        trace.push_back("enter " + n);
        if (n == "1") {
            nextSeen = PollFor(
                [&] {
                    MSG msg;
                    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
                    // From several senders the second is awaited until the
                    // peek has handed it over, not only until it is queued.
                    if (concurrent) return window_->received.size() > 1;
                    return window_->received.size() > 1 || Waiting(sent ? QS_SENDMESSAGE : QS_POSTMESSAGE);
                },
                500);
        }
        trace.push_back("leave " + n);
    };
    Register();
    ASSERT_TRUE(WaitFor(2));
    PumpFor(100);
    ASSERT_EQ(window_->received.size(), 2u);
    for (const auto& got : window_->received) EXPECT_EQ(got.inSend, sent);
    EXPECT_EQ(nextSeen, !sent || concurrent);
    if (concurrent) {
        EXPECT_EQ(trace, (std::vector<std::string>{"enter 1", "enter 2", "leave 2", "leave 1"}));
    } else {
        EXPECT_EQ(trace, (std::vector<std::string>{"enter 1", "leave 1", "enter 2", "leave 2"}));
    }
    if (concurrent) {
        // Two senders that take both requests at once may reach the window
        // either way round; each request arrives once, whole.
        const std::vector<uint8_t> first = RequestBytes(window_->received[0].data, 4);
        const std::vector<uint8_t> second = RequestBytes(window_->received[1].data, 4);
        EXPECT_TRUE((first == Pattern(4, 1) && second == Pattern(4, 2)) ||
                    (first == Pattern(4, 2) && second == Pattern(4, 1)));
    } else {
        EXPECT_EQ(RequestBytes(window_->received[1].data, 4), Pattern(4, 2));
    }
}

// The connection closes on the window's thread while a request waits for
// that thread, undispatched: Close() returns at once. A send that was under
// way still reaches the window after it, with the request whole; its answer
// and release are refused. (A posted request's memory is gone with the
// connection, so a posting link's window must not dispatch it after Close.)
TEST_P(DeliveryTest, CloseWhileARequestWaitsForTheWindowsThread) {
    const bool sent = GetParam().sent;
    std::vector<uint8_t> bytes;
    window_->onRequest = [&](const RecordingWindow::Received& got) { bytes = RequestBytes(got.data, 8); };
    Register();
    ASSERT_TRUE(pipe_->Write(Request(1, Pattern(8, 1)), 2000));
    ASSERT_TRUE(PollFor([&] { return Waiting(sent ? QS_SENDMESSAGE : QS_POSTMESSAGE); }, 5000));
    const uint64_t server = server_;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(RtouCloseServer(server), 1);
    EXPECT_LT(GetTickCount64() - start, 2000u);
    server_ = 0;
    std::vector<uint8_t> message;
    EXPECT_EQ(pipe_->ReadMessage(message, 2000), PipeServer::Read::Broken);
    if (!sent) {
        window_.reset();  // the posted request is never dispatched
        return;
    }

    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ(bytes, Pattern(8, 1));
    const std::vector<uint8_t> answer(LM_RESPONSE_SIZE, 1);
    EXPECT_EQ(RtouResponseMessage(server, window_->received[0].data->hMessage, answer.data(), LM_RESPONSE_SIZE), 0);
    EXPECT_EQ(RtouCloseMessage(server, window_->received[0].data->hMessage), 0);
}

// The handler of a request closes the connection (a sending link waits for
// that very handler): Close() returns at once, and a link sending from one
// thread delivers nothing after it. One sending from several may have sent the
// second request already; that one still arrives, and its answer and release
// are refused.
TEST_P(DeliveryTest, CloseInsideTheHandlerReturnsAtOnce) {
    for (uint32_t id : {1u, 2u}) ASSERT_TRUE(pipe_->Write(Request(id, Pattern(4, id)), 2000));
    int32_t closed = -1;
    ULONGLONG took = 0;
    const uint64_t closedServer = server_;
    window_->onRequest = [&](const RecordingWindow::Received&) {
        if (server_ == 0) return;
        const ULONGLONG start = GetTickCount64();
        closed = RtouCloseServer(server_);
        took = GetTickCount64() - start;
        server_ = 0;
    };
    Register();
    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ(closed, 1);
    EXPECT_LT(took, 2000u);
    if (GetParam().sent) {
        PumpFor(300);
        if (GetParam().concurrent) {
            ASSERT_LE(window_->received.size(), 2u);
            const std::vector<uint8_t> answer(LM_RESPONSE_SIZE, 1);
            for (const auto& got : window_->received) {
                EXPECT_EQ(RtouResponseMessage(closedServer, got.data->hMessage, answer.data(), LM_RESPONSE_SIZE), 0);
            }
        } else {
            EXPECT_EQ(window_->received.size(), 1u);
        }
    }
}

// The delivery setting is read when the connection opens; anything but
// "send" or "concurrent" (in any case) posts.
// LM_LINK_TRACE: each step of a request is one line of <folder>\<pid>.log,
// so that a request that goes unanswered shows how far it came.
TEST_P(DeliveryTest, TraceHasALinePerStepOfEachRequest) {
    const TempFolder traces(L"lmtrace");
    const std::wstring& folder = traces.path();
    ASSERT_FALSE(folder.empty());
    {
        const ScopedEnv trace(L"LM_LINK_TRACE", folder);
        Reopen(GetParam().setting);
    }
    Register();
    ASSERT_TRUE(pipe_->Write(std::vector<uint8_t>(15, 0x4C), 2000));  // shorter than a header: dropped
    ASSERT_TRUE(pipe_->Write(Request(41, Pattern(4, 41)), 2000));
    ASSERT_TRUE(WaitFor(1));
    const uint64_t handle = window_->received[0].data->hMessage;
    const std::vector<uint8_t> answer(LM_RESPONSE_SIZE, 0x5A);
    EXPECT_EQ(RtouResponseMessage(server_, handle, answer.data(), LM_RESPONSE_SIZE), 1);
    EXPECT_EQ(RtouCloseMessage(server_, handle), 1);
    Close();

    const std::wstring path = folder + L"\\" + std::to_wstring(GetCurrentProcessId()) + L".log";
    // A send's line is written by its sender once SendMessageW has returned,
    // which may be after the test's answer and release, and even after the
    // close, which does not wait for a sender still inside its send.
    const std::string delivered = GetParam().sent ? " send id=41 ok=1\n" : " post id=41 ok=1\n";
    std::string text;
    PollFor(
        [&] {
            text = ReadFileBytes(path);
            return text.find(delivered) != std::string::npos;
        },
        2000);
    ASSERT_FALSE(text.empty()) << "no trace file";
    SCOPED_TRACE(text);
    const std::string name = Narrow(name_);  // the test's names are ASCII
    const auto at = [&text](const std::string& step) {
        const size_t found = text.find(step);
        EXPECT_NE(found, std::string::npos) << "missing:" << step;
        return found;
    };
    const size_t open = at(" open server=" + name + " delivery=" + GetParam().name + "\n");
    const size_t drop = at(" drop id=0 ok=0 error=0\n");
    const size_t read = at(" read id=41 ok=1\n");
    const size_t respond = at(" respond id=41 ok=1\n");
    const size_t release = at(" release id=41 ok=1\n");
    EXPECT_LT(open, drop);
    EXPECT_LT(drop, read);
    EXPECT_LT(read, at(delivered));
    EXPECT_LT(read, respond);
    EXPECT_LT(respond, release);
}

TEST_F(LinkTest, DeliverySettingIsReadWhenTheConnectionOpens) {
    const std::pair<const wchar_t*, bool> cases[] = {{L"", false},         {L"post", false},      {L"send", true},
                                                     {L"Send", true},      {L"concurrent", true}, {L"CONCURRENT", true},
                                                     {L"sideways", false}, {L"sendmany", false}};
    for (const auto& [setting, sent] : cases) {
        SCOPED_TRACE(testing::Message() << "LM_LINK_DELIVERY=" << testing::PrintToString(std::wstring(setting)));
        Reopen(setting);
        const ScopedEnv later(L"LM_LINK_DELIVERY", sent ? L"post" : L"send");  // too late to count
        Register();
        ASSERT_TRUE(pipe_->Write(Request(1, Pattern(4, 1)), 2000));
        ASSERT_TRUE(WaitFor(1));
        EXPECT_EQ(window_->received[0].inSend, sent);
    }
}

// With a seed, each delivery first waits its pause, drawn from
// std::mt19937(seed). A sending link pauses after the handler before has
// returned, so each gap holds its pause; a posting link's arrivals lie at
// least the sum of the pauses apart, less how late this thread may see the
// first (one poll).
TEST_F(LinkTest, ShakeSeedPausesEachDelivery) {
    constexpr uint32_t kSeed = 4242;
    constexpr size_t kCount = 12;
    constexpr LONGLONG kEarlyUs = 1000;  // a timed wait may end up to 1 ms early
    constexpr LONGLONG kPollUs = 10000;
    std::mt19937 draw(kSeed);
    std::vector<LONGLONG> pauses;  // microseconds
    for (size_t i = 0; i < kCount; ++i) {
        pauses.push_back(LONGLONG{1000} * std::uniform_int_distribution<DWORD>(0, 20)(draw));
    }
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    const auto us = [&](LONGLONG from, LONGLONG to) { return (to - from) * 1000000 / frequency.QuadPart; };
    for (const Delivery& delivery : kDeliveries) {
        // Several senders pause side by side, so their pauses do not add up
        // between arrivals; the shaken end-to-end run covers that mode.
        if (delivery.concurrent) continue;
        SCOPED_TRACE(delivery.name);
        Reopen(delivery.setting, std::to_wstring(kSeed));
        std::vector<LONGLONG> left;  // when each handler returned
        window_->onRequest = [&](const RecordingWindow::Received&) {
            LARGE_INTEGER now{};
            QueryPerformanceCounter(&now);
            left.push_back(now.QuadPart);
        };
        for (uint32_t i = 0; i < kCount; ++i) ASSERT_TRUE(pipe_->Write(Request(i, Pattern(4, i)), 2000));
        Register();
        ASSERT_TRUE(WaitFor(kCount));
        const auto& got = window_->received;
        LONGLONG sum = 0;
        for (size_t i = 1; i < kCount; ++i) {
            EXPECT_EQ(got[i].inSend, delivery.sent);
            sum += pauses[i];
            if (delivery.sent) {
                EXPECT_GE(us(left[i - 1], got[i].at) + kEarlyUs, pauses[i]) << "request " << i;
            }
        }
        EXPECT_GE(us(got.front().at, got.back().at) + kPollUs + kEarlyUs * static_cast<LONGLONG>(kCount), sum);
    }
}

TEST_F(LinkTest, CloseServerFreesOutstandingRequestsAndForgetsTheHandle) {
    Register();
    for (uint32_t id : {1u, 2u}) ASSERT_TRUE(pipe_->Write(Request(id, Pattern(8, id)), 2000));
    ASSERT_TRUE(WaitFor(2));
    const uint64_t pending = window_->received[0].data->hMessage;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(RtouCloseServer(server_), 1);
    EXPECT_LT(GetTickCount64() - start, 2000u);
    std::vector<uint8_t> message;
    EXPECT_EQ(pipe_->ReadMessage(message, 2000), PipeServer::Read::Broken);

    const std::vector<uint8_t> answer(LM_RESPONSE_SIZE, 1);
    EXPECT_EQ(RtouSetWindowCallback(server_, window_->hwnd(), 1125), 0);
    EXPECT_EQ(RtouResponseMessage(server_, pending, answer.data(), LM_RESPONSE_SIZE), 0);
    EXPECT_EQ(RtouCloseMessage(server_, pending), 0);
    EXPECT_EQ(RtouCloseServer(server_), 0);
    server_ = 0;
}

TEST_F(LinkTest, UnknownRequestHandlesTouchNothingAndTheirReleaseIsAFault) {
    Register();
    ASSERT_TRUE(pipe_->Write(Request(5, Pattern(4, 5)), 2000));
    ASSERT_TRUE(WaitFor(1));
    const LMCALLBACKDATA* live = window_->received[0].data;
    const std::vector<uint8_t> answer(LM_RESPONSE_SIZE, 1);
    const uint64_t unknown[] = {
        0, 1, server_, reinterpret_cast<uintptr_t>(live), live->hMessage + 1, live->hMessage - 1, ~0ull};
    for (uint64_t h : unknown) {
        SCOPED_TRACE(h);
        EXPECT_EQ(RtouResponseMessage(server_, h, answer.data(), LM_RESPONSE_SIZE), 0);
        EXPECT_EQ(RtouCloseMessage(server_, h), 0);
        const Frame fault = ReadFrame(*pipe_);
        EXPECT_EQ(fault.header.kind, lmlink::kFrameFault);
        ASSERT_EQ(fault.payload.size(), sizeof h);
        EXPECT_EQ(std::memcmp(fault.payload.data(), &h, sizeof h), 0);
    }
    std::vector<uint8_t> message;
    EXPECT_EQ(pipe_->ReadMessage(message, 200), PipeServer::Read::TimedOut);
    // The live request is untouched and still answers.
    EXPECT_EQ(RequestBytes(live, 4), Pattern(4, 5));
    EXPECT_EQ(RtouResponseMessage(server_, live->hMessage, answer.data(), LM_RESPONSE_SIZE), 1);
    EXPECT_EQ(ReadFrame(*pipe_).header.id, 5u);
}

TEST_F(LinkTest, SetWindowCallbackWantsAWindow) {
    HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    for (HWND bad : {static_cast<HWND>(nullptr), reinterpret_cast<HWND>(0x12345), gone}) {
        EXPECT_EQ(RtouSetWindowCallback(server_, bad, 1125), 0);
    }
    EXPECT_EQ(RtouSetWindowCallback(server_, window_->hwnd(), 1125), 1);
}

TEST(LinkHandles, UnknownConnectionHandlesFailHarmlessly) {
    const std::wstring name = UniqueServerName(L"closed");
    PipeServer pipe(name);
    const uint64_t closed = RtouInitServerW(name.c_str());
    ASSERT_NE(closed, 0u);
    ASSERT_EQ(RtouCloseServer(closed), 1);
    RecordingWindow window;
    const uint8_t answer[LM_RESPONSE_SIZE] = {};
    for (uint64_t h : {0ull, 1ull, 0x1234ull, ~0ull, closed, closed + 1, reinterpret_cast<uintptr_t>(&window)}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(RtouSetWindowCallback(h, window.hwnd(), 1125), 0);
        EXPECT_EQ(RtouResponseMessage(h, 1, answer, LM_RESPONSE_SIZE), 0);
        EXPECT_EQ(RtouCloseMessage(h, 1), 0);
        EXPECT_EQ(RtouCloseServer(h), 0);
    }
}

TEST(LinkNames, UnsafeServerNamesOpenNothing) {
    EXPECT_EQ(RtouInitServerW(nullptr), 0u);
    const std::wstring unsafe[] = {L"",     std::wstring(201, L'a'),        L"a\\b",   L"\\", L"tab\there", L"nl\n",
                                   L"\x01", std::wstring(L"nul") + L'\x1f', L"del\x7f"};
    for (const std::wstring& name : unsafe) {
        SCOPED_TRACE(testing::Message() << "length " << name.size());
        // Where the system allows such a pipe, it exists: the refusal is the link's own.
        const std::wstring pipeName = lmlink::PipeNameFor(name);
        const CHandle pipe(
            CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, 4096, 4096, 0, nullptr));
        EXPECT_EQ(RtouInitServerW(name.c_str()), 0u);
    }
}

TEST(LinkNames, BlanksQuotesAndLongNamesConnect) {
    const std::wstring safe[] = {L"a b",         L"\"quoted\"",   L"it's \"x\" y",        L"  ",
                                 L"ラベル 印刷", L"/slash:colon", std::wstring(200, L'n')};
    for (const std::wstring& base : safe) {
        // Kept unique per run without changing the kind of name.
        const std::wstring name = base.size() == 200 ? base : base + std::to_wstring(GetCurrentProcessId());
        SCOPED_TRACE(testing::Message() << "length " << name.size());
        const CHandle pipe(CreateNamedPipeW(lmlink::PipeNameFor(name).c_str(), PIPE_ACCESS_DUPLEX,
                                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 4096, 4096, 0, nullptr));
        ASSERT_TRUE(pipe);
        const uint64_t server = RtouInitServerW(name.c_str());
        EXPECT_NE(server, 0u);
        if (server != 0) {
            EXPECT_EQ(RtouCloseServer(server), 1);
        }
    }
}

TEST(LinkNames, NoServerGivesNoConnectionAtOnce) {
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(RtouInitServerW(UniqueServerName(L"absent").c_str()), 0u);
    EXPECT_LT(GetTickCount64() - start, 1000u);
}

TEST(LinkBusy, BusyPipeIsWaitedForBriefly) {
    const std::wstring name = UniqueServerName(L"busy");
    const std::wstring pipeName = lmlink::PipeNameFor(name);
    const CHandle pipe(
        CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(pipe);
    CHandle first(CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(first);
    // The one instance stays taken: the link gives up after its short wait.
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(RtouInitServerW(name.c_str()), 0u);
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, 1500u);
    EXPECT_LT(waited, 6000u);

    // Freed during the wait, the instance is taken.
    std::thread freer([&] {
        Sleep(300);
        first.Reset();
        DisconnectNamedPipe(pipe.Get());
        ConnectNamedPipe(pipe.Get(), nullptr);
    });
    const uint64_t server = RtouInitServerW(name.c_str());
    if (server == 0) {
        // Release the freer's ConnectNamedPipe so the join is bounded.
        CHandle(CreateFileW(pipeName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    }
    freer.join();
    EXPECT_NE(server, 0u);
    if (server != 0) RtouCloseServer(server);
}

// The handler of a request never returns (a dialog whose user is gone), then
// the spooler side goes: the link still ends the process about 10 s later,
// with exit code 0, also while its send waits for that handler.
class LinkLost : public ::testing::TestWithParam<Delivery> {};
INSTANTIATE_TEST_SUITE_P(Deliveries, LinkLost, ::testing::ValuesIn(kDeliveries), DeliveryName);

TEST_P(LinkLost, LastResortEndsAMonitorStuckInAHandler) {
    const std::wstring name = UniqueServerName(L"stuck");
    PipeServer pipe(name);
    const TempFile seen(L"seen");
    const ScopedEnv delivery(L"LM_LINK_DELIVERY", GetParam().setting);
    const ScopedEnv mode(L"LM_FAKEMON_MODE", L"stuck");
    const ScopedEnv note(L"LM_FAKEMON_SEEN", seen.path());
    ChildProcess monitor = StartWithCommandLine(ModuleDir() + L"linktest_monitor.exe", name);
    ASSERT_TRUE(monitor.process);
    ASSERT_EQ(pipe.Accept(monitor.process.Get(), 10000), PipeServer::Accepted::Connected);
    ASSERT_TRUE(pipe.Write(Request(1, std::vector<uint8_t>(4, 0)), 2000));  // code 0
    ASSERT_TRUE(PollFor([&] { return !seen.Read().empty(); }, 5000));
    EXPECT_EQ(seen.Read(), GetParam().sent ? "sent\n" : "posted\n");

    const ULONGLONG lost = GetTickCount64();
    pipe.Close();
    EXPECT_EQ(WaitExit(monitor, 20000), 0);
    const ULONGLONG waited = GetTickCount64() - lost;
    EXPECT_GE(waited, 9000u);
    EXPECT_LT(waited, 15000u);
}

}  // namespace
