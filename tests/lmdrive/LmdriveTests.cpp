// lmdrive.exe as a whole program: its encoding (--dry-run), its refusals, and
// runs against linktest_monitor.exe over the real link.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/Handle.h"
#include "tests/support/LinkTestSupport.h"
#include "tests/support/Poll.h"
#include "tests/support/Process.h"
#include "tools/common/PipeServer.h"
#include "tools/common/Text.h"

namespace {

std::wstring Lmdrive() { return ModuleDir() + L"lmdrive.exe"; }
std::wstring FakeMonitor() { return ModuleDir() + L"linktest_monitor.exe"; }

ProcessResult Drive(const std::vector<std::wstring>& args, DWORD timeoutMs = 30000) {
    return RunProgram(Lmdrive(), args, timeoutMs);
}

std::vector<std::wstring> Concat(std::vector<std::wstring> a, const std::vector<std::wstring>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Expected request bytes, written by the record offsets.
class Bytes {
public:
    explicit Bytes(size_t size) : bytes_(size, 0) {}
    Bytes& I32(size_t offset, int64_t value) {
        const auto word = static_cast<uint32_t>(static_cast<uint64_t>(value));
        std::memcpy(bytes_.data() + offset, &word, 4);
        return *this;
    }
    Bytes& Text(size_t offset, std::wstring_view text) {
        std::memcpy(bytes_.data() + offset, text.data(), text.size() * 2);
        return *this;
    }
    Bytes& Append(std::initializer_list<uint8_t> more) {
        bytes_.insert(bytes_.end(), more);
        return *this;
    }
    std::string Hex() const {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (uint8_t b : bytes_) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out;
    }

private:
    std::vector<uint8_t> bytes_;
};

TEST(Lmdrive, EncodesEveryRequestByteForByte) {
    const std::wstring z255(255, L'Z');
    const std::wstring z256(256, L'Z');
    const std::wstring m511(511, L'm');
    const std::wstring dir = L"C:\\dir\\f.bmp";
    struct Case {
        std::wstring line;
        std::string hex;
        int flags;
    };
    const Case cases[] = {
        {L"nop", Bytes(4).I32(0, 8).Hex(), 0},
        {L"getuser", Bytes(4).I32(0, 4).Hex(), 0},
        {L"getcancel", Bytes(4).I32(0, 7).Hex(), 0},
        {L"dakokuprint", Bytes(4).I32(0, 12).Hex(), 0},
        {L"viewer-status", Bytes(4).I32(0, 19).Hex(), 0},
        {L"viewer-notify", Bytes(4).I32(0, 20).Hex(), 0},
        {L"viewer-closed", Bytes(4).I32(0, 21).Hex(), 0},
        {L"exit", Bytes(4).I32(0, 255).Hex(), 0},
        {L"enablecancel value=-2", Bytes(8).I32(0, 6).I32(4, -2).Hex(), 0},
        {L"printcount count=0xFFFFFFFF", Bytes(8).I32(0, 14).I32(4, 0xFFFFFFFF).Hex(), 0},
        {L"viewer-send value1=4000000000 value2=-7", Bytes(12).I32(0, 18).I32(4, 4000000000).I32(8, -7).Hex(), 0},
        {L"msgbox title=\"Say \\\"hi\\\"\" text=\"two words\" type=0x40",
         Bytes(1544).I32(0, 1).Text(4, L"Say \"hi\"").Text(516, L"two words").I32(1540, 0x40).Hex(), 0},
        {L"msgbox text=" + m511, Bytes(1544).I32(0, 1).Text(516, m511).Hex(), 0},
        {L"tapecheck title=T set=12 loaded=-3 setmm=1 loadedmm=0x7FFFFFFF",
         Bytes(532).I32(0, 2).Text(4, L"T").I32(516, 12).I32(520, -3).I32(524, 1).I32(528, 0x7FFFFFFF).Hex(), 0},
        {L"tapefeed title=" + z255 + L" mode=1 close=1",
         Bytes(524).I32(0, 3).Text(4, z255).I32(516, 1).I32(520, 1).Hex(), 0},
        {L"printing title=P reserved=9 count=3", Bytes(524).I32(0, 5).Text(4, L"P").I32(516, 9).I32(520, 3).Hex(), 0},
        {L"dakokucheck title=打刻チェック", Bytes(516).I32(0, 10).Text(4, L"打刻チェック").Hex(), 0},
        {L"sumijicheck title=S", Bytes(516).I32(0, 11).Text(4, L"S").Hex(), 0},
        {L"printing2 title=Q", Bytes(516).I32(0, 13).Text(4, L"Q").Hex(), 0},
        {L"reprint title=R page=-1", Bytes(520).I32(0, 15).Text(4, L"R").I32(516, -1).Hex(), 0},
        {L"viewer-open path=" + dir, Bytes(516).I32(0, 17).Text(4, dir).Hex(), 0},
        {L"raw 300 0aff", Bytes(4).I32(0, 300).Append({0x0a, 0xff}).Hex(), 0},
        {L"raw -1", Bytes(4).I32(0, -1).Hex(), 0},
        {L"raw 0xFFFFFFFF 00", Bytes(4).I32(0, -1).Append({0}).Hex(), 0},
        // Forced: a too-long text fills its slot without terminator; numbers keep their low 32 bits.
        {L"!tapefeed title=" + z256 + L" mode=2", Bytes(524).I32(0, 3).Text(4, z256).I32(516, 2).Hex(), 0},
        {L"!printcount count=-1", Bytes(8).I32(0, 14).I32(4, -1).Hex(), 0},
        {L"!enablecancel value=0x1FFFFFFFE", Bytes(8).I32(0, 6).I32(4, -2).Hex(), 0},
        {L"nop guard=1", Bytes(4).I32(0, 8).Hex(), 1},
        {L"send getuser guard=1", Bytes(4).I32(0, 4).Hex(), 1},
    };
    std::vector<std::wstring> args{L"--dry-run"};
    for (const Case& c : cases) args.push_back(c.line);
    const ProcessResult run = Drive(args);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].substr(0, 120));
        EXPECT_EQ(JsonField(lines[i], "id"), std::to_string(i + 1));
        EXPECT_EQ(JsonField(lines[i], "hex"), cases[i].hex);
        EXPECT_EQ(JsonField(lines[i], "length"), std::to_string(cases[i].hex.size() / 2));
        EXPECT_EQ(JsonField(lines[i], "flags"), std::to_string(cases[i].flags));
    }
}

