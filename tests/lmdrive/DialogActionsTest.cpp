// The UI actions against the monitor's real dialogs: answering a check dialog
// every way a user can, reading control texts, saving a picture, and the
// failures that end a run (a disabled button, a window that never comes).
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "tests/lmdrive/DriverRun.h"
#include "tests/support/MachineNeeds.h"
#include "tools/uiauto/UiAuto.h"
#include "tools/common/Text.h"

namespace drivertest {
namespace {

TEST(DialogActions, AnswerACheckDialogEveryWayAUserCan) {
    struct Way {
        const char* what;
        const wchar_t* request;
        std::vector<std::wstring> actions;  // %C stands for the caption
        int result;
        int noDisplay;
    };
    const Way ways[] = {
        // Ticking twice must leave the box ticked: a second tick is no click.
        {"box ticked twice, then OK",
         L"tapecheck set=263 loaded=264",
         {L"tick %C 2003", L"tick %C 2003", L"click %C 1"},
         1,
         1},
        {"Cancel pressed", L"tapecheck set=6 setmm=1", {L"click %C 2"}, 2, 0},
        {"Enter", L"dakokucheck", {L"key %C enter"}, 1, 0},
        {"Esc", L"sumijicheck", {L"key %C esc"}, 2, 0},
        {"box ticked, then Alt+F4", L"sumijicheck", {L"tick %C 2003", L"key %C alt+f4"}, 2, 1},
    };
    std::vector<std::wstring> lines;
    for (const Way& way : ways) {
        const std::wstring caption = L"\"" + UniqueCaption(L"確認") + L"\"";
        lines.push_back(std::wstring(L"send ") + way.request + L" title=" + caption);
        for (std::wstring action : way.actions) lines.push_back(action.replace(action.find(L"%C"), 2, caption));
        lines.push_back(L"await");
        lines.push_back(L"expect nResult=" + std::to_wstring(way.result) + L" bNoDisplay=" +
                        std::to_wstring(way.noDisplay));
    }
    lines.push_back(L"exit");
    const DriveResult run = Drive(lines);

    EXPECT_EQ(run.process.exitCode, 0u) << run.process.err;
    std::vector<std::string> answers;
    for (const std::string& line : run.json) {
        if (!JsonField(line, "nResult").empty()) answers.push_back(line);
    }
    ASSERT_EQ(answers.size(), std::size(ways)) << run.process.err;
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(ways[i].what);
        EXPECT_EQ(JsonField(answers[i], "nResult"), std::to_string(ways[i].result));
        EXPECT_EQ(JsonField(answers[i], "bNoDisplay"), std::to_string(ways[i].noDisplay));
    }
    // The second tick found the box ticked and left it.
    const auto ticks = run.Of("ui");
    std::vector<std::string> how;
    for (const std::string& line : ticks) {
        if (JsonField(line, "action") == "tick") how.push_back(JsonField(line, "how"));
    }
    ASSERT_EQ(how.size(), 3u);
    EXPECT_NE(how[0], "already");
    EXPECT_EQ(how[1], "already");
}

TEST(DialogActions, TextReadsAControlAndAMismatchIsAFailedCheckThatLetsTheRunGoOn) {
    const std::wstring caption = UniqueCaption(L"テープ幅");
    const std::wstring c = L"\"" + caption + L"\"";
    const DriveResult run = Drive({
        L"send tapecheck title=" + c + L" set=263 loaded=299",
        L"text " + c + L" 2001 expect=24mm",
        L"text " + c + L" 2002 expect=カットラベル",
        L"text " + c + L" 2001 expect=36mm",
        L"text " + c + L" 2002",
        L"key " + c + L" esc",
        L"await",
        L"exit",
    });

    EXPECT_EQ(run.process.exitCode, 10u) << run.process.err;
    const auto texts = run.Of("ui");
    ASSERT_EQ(texts.size(), 5u) << run.process.err;  // four texts and the key
    const char* read[] = {"24mm", "カットラベル", "24mm", "カットラベル"};
    const char* ok[] = {"true", "true", "false", ""};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(JsonField(texts[i], "text"), read[i]);
        EXPECT_EQ(JsonField(texts[i], "ok"), ok[i]);
    }
    EXPECT_TRUE(run.ErrorsMention("reads \"24mm\", expected \"36mm\"")) << run.process.err;
    // The failed check did not stop the run: the dialog was answered and the monitor ended.
    ASSERT_EQ(run.Of("LMCMD_TAPECHECK").size(), 1u);
    EXPECT_EQ(JsonField(run.Of("LMCMD_TAPECHECK")[0], "nResult"), "2");
    ASSERT_EQ(run.Of("monitor-exit").size(), 1u);
    EXPECT_EQ(JsonField(run.Of("monitor-exit")[0], "exitCode"), "0");
}

