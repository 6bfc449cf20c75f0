// The recording double of the link (bin/linkdouble/ZEMOUSUP64.dll), loaded
// by path: what it returns by the environment, what it logs, and the
// requests it delivers to a window.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "link/Records.h"
#include "framework/Handle.h"
#include "tests/support/LinkTestSupport.h"
#include "tests/support/Poll.h"
#include "tests/support/Process.h"

namespace {

using InitFn = uint64_t (*)(const wchar_t*);
using RegisterFn = int32_t (*)(uint64_t, HWND, uint32_t);
using RespondFn = int32_t (*)(uint64_t, uint64_t, const void*, uint32_t);
using ReleaseFn = int32_t (*)(uint64_t, uint64_t);
using CloseFn = int32_t (*)(uint64_t);

// Each test sets the environment variables, calls the five exports through the pointers resolved
// in SetUp, and then compares both the return values and the text the double wrote to a log file
// of that test's own.
class LinkDoubleTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW((ModuleDir() + L"linkdouble\\ZEMOUSUP64.dll").c_str());
        ASSERT_NE(module_, nullptr);
        init_ = Get<InitFn>("RtouInitServerW");
        register_ = Get<RegisterFn>("RtouSetWindowCallback");
        respond_ = Get<RespondFn>("RtouResponseMessage");
        release_ = Get<ReleaseFn>("RtouCloseMessage");
        close_ = Get<CloseFn>("RtouCloseServer");
        // A missing export leaves a null pointer, so the test stops here and never calls through
        // it.
        ASSERT_TRUE(init_ && register_ && respond_ && release_ && close_);
    }
    // The module stays loaded: the double's state lives for the process.

    template <class F>
    F Get(const char* name) {
        // The step through void* avoids compiler warnings about casting between unrelated function
        // types. Nothing checks F against the export, so the aliases above must match its real
        // signature.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    std::vector<std::string> LogLines() { return Lines(log_.Read()); }

    HMODULE module_ = nullptr;
    InitFn init_ = nullptr;
    RegisterFn register_ = nullptr;
    RespondFn respond_ = nullptr;
    ReleaseFn release_ = nullptr;
    CloseFn close_ = nullptr;
    // Must stay declared before logEnv_: members are initialized in declaration order, and logEnv_
    // takes its path from this one.
    TempFile log_{L"doublelog"};
    ScopedEnv logEnv_{L"LM_LINKDOUBLE_LOG", log_.path()};
};

TEST_F(LinkDoubleTest, ReturnsWhatTheEnvironmentSaysAndLogsTheNameExactly) {
    const ScopedEnv handle(L"LM_LINKDOUBLE_HANDLE", L"0xABC");
    const ScopedEnv result(L"LM_LINKDOUBLE_REGISTER", L"2");
    const ScopedEnv none(L"LM_LINKDOUBLE_REQUESTS", L"");
    RecordingWindow window;
    EXPECT_EQ(init_(L" a \"b\"  c "), 0xABCu);
    EXPECT_EQ(register_(0xABC, window.hwnd(), 1125), 2);
    EXPECT_EQ(close_(0xABC), 1);
    const auto lines = LogLines();
    // Registration writes an icon line after its own line, so the close is looked up with back()
    // and not at a fixed index.
    ASSERT_GE(lines.size(), 3u);
    // The name is logged raw between quotes: its blanks stay and its inner quotes are not escaped.
    EXPECT_EQ(lines[0], "RtouInitServerW \" a \"b\"  c \" -> 0xabc");
    char expected[128];
    std::snprintf(expected, sizeof expected, "RtouSetWindowCallback 0xabc hwnd=0x%llx msg=1125 -> 2",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window.hwnd())));
    EXPECT_EQ(lines[1], expected);
    EXPECT_EQ(lines.back(), "RtouCloseServer 0xabc");
}

TEST_F(LinkDoubleTest, LogsTheWindowIconsAgainstIcon101OfTheProgram) {
    const ScopedEnv none(L"LM_LINKDOUBLE_REQUESTS", L"");
    const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101));
    ASSERT_NE(icon, nullptr);
    // A valid icon that is not number 101, which separates "has an icon" from "has the program's
    // icon".
    const HICON other = LoadIconW(nullptr, IDI_APPLICATION);
    struct Case {
        HICON big;
        HICON small;
        const char* line;
    };
    const Case cases[] = {
        {icon, icon, "icons big=1 small=1 big101=1 small101=1"},
        {nullptr, nullptr, "icons big=0 small=0 big101=0 small101=0"},
        {icon, other, "icons big=1 small=1 big101=1 small101=0"},
        {other, nullptr, "icons big=1 small=0 big101=0 small101=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new window for each case, so no icon carries over from the case before.
        const HWND window =
            CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(c.big));
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(c.small));
        // The log grows across the cases, so each one counts from its own starting size.
        const size_t before = LogLines().size();
        register_(0x1234, window, 1125);
        const auto lines = LogLines();
        // One registration adds two lines: the call, then the icon line compared below.
        ASSERT_EQ(lines.size(), before + 2);
        EXPECT_EQ(lines.back(), c.line);
        DestroyWindow(window);
    }
}