TEST(Lmdrive, GlobalGuardAppliesUnlessALineSaysOtherwise) {
    const ProcessResult run = Drive({L"--dry-run", L"--guard", L"nop", L"nop guard=0"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(JsonField(lines[0], "flags"), "1");
    EXPECT_EQ(JsonField(lines[1], "flags"), "0");
}

TEST(Lmdrive, ScriptFileIsUtf8WithCommentsAndBlankLines) {
    TempFile script(L"script");
    script.Write(
        "\xEF\xBB\xBF# a comment\r\n\r\n   \r\n  nop\r\ndakokucheck title=\"\xE6\x89\x93\xE5\x88\xBB \xE7\xA2\xBA\"\n"
        "  # indented comment\nexit");
    const ProcessResult run = Drive({L"--dry-run", L"--script", script.path(), L"getuser"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(JsonField(lines[0], "code"), "8");
    EXPECT_EQ(JsonField(lines[1], "hex"), Bytes(516).I32(0, 10).Text(4, L"打刻 確").Hex());
    EXPECT_EQ(JsonField(lines[2], "code"), "255");
    EXPECT_EQ(JsonField(lines[3], "code"), "4");

    script.Write("nop\n\nmsgbox type=-1\n");
    const ProcessResult bad = Drive({L"--dry-run", L"--script", script.path()});
    EXPECT_EQ(bad.exitCode, 2u);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_NE(bad.err.find(":3:"), std::string::npos) << bad.err;
}

// A script that is not UTF-8 refuses the run: a stray continuation byte, a
// sequence cut short, an overlong form, an encoded surrogate.
TEST(Lmdrive, ScriptThatIsNotUtf8IsRefused) {
    const char* const kBad[] = {"nop \x80\n", "nop \xE3\x81\n", "nop \xC0\xAF\n", "nop \xED\xA0\x80\n"};
    TempFile script(L"script");
    for (const char* bytes : kBad) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        script.Write(bytes);
        const ProcessResult run = Drive({L"--dry-run", L"--script", script.path()});
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_NE(run.err.find("is not UTF-8"), std::string::npos) << run.err;
    }
}

// A line lmdrive cannot encode refuses the whole run: no monitor starts,
// nothing is sent, not even the good line before it.
TEST(Lmdrive, RefusesWhatItCannotEncodeAndSendsNothing) {
    const std::wstring lines[] = {
        L"tapefeed title=" + std::wstring(256, L'Z'),
        L"msgbox text=" + std::wstring(512, L'm'),
        L"printcount count=-1",
        L"printcount count=4294967296",
        L"enablecancel value=2147483648",
        L"tapecheck set=-2147483649",
        L"tapecheck set=12abc",
        L"nop color=1",
        L"!nop color=1",
        L"nope",
        L"msgbox title=\"open",
        L"msgbox title=\"a\"b",
        L"reprint page=1 page=2",
        L"nop guard=2",
        L"raw 8 0",
        L"raw 0x100000000",
        L"raw",
        L"send",
        L"send await",
        L"await",
    };
    for (const std::wstring& line : lines) {
        SCOPED_TRACE(testing::Message() << "line of " << line.size() << " units: "
                                        << std::string(line.begin(), line.begin() + std::min<size_t>(line.size(), 40)));
        TempFile started(L"started");
        const ScopedEnv marker(L"LM_FAKEMON_STARTED", started.path());
        const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"nop", line});
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find("argument 2"), std::string::npos) << run.err;
        EXPECT_FALSE(started.Exists());
    }
}