TEST(DialogActions, PngSavesTheWindowAsItLooksOnScreen) {
    const std::wstring caption = UniqueCaption(L"印刷中");
    const std::wstring c = L"\"" + caption + L"\"";
    const TempFile picture(L"png");
    const DriveResult run = Drive({
        L"printing title=" + c + L" count=7",
        L"png " + c + L" \"" + picture.path() + L"\"",
        L"exit",
    });

    ASSERT_EQ(run.process.exitCode, 0u) << run.process.err;
    const auto saved = run.Of("ui");
    ASSERT_EQ(saved.size(), 1u);
    uiauto::Image image;
    ASSERT_TRUE(uiauto::LoadPng(picture.path(), image));
    EXPECT_EQ(std::to_string(image.w), JsonField(saved[0], "width"));
    EXPECT_EQ(std::to_string(image.h), JsonField(saved[0], "height"));
    // A window with a caption, a frame, text and a button: many colours, not
    // an empty or uniform area.
    EXPECT_GT(image.w, 100);
    EXPECT_GT(image.h, 60);
    const std::set<uint32_t> colours(image.px.begin(), image.px.end());
    EXPECT_GT(colours.size(), 20u);
}

TEST(DialogActions, AFailedActionEndsTheRunWithItsOwnStatus) {
    struct Case {
        const char* what;
        std::vector<std::wstring> lines;  // %C stands for the caption
        const char* message;
    };
    const Case cases[] = {
        // The printing dialog's Cancel stays disabled until the printer side enables it.
        {"a disabled button", {L"printing title=%C count=1", L"click %C 2"}, "of '%C' is disabled"},
        {"a control the dialog does not have",
         {L"printing title=%C count=1", L"text %C 2003"},
         "'%C' has no control 2003"},
        {"a window that never comes", {L"wait-window %C timeout=300"}, "no window '%C' came within 300 ms"},
        {"a picture that cannot be written",
         {L"printing title=%C count=1", L"png %C Z:\\no\\such\\folder\\x.png"},
         "could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring caption = UniqueCaption(L"印刷");
        std::vector<std::wstring> lines;
        for (std::wstring line : c.lines) {
            for (size_t at; (at = line.find(L"%C")) != std::wstring::npos;)
                line.replace(at, 2, L"\"" + caption + L"\"");
            lines.push_back(line);
        }
        lines.push_back(L"nop");  // never sent: the run ended before it
        lines.push_back(L"exit");
        const DriveResult run = Drive(lines);

        EXPECT_EQ(run.process.exitCode, 11u) << run.process.err;
        std::string message = c.message;
        if (const size_t at = message.find("%C"); at != std::string::npos) message.replace(at, 2, ToUtf8(caption));
        EXPECT_TRUE(run.ErrorsMention(message)) << run.process.err;
        EXPECT_TRUE(run.Of("LMCMD_NOP").empty());
        EXPECT_LT(run.process.ms, 20000u);
    }
}

// The viewer is the monitor's child: its window is searched by default, and
// a user closing it is what the viewer reports as its end.
TEST(DialogActions, TheViewerWindowIsFoundAndClosedLikeADialog) {
    LM_SKIP_WITHOUT(MachineNeed::StandInViewer);
    ASSERT_TRUE(InstallStandInViewer());
    const std::wstring viewer = L"\"ZemBmpViewer (stand-in)\"";
    const DriveResult run = Drive({
        L"viewer-open path=C:\\label.ini",
        L"wait-window " + viewer,
        L"viewer-send value1=1 value2=2",
        L"key " + viewer + L" alt+f4",
        L"expect-gone " + viewer,
        L"viewer-closed",
        L"expect closed=1",
        L"exit",
    });

    EXPECT_EQ(run.process.exitCode, 0u) << run.process.err;
    ASSERT_EQ(run.Of("LMCMD_VIEWER_CLOSED").size(), 1u);
    EXPECT_EQ(JsonField(run.Of("LMCMD_VIEWER_CLOSED")[0], "closed"), "1");
}

}  // namespace
}  // namespace drivertest
