// The English resource pack picked up for real: the monitor on an English
// desktop (user-interface language 0x0409), run by tests/bench/on-bench.sh on
// a Wine bench of its own whose locale is en_US.UTF-8 (at 96 DPI, and at 144
// for the pictures). The monitor's start-up
// looks beside the executable for LabelMonitorENU.dll and takes every resource
// from it; without it the monitor keeps its Japanese resources.
//
// Every run works in a folder of its own (MakeTempDir) with its own copy of
// the monitor and the link DLL, and the pack only where the case lays it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "link/RequestCodes.h"
#include "tests/golden/GoldenFiles.h"
#include "tests/support/MachineNeeds.h"
#include "tests/support/Process.h"
#include "tests/support/Session.h"
#include "tests/support/Spooler.h"
#include "tools/uiauto/UiAuto.h"
#include "tools/common/Text.h"

namespace {

constexpr DWORD kAppearMs = 10000;
constexpr DWORD kRenderMs = 90000;

// A private copy of the monitor, with or without the pack beside it.
std::wstring LayMonitor(const std::wstring& dir, bool withPack) {
    std::vector<const wchar_t*> files = {L"LabelMonitor.exe", L"ZEMOUSUP64.dll"};
    if (withPack) files.push_back(L"LabelMonitorENU.dll");
    for (const wchar_t* file : files) {
        if (!::CopyFileW((ModuleDir() + file).c_str(), (dir + file).c_str(), FALSE)) return L"";
    }
    return dir + L"LabelMonitor.exe";
}

// The texts of a dialog's controls in template order.
std::vector<std::wstring> ControlTexts(HWND dlg) {
    std::vector<std::wstring> texts;
    for (HWND child = ::GetWindow(dlg, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        texts.push_back(uiauto::WindowText(child));
    return texts;
}

class EnglishDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        LM_SKIP_WITHOUT(MachineNeed::BenchFonts);
        // Without an English desktop the pack is never looked for: the run
        // proves nothing.
        ASSERT_EQ(PRIMARYLANGID(::GetUserDefaultUILanguage()), LANG_ENGLISH)
            << "run through tests/bench/on-bench.sh with LM_BENCH_LANGUAGE=en";
    }
};

TEST_F(EnglishDesktop, TapeWidthCheckIsEnglishWithThePackAndJapaneseWithout) {
    const struct Case {
        const char* what;
        bool withPack;
        std::vector<std::wstring> texts;  // every control after the warning icon
    } cases[] = {
        {"the pack beside the monitor",
         true,
         {L"Do you want to print?", L"Tape width setting:", L"24mm", L"Loaded tape:", L"Cut label", L"OK", L"Cancel",
          L"&Do not show this message again."}},
        {"no pack: the monitor's own resources",
         false,
         {L"印刷を実行しますか？", L"テープ幅設定値  ：", L"24mm", L"装着テープ幅     ：", L"カットラベル", L"OK",
          L"ｷｬﾝｾﾙ", L"このメッセージを表示しない。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder(L"langpack", TempFolder::Keep::OnFailure);
        ASSERT_FALSE(folder.path().empty());
        const std::wstring monitor = LayMonitor(folder.path(), c.withPack);
        ASSERT_FALSE(monitor.empty()) << "cannot copy the monitor";
        {
            Spooler spooler;
            ASSERT_TRUE(spooler.Start(monitor));
            const std::wstring caption = L"Label printing - tape width " + std::to_wstring(::GetCurrentProcessId());
            auto request = MakeRequest<LMREQ_TAPECHECK>(LMCMD_TAPECHECK);
            SetSlot(request.szCaption, caption);
            request.nSetWidth = 263;     // tape code: 24mm
            request.nLoadedWidth = 299;  // tape code: the cut label
            const uint32_t id = spooler.Send(request);
            ASSERT_NE(id, 0u);
            const HWND dlg = uiauto::WaitForWindow(caption, kAppearMs, spooler.MonitorPid());
            ASSERT_TRUE(dlg) << "the tape width check did not come up";
            std::vector<std::wstring> texts = ControlTexts(dlg);
            ASSERT_FALSE(texts.empty());
            texts.erase(texts.begin());  // the warning icon
            EXPECT_EQ(texts, c.texts);
            for (size_t i = 0; i < texts.size() && i < c.texts.size(); ++i)
                EXPECT_EQ(texts[i], c.texts[i]) << "control " << i + 2 << " reads \"" << Narrow(texts[i]) << "\"";
            EXPECT_TRUE(uiauto::ClickButton(dlg, IDCANCEL));
            EXPECT_TRUE(spooler.Await(id, 10000).received);
            ExpectCleanExit(spooler);
        }  // the monitor has ended before its folder goes
    }
}

// The English pictures under docs/images/en (docs/images/en/144 at 144 DPI),
// renewed by scripts/update-golden.sh --english, rendered by a monitor with
// the pack.
TEST_F(EnglishDesktop, EveryEnglishDialogLooksAsInItsPicture) {
    ASSERT_TRUE(golden::DisplayIsAtBenchDpi());
    const wchar_t* const pictures[] = {
        L"1001-tapecheck.png",   L"1002-tapefeed.png",    L"1003-tapefeed-cut.png", L"1004-printing.png",
        L"1005-dakokucheck.png", L"1006-sumijicheck.png", L"1007-dakokuprint.png",  L"1008-printing2.png",
        L"1009-reprint.png",     L"msgbox.png",
    };
    const TempFolder run(L"langpack", TempFolder::Keep::OnFailure);
    ASSERT_FALSE(run.path().empty());
    const std::wstring monitor = LayMonitor(run.path(), true);
    ASSERT_FALSE(monitor.empty()) << "cannot copy the monitor";
    const std::wstring script = golden::SourcePath(L"demo/pictures-en.lmd");
    ::SetCursorPos(0, 0);  // no control shows the pointer over it
    ASSERT_EQ(golden::RunLmdrive(run.path(),
                                 L"-q --json lmdrive.json --monitor \"" + monitor + L"\" --script \"" + script + L"\"",
                                 kRenderMs),
              0)
        << "rendering the dialogs failed; see " << Narrow(run.path()) << "lmdrive.json";
    for (const wchar_t* name : pictures) {
        golden::ExpectLooksAsInPicture(std::wstring(L"en-") + name, golden::PictureFolder(true) + name,
                                       run.path() + name);
    }
}

}  // namespace