// --deliver and --link-shake-seed reach the monitor's link through its
// environment, and win over what lmdrive itself inherited. The fake monitor
// notes how each request came (the exit included).
TEST(Lmdrive, LinkSettingsReachTheMonitor) {
    struct Case {
        std::vector<std::wstring> options;
        const wchar_t* inherited;  // LM_LINK_DELIVERY in lmdrive's environment
        std::string seen;
    };
    const Case cases[] = {
        {{}, L"", "posted\nposted\n"},
        {{}, L"send", "sent\nsent\n"},
        {{L"--deliver=send"}, L"", "sent\nsent\n"},
        {{L"--deliver", L"post"}, L"send", "posted\nposted\n"},
        {{L"--deliver=concurrent"}, L"post", "sent\nsent\n"},
        {{L"--deliver=send", L"--link-shake-seed", L"4294967295"},
         L"post",
         "sent seed=4294967295\nsent seed=4294967295\n"},
        {{L"--link-shake-seed=0"}, L"", "posted seed=0\nposted seed=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const TempFile seen(L"seen");
        const ScopedEnv note(L"LM_FAKEMON_SEEN", seen.path());
        const ScopedEnv inherited(L"LM_LINK_DELIVERY", c.inherited);
        const ProcessResult run = Drive(Concat(Concat({L"--monitor", FakeMonitor()}, c.options), {L"nop", L"exit"}));
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(seen.Read(), c.seen);
    }
}

TEST(Lmdrive, RefusesLinkSettingsTheLinkWouldNotTake) {
    const std::vector<std::wstring> refused[] = {
        {L"--deliver=sideways"},
        {L"--deliver=SEND"},
        {L"--deliver"},
        {L"--link-shake-seed=-1"},
        {L"--link-shake-seed=4294967296"},
        {L"--link-shake-seed=0x10"},
        {L"--link-shake-seed="},
    };
    for (const auto& options : refused) {
        SCOPED_TRACE(testing::Message() << Narrow(options[0]));
        TempFile started(L"started");
        const ScopedEnv marker(L"LM_FAKEMON_STARTED", started.path());
        const ProcessResult run = Drive(Concat(Concat({L"--monitor", FakeMonitor()}, options), {L"nop"}));
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_NE(run.err.find(options[0].starts_with(L"--deliver") ? "--deliver" : "--link-shake-seed"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(started.Exists());
    }
}

// Runs lines against the fake monitor, which answers each request with
// nHandled 1 and the request's own bytes.
TEST(Lmdrive, RoundTripThroughTheLinkReturnsWhatTheMonitorAnswered) {
    const std::vector<std::wstring> lines = {
        L"nop",
        L"getuser",
        L"msgbox title=\"Hello there\" text=Body type=0x24",
        L"tapecheck title=T set=12 loaded=-3 setmm=1 loadedmm=0",
        L"raw 300 0102",
        L"viewer-send value1=1 value2=-1",
        L"exit",
    };
    const ProcessResult dry = Drive(Concat({L"--dry-run"}, lines));
    ASSERT_EQ(dry.exitCode, 0u) << dry.err;
    const auto encoded = Lines(dry.out);
    ASSERT_EQ(encoded.size(), lines.size());

    for (const bool guard : {false, true}) {
        SCOPED_TRACE(guard ? "guarded" : "plain");
        // A server name with blanks and quotes reaches the monitor whole.
        const std::wstring server =
            L"lmdrive test \"q\" " + std::to_wstring(GetCurrentProcessId()) + (guard ? L"g" : L"p");
        std::vector<std::wstring> args{L"--monitor", FakeMonitor(), L"--server", server};
        if (guard) args.push_back(L"--guard");
        const ProcessResult run = Drive(Concat(args, lines));
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const auto json = Lines(run.out);
        ASSERT_EQ(json.size(), lines.size() + 1);
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(json[i].substr(0, 100));
            EXPECT_EQ(JsonField(json[i], "id"), std::to_string(i + 1));
            EXPECT_EQ(JsonField(json[i], "code"), JsonField(encoded[i], "code"));
            EXPECT_EQ(JsonField(json[i], "nHandled"), "1");
            EXPECT_EQ(JsonField(json[i], "released"), "true");
            EXPECT_EQ(json[i].find("errors"), std::string::npos);
            EXPECT_FALSE(JsonField(json[i], "us").empty());
            // The monitor echoed its code's layout; an unknown code has 4 bytes.
            std::string echo = JsonField(encoded[i], "hex");
            if (JsonField(encoded[i], "name") == "null") echo.resize(8);
            std::string expected = "01000000" + echo;
            expected.resize(size_t{2} * 1036, '0');
            EXPECT_EQ(JsonField(json[i], "raw"), expected);
        }
        EXPECT_EQ(JsonField(json.back(), "event"), "monitor-exit");
        EXPECT_EQ(JsonField(json.back(), "exitCode"), "0");
        EXPECT_EQ(JsonField(json.back(), "terminated"), "false");
    }
}

TEST(Lmdrive, DecodesTheFieldsOfEachAnswer) {
    // The fake monitor echoes the request at offset 4: the msgbox result is the code 1,
    // the check result the code 2 and its bNoDisplay the first title units "AB".
    const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"msgbox", L"tapecheck title=AB", L"exit"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto json = Lines(run.out);
    ASSERT_EQ(json.size(), 4u);
    EXPECT_EQ(JsonField(json[0], "name"), "LMCMD_MSGBOX");
    EXPECT_EQ(JsonField(json[0], "result"), "1");
    EXPECT_EQ(JsonField(json[1], "nResult"), "2");
    EXPECT_EQ(JsonField(json[1], "bNoDisplay"), std::to_string(0x00420041));
    // The names lie where the echo left zeros: both present and empty.
    EXPECT_NE(json[1].find("\"computerName\":\"\""), std::string::npos);
    EXPECT_NE(json[1].find("\"userName\":\"\""), std::string::npos);
}

TEST(Lmdrive, NamesInAnswersComeOutAsEscapedUtf8) {
    // The check answer's computer name starts at the third title unit of the echo.
    TempFile script(L"escape");
    script.Write("dakokucheck title=\"AB\\\"\xE6\x97\xA5\x01\t\\\\x\"\nexit\n");
    const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"--script", script.path()});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto json = Lines(run.out);
    ASSERT_EQ(json.size(), 3u);
    EXPECT_NE(json[0].find("\"computerName\":\"\\\"\xE6\x97\xA5\\u0001\\t\\\\x\""), std::string::npos) << json[0];
}