TEST_F(LinkDoubleTest, DeliversScriptedRequestsAndRecordsAnswersAndReleases) {
    // Five items give five deliveries in this order. The assertions below show the mapping: "nop"
    // arrives as code 8 with wParam 24, "-5/w23" as code -5 with wParam 23.
    const ScopedEnv requests(L"LM_LINKDOUBLE_REQUESTS", L"nop;50@getuser:0102;-5/w23;null;msgbox/send");
    RecordingWindow window;
    const uint64_t server = init_(L"srv");
    EXPECT_EQ(server, 0x1234u);
    ASSERT_EQ(register_(server, window.hwnd(), 1125), 1);
    // The requests reach a window of this thread, so the wait has to pump messages. Five must have
    // arrived before got[4] is read.
    ASSERT_TRUE(PollPumping([&] { return window.received.size() >= 5; }, 5000));
    const auto& got = window.received;
    // Reads the code from the first four bytes of the request. It dereferences data, so it must
    // not be used on the "null" item, got[3].
    const auto code = [](const RecordingWindow::Received& r) {
        int32_t value = 0;
        std::memcpy(&value, r.data->pRequest, 4);
        return value;
    };
    EXPECT_EQ(got[0].wParam, 24u);
    EXPECT_EQ(code(got[0]), 8);
    EXPECT_EQ(code(got[1]), 4);
    const auto* block = static_cast<const uint8_t*>(got[1].data->pRequest);
    EXPECT_EQ(block[4], 0x01);
    EXPECT_EQ(block[5], 0x02);
    // Four bytes of code and the two scripted bytes end at offset 6; the rest of the 2048-byte
    // block must be zero.
    for (size_t i = 6; i < 2048; ++i) ASSERT_EQ(block[i], 0) << "offset " << i;
    EXPECT_EQ(got[2].wParam, 23u);
    EXPECT_EQ(code(got[2]), -5);
    EXPECT_EQ(got[3].data, nullptr);
    EXPECT_EQ(code(got[4]), 1);

    const uint64_t h = got[0].data->hMessage;
    uint8_t answer[LM_RESPONSE_SIZE] = {};
    // Distinct first and last bytes show that the whole answer is logged, not just its start.
    answer[0] = 1;
    answer[LM_RESPONSE_SIZE - 1] = 0xEE;
    EXPECT_EQ(respond_(server, h, answer, LM_RESPONSE_SIZE), 1);
    EXPECT_EQ(release_(server, h), 1);
    // The first release used up the handle, so a second one returns 0 and is logged as unknown.
    EXPECT_EQ(release_(server, h), 0);
    // Joined at once, so its line is in the log before the server closes and the log is read.
    std::thread([&] { release_(server, got[1].data->hMessage); }).join();
    EXPECT_EQ(close_(server), 1);

    char handle[32];
    std::snprintf(handle, sizeof handle, "0x%llx", static_cast<unsigned long long>(h));
    // Two digits per byte: for 1036 bytes, "01", then 2 * 1034 = 2068 zeros, then "ee", 2072
    // digits in all.
    const std::string hex = "01" + std::string(2 * (LM_RESPONSE_SIZE - 2), '0') + "ee";
    const auto lines = LogLines();
    // Matches a whole line anywhere in the log, so the order of these entries is not checked.
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("RtouResponseMessage 0x1234 " + std::string(handle) + " 1036 " + hex));
    EXPECT_TRUE(has("RtouCloseMessage 0x1234 " + std::string(handle) + " -> 1"));
    EXPECT_TRUE(has("RtouCloseMessage 0x1234 " + std::string(handle) + " -> 0 unknown"));
    size_t offThread = 0;
    size_t delivered = 0;
    for (const std::string& line : lines) {
        if (line.find(" offthread") != std::string::npos) ++offThread;
        // rfind from position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind("deliver ", 0) == 0) ++delivered;
    }
    EXPECT_EQ(offThread, 1u);  // the release from the other thread, and only it
    // The item with the null data pointer counts as a delivery too.
    EXPECT_EQ(delivered, 5u);
}

}  // namespace
