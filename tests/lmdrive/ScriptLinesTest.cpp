// Script lines of the UI actions and checks: a malformed one refuses the whole
// run before anything starts; a dry run skips them; steps are numbered.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/lmdrive/DriverRun.h"
#include "tools/common/Text.h"

namespace drivertest {
namespace {

TEST(ScriptLines, AMalformedLineRefusesTheRunWithNothingSent) {
    struct Case {
        std::wstring line;
        const char* message;
    };
    const Case cases[] = {
        {L"click \"A B\"", "click takes CAPTION ID"},
        {L"click A B", "control id 'B' is not a number"},
        {L"key A f2", "'f2' is not one of enter|esc|f1|alt+f4|tab|shift+tab|space|alt+LETTER"},
        {L"wait-window", "wait-window needs a window caption"},
        {L"wait-window A timeout=-5", "timeout=-5 must be 0 to 600000 ms"},
        {L"expect-gone A process=all", "process=all must be monitor or any"},
        {L"tick A 2003 extra=1", "unknown option extra="},
        {L"text A 2001 expect=x expect=y", "unknown or repeated option expect="},
        {L"png A", "png takes CAPTION FILE"},
        {L"sleep", "sleep takes MS"},
        {L"step", "step needs a text"},
        {L"expect", "expect takes FIELD=VALUE"},
        {L"expect nResult", "'nResult' is not FIELD=VALUE"},
        {L"expect nResult=yes", "nResult=yes is not a 32-bit number"},
        {L"expect nothing=1", "unknown field nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.line));
        const DriveResult run = Drive({L"nop", c.line, L"exit"}, 20000);
        EXPECT_EQ(run.process.exitCode, 2u);
        EXPECT_TRUE(run.ErrorsMention(c.message)) << run.process.err;
        EXPECT_TRUE(run.ErrorsMention("nothing was sent")) << run.process.err;
        EXPECT_TRUE(run.json.empty());
    }
}

TEST(ScriptLines, ADryRunListsTheRequestsAndSkipsTheUi) {
    const DriveResult run = Drive({L"--dry-run", L"step one", L"send tapecheck title=A", L"click A 1",
                                   L"expect-topmost A", L"await", L"expect nResult=1", L"sleep 60000", L"exit"},
                                  20000);
    EXPECT_EQ(run.process.exitCode, 0u) << run.process.err;
    ASSERT_EQ(run.json.size(), 2u);
    EXPECT_EQ(JsonField(run.json[0], "name"), "LMCMD_TAPECHECK");
    EXPECT_EQ(JsonField(run.json[1], "name"), "LMCMD_EXIT");
    EXPECT_LT(run.process.ms, 20000u);  // the sleep was skipped too
}

TEST(ScriptLines, StepsAreNumberedOutOfTheirTotal) {
    const DriveResult run = Drive({L"step Say hello", L"nop", L"step count=2 and more", L"exit"});
    EXPECT_EQ(run.process.exitCode, 0u) << run.process.err;
    EXPECT_NE(run.process.out.find("[1/2] Say hello"), std::string::npos) << run.process.out;
    EXPECT_NE(run.process.out.find("[2/2] count=2 and more"), std::string::npos) << run.process.out;
    const auto steps = run.Of("step");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(JsonField(steps[1], "step"), "2");
    EXPECT_EQ(JsonField(steps[1], "of"), "2");
}

}  // namespace
}  // namespace drivertest