TEST(Lmdrive, EachFailureHasItsOwnStatus) {
    // The cases that bound an answer to 1 s give the monitor's start 30 s of its
    // own: on a loaded bench a fake monitor once took more than 1 s to connect.
    struct Case {
        const wchar_t* mode;
        std::vector<std::wstring> lines;
        std::wstring timeout;
        std::wstring connectTimeout;  // empty: none given, the connection has --timeout
        DWORD status;
        std::string error;  // in the first JSON line, or on stderr for the connection failures
    };
    const Case cases[] = {
        {L"twice", {L"nop", L"exit"}, L"10000", L"", 7, "answered 2 times"},
        {L"closeonly", {L"nop", L"exit"}, L"10000", L"", 7, "released without an answer"},
        {L"short", {L"nop", L"exit"}, L"10000", L"", 7, "answer is 100 bytes"},
        {L"noclose", {L"nop"}, L"1000", L"30000", 7, "answered but not released within 1000 ms"},
        {L"silent", {L"nop"}, L"1000", L"30000", 5, "no answer within 1000 ms"},
        {L"crash", {L"nop"}, L"10000", L"", 6, "exit code 42"},
        {L"noconnect", {L"nop"}, L"10000", L"", 4, "without connecting"},
        {L"sleep", {L"nop"}, L"1000", L"", 4, "did not connect within 1000 ms"},
        {L"sleep", {L"nop"}, L"10000", L"1500", 4, "did not connect within 1500 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::string(c.mode, c.mode + wcslen(c.mode)) << ", connect "
                                        << (c.connectTimeout.empty() ? 0 : _wtoi(c.connectTimeout.c_str())));
        const ScopedEnv mode(L"LM_FAKEMON_MODE", c.mode);
        std::vector<std::wstring> options = {L"--monitor", FakeMonitor(), L"--timeout", c.timeout};
        if (!c.connectTimeout.empty()) options.insert(options.end(), {L"--connect-timeout", c.connectTimeout});
        const ProcessResult run = Drive(Concat(options, c.lines), 40000);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        const auto json = Lines(run.out);
        const std::string& where = c.status == 4 ? run.err : (json.empty() ? run.err : json.front());
        EXPECT_NE(where.find(c.error), std::string::npos) << run.out << run.err;
    }
}

