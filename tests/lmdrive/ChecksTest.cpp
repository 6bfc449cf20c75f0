// The checks that make a script a test: expect on the last answer, and
// expect-topmost and expect-gone on windows. A check that does not hold is
// reported, gives exit status 10 and lets the run go on.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/lmdrive/DriverRun.h"

namespace drivertest {
namespace {

std::vector<std::string> OkFlags(const std::vector<std::string>& lines) {
    std::vector<std::string> flags;
    flags.reserve(lines.size());
    for (const std::string& line : lines) flags.push_back(JsonField(line, "ok"));
    return flags;
}

TEST(Checks, ExpectComparesTheFieldsOfTheLastAnswer) {
    const DriveResult run = Drive({
        L"expect nHandled=1",  // nothing answered yet
        L"nop",
        L"expect nHandled=1",  // holds
        L"expect nhandled=0",  // names match in any case; the value does not
        L"getcancel",
        L"expect nHandled=1 cancel=0x0",  // holds; numbers as in requests
        L"expect result=0",               // a field the answer does not carry
        L"exit",
    });

    EXPECT_EQ(run.process.exitCode, 10u) << run.process.err;
    EXPECT_EQ(OkFlags(run.Of("expect")), (std::vector<std::string>{"false", "true", "false", "true", "false"}));
    EXPECT_TRUE(run.ErrorsMention("no request has been answered yet")) << run.process.err;
    EXPECT_TRUE(run.ErrorsMention("LMCMD_NOP: nHandled is 1, expected 0")) << run.process.err;
    EXPECT_TRUE(run.ErrorsMention("the answer has no field result (it has: nHandled, cancel)")) << run.process.err;
    // The run went on to the end.
    ASSERT_EQ(run.Of("monitor-exit").size(), 1u);
    EXPECT_EQ(JsonField(run.Of("monitor-exit")[0], "exitCode"), "0");
}

TEST(Checks, ExpectTopmostAndExpectGoneWatchTheMonitorsDialogs) {
    const std::wstring c = L"\"" + UniqueCaption(L"テープ送り") + L"\"";
    const DriveResult run = Drive({
        L"tapefeed title=" + c,
        L"expect-topmost " + c,
        L"expect-gone " + c + L" timeout=300",  // the tape feed dialog stays until it is closed
        L"tapefeed title=" + c + L" close=1",
        L"expect-gone " + c,
        L"exit",
    });

    EXPECT_EQ(run.process.exitCode, 10u) << run.process.err;
    EXPECT_EQ(OkFlags(run.Of("expect-topmost")), (std::vector<std::string>{"true"}));
    EXPECT_EQ(OkFlags(run.Of("expect-gone")), (std::vector<std::string>{"false", "true"}));
    EXPECT_TRUE(run.ErrorsMention("is still shown after 300 ms")) << run.process.err;
}

TEST(Checks, WindowsOfOtherProcessesAreSearchedOnlyWhenAsked) {
    const std::wstring caption = UniqueCaption(L"他のウィンドウ");
    // A plain window of this test program: not the monitor's, not topmost.
    const TestWindow window(
        {.caption = caption, .style = WS_POPUP | WS_CAPTION | WS_VISIBLE, .at = {40, 40, 240, 120}});
    ASSERT_NE(window.Get(), nullptr);
    const std::wstring c = L"\"" + caption + L"\"";

    const DriveResult monitorOnly = Drive({L"wait-window " + c + L" timeout=300", L"exit"});
    EXPECT_EQ(monitorOnly.process.exitCode, 11u) << monitorOnly.process.err;

    const DriveResult anywhere = Drive({
        L"wait-window " + c + L" process=any timeout=5000",
        L"expect-topmost " + c + L" process=any timeout=300",
        L"exit",
    });
    EXPECT_EQ(anywhere.process.exitCode, 10u) << anywhere.process.err;
    ASSERT_EQ(anywhere.Of("expect-topmost").size(), 1u);
    EXPECT_EQ(JsonField(anywhere.Of("expect-topmost")[0], "found"), "true");
    EXPECT_EQ(JsonField(anywhere.Of("expect-topmost")[0], "ok"), "false");
    EXPECT_TRUE(anywhere.ErrorsMention("is not topmost")) << anywhere.process.err;
}

}  // namespace
}  // namespace drivertest