// The monitor releases a request twice: the link's FAULT frame for the
// second release is a protocol error, reported as an error line.
TEST(Lmdrive, AReleaseOfARequestTheLinkNoLongerHoldsIsAProtocolError) {
    const ScopedEnv mode(L"LM_FAKEMON_MODE", L"closetwice");
    const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"nop", L"exit"});
    EXPECT_EQ(run.exitCode, 7u) << run.err;
    EXPECT_NE(run.out.find("\"release of a handle the link does not hold\""), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("released a request handle the link does not hold"), std::string::npos) << run.err;
}

TEST(Lmdrive, MonitorExitCodeIsReported) {
    const ScopedEnv code(L"LM_FAKEMON_EXITCODE", L"3");
    const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"nop", L"exit"});
    EXPECT_EQ(run.exitCode, 9u) << run.err;
    const auto json = Lines(run.out);
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[0].find("errors"), std::string::npos);
    EXPECT_EQ(JsonField(json[2], "exitCode"), "3");
}

// Without exit, lmdrive closes the pipe; the link hands the monitor its own
// exit request and the monitor ends by its regular path.
TEST(Lmdrive, ClosingThePipeEndsTheMonitorThroughTheLink) {
    const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"nop"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto json = Lines(run.out);
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(JsonField(json[1], "exitCode"), "0");
    EXPECT_EQ(JsonField(json[1], "terminated"), "false");
    EXPECT_LT(std::stoi(JsonField(json[1], "ms")), 5000);
}

// A monitor that ignores the link's exit request is ended by the link
// itself about 10 s after the pipe broke, with exit code 0.
TEST(Lmdrive, LinkEndsAMonitorThatIgnoresTheLoss) {
    const ScopedEnv mode(L"LM_FAKEMON_MODE", L"hang");
    const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"nop"}, 40000);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto json = Lines(run.out);
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(JsonField(json[1], "exitCode"), "0");
    EXPECT_EQ(JsonField(json[1], "terminated"), "false");
    const int ms = std::stoi(JsonField(json[1], "ms"));
    EXPECT_GE(ms, 9000);
    EXPECT_LT(ms, 14000);
}

TEST(Lmdrive, SecondServerOfTheSameNameIsRefused) {
    const std::wstring name = UniqueServerName(L"taken");
    PipeServer squatter(name);
    TempFile started(L"started");
    const ScopedEnv marker(L"LM_FAKEMON_STARTED", started.path());
    const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"--server", name, L"nop"});
    EXPECT_EQ(run.exitCode, 3u) << run.err;
    EXPECT_NE(run.err.find("already in use"), std::string::npos) << run.err;
    EXPECT_FALSE(started.Exists());
}

// This test process connects before the monitor (which never does): lmdrive
// sees a client that is not the process it started and refuses it.
TEST(Lmdrive, AClientOtherThanTheMonitorIsRefused) {
    const std::wstring name = UniqueServerName(L"intruder");
    const std::wstring pipeName = L"\\\\.\\pipe\\ZemLabelLink." + name;
    const ScopedEnv mode(L"LM_FAKEMON_MODE", L"sleep");
    std::atomic<bool> connected{false};
    std::thread intruder([&] {
        CHandle client;
        const auto connect = [&] {
            client.Reset(
                CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            return static_cast<bool>(client);
        };
        if (!PollFor(connect, 10000, 5)) return;
        connected = true;
        Sleep(2000);  // held while lmdrive checks who it is
    });
    const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"--server", name, L"nop"});
    intruder.join();
    ASSERT_TRUE(connected);
    EXPECT_EQ(run.exitCode, 4u) << run.err;
    EXPECT_NE(run.err.find("connected instead of the monitor"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

TEST(Lmdrive, SendAndAwaitReportInAwaitOrder) {
    const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"send nop", L"send getuser", L"await", L"getcancel",
                                     L"await", L"send viewer-status", L"exit"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto json = Lines(run.out);
    ASSERT_EQ(json.size(), 6u);
    const char* order[] = {"1", "3", "2", "5", "4"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(JsonField(json[i], "id"), order[i]);
        EXPECT_EQ(JsonField(json[i], "released"), "true");
    }
}

TEST(Lmdrive, JsonFileLeavesASummaryOnStdout) {
    TempFile json(L"json");
    const ProcessResult run = Drive({L"--monitor", FakeMonitor(), L"--json", json.path(), L"nop", L"exit"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto lines = Lines(json.Read());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(JsonField(lines[0], "name"), "LMCMD_NOP");
    const auto summary = Lines(run.out);
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[0].rfind("#1 LMCMD_NOP nHandled=1 released", 0), 0u) << summary[0];
    EXPECT_EQ(summary[2].rfind("monitor exited with code 0", 0), 0u) << summary[2];
}

}  // namespace
