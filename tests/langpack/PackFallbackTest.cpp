// A language pack that cannot hurt: the real monitor with a pack beside it
// that is no library, lacks the templates, has a sheet count that would read
// a number as a text, or lacks the icon. Whatever the pack cannot give comes
// from the executable, so every dialog comes up and the count reads as a
// number; whatever the pack has and can give still comes from it. (The icon of
// these rows: PackIconInProcessTest.cpp, since under Wine a window's icon
// cannot be read from another process.)
//
// Each row works in a folder of its own with a copy of the monitor and the
// link, and the row's pack laid as LabelMonitorLOC.dll: "LOC" is the last name
// the monitor's start-up tries on every desktop, and no other is there.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "res/resource.h"
#include "tests/dialogs/EndToEnd.h"
#include "tests/golden/GoldenFiles.h"
#include "tests/support/ProgressRequests.h"
#include "tests/support/Session.h"
#include "tools/common/Text.h"

namespace {

constexpr DWORD kWindowMs = 10000;
constexpr DWORD kAnswerMs = 10000;

// Which module a row's dialog texts come from.
enum class From { Exe, Pack };

// What a row shows: which templates, and the texts the code puts in.
struct Row {
    const char* what;
    const wchar_t* pack;  // file beside the test laid as the pack; null: a file of text
    From templates;
    const wchar_t* cutLabel;  // string 3013
    const wchar_t* state;     // string 3101
    const wchar_t* count7;    // string 3103 with 7
    const wchar_t* count9;    // string 3103 with 9
    const wchar_t* page3;     // string 3104 with 3
};

const Row kRows[] = {
    {"a file of the pack's name that is no library: everything from the executable", nullptr, From::Exe,
     L"カットラベル", L"印刷中", L"印刷枚数(   7)枚", L"印刷枚数(   9)枚", L"   3ページ目から再開"},
    {"a pack without templates: the executable's templates, the pack's strings", L"brokenpack_without_templates.dll",
     From::Exe, L"Cut label", L"Printing...", L"Printed:    7", L"Printed:    9", L"Resume from page    3"},
    {"a pack whose sheet count reads %s where the executable's reads %d: the executable's count, and its strings "
     "that the pack lacks",
     L"brokenpack_bad_string.dll", From::Pack, L"カットラベル", L"Printing...", L"印刷枚数(   7)枚",
     L"印刷枚数(   9)枚", L"   3ページ目から再開"},
    {"a pack without the icon: the executable's icon", L"brokenpack_without_icon.dll", From::Pack, L"Cut label",
     L"Printing...", L"Printed:    7", L"Printed:    9", L"Resume from page    3"},
};

// One text per dialog that tells whose template it was built from.
struct Probe {
    UINT templateId;
    int control;  // 0: the dialog's one static text without an id (FixedText)
    const wchar_t* exe;
    const wchar_t* pack;
};
const Probe kProbes[] = {
    {IDD_TAPECHECK, IDCANCEL, L"ｷｬﾝｾﾙ", L"Cancel"},
    {IDD_DAKOKUCHECK, IDCANCEL, L"ｷｬﾝｾﾙ", L"Cancel"},
    {IDD_SUMIJICHECK, IDCANCEL, L"ｷｬﾝｾﾙ", L"Cancel"},
    {IDD_TAPEFEED, 0, L"テープ送り実行中。", L"Feeding the tape..."},
    {IDD_TAPEFEED_CUT, 0, L"テープ送り＆カット実行中。", L"Feeding and cutting the tape..."},
    {IDD_PRINTING, IDCANCEL, L"中止", L"Cancel"},
    {IDD_REPRINT, 0, L"印刷済みページの続きから印刷をおこないます。\n印刷を再開しますか？",
     L"Printing continues after the pages already printed.\nDo you want to resume printing?"},
    {IDD_PRINTING2, IDCANCEL, L"中止", L"Cancel"},
    {IDD_DAKOKUPRINT, 0, L"打刻実行中。", L"Embossing..."},
};

// The private copy of the monitor with the row's pack beside it.
std::wstring LayMonitor(const std::wstring& dir, const Row& row) {
    for (const wchar_t* file : {L"LabelMonitor.exe", L"ZEMOUSUP64.dll"}) {
        if (!::CopyFileW((ModuleDir() + file).c_str(), (dir + file).c_str(), FALSE)) return L"";
    }
    const std::wstring pack = dir + L"LabelMonitorLOC.dll";
    if (row.pack) {
        if (!::CopyFileW((ModuleDir() + row.pack).c_str(), pack.c_str(), FALSE)) return L"";
    } else {
        std::ofstream(std::filesystem::path(pack), std::ios::binary)
            << "This is no library, only a file of its name.\r\n";
    }
    return dir + L"LabelMonitor.exe";
}

// The dialog with `caption` of the monitor, once up, built from the row's
// template. Null when it did not come up.
HWND ExpectDialog(const Spooler& spooler, const std::wstring& caption, const Row& row, UINT templateId) {
    SCOPED_TRACE("template " + std::to_string(templateId));
    const HWND dlg = uiauto::WaitForWindow(caption, kWindowMs, spooler.MonitorPid());
    EXPECT_TRUE(dlg) << "the dialog did not come up";
    if (!dlg) return nullptr;
    for (const Probe& probe : kProbes) {
        if (probe.templateId != templateId) continue;
        const std::wstring text = probe.control ? uiauto::ControlText(dlg, probe.control) : FixedText(dlg);
        const wchar_t* expected = row.templates == From::Exe ? probe.exe : probe.pack;
        EXPECT_EQ(text, expected) << "reads \"" << Narrow(text) << "\"";
    }
    return dlg;
}

void ExpectText(HWND dlg, int id, const wchar_t* expected) {
    if (!dlg) return;
    const std::wstring text = uiauto::ControlText(dlg, id);
    EXPECT_EQ(text, expected) << "control " << id << " reads \"" << Narrow(text) << "\"";
}

// A check request answered Cancel by the user.
void RunCheck(Spooler& spooler, int32_t code, UINT templateId, const Row& row, const std::wstring& caption) {
    const uint32_t id = SendCheck(spooler, code, caption, 263, 299);  // tape codes: 24mm, the cut label
    ASSERT_NE(id, 0u);
    const HWND dlg = ExpectDialog(spooler, caption, row, templateId);
    if (dlg && code == LMCMD_TAPECHECK) {
        ExpectText(dlg, IDC_SETWIDTH, L"24mm");
        ExpectText(dlg, IDC_LOADEDWIDTH, row.cutLabel);
    }
    if (dlg) {
        EXPECT_TRUE(uiauto::ClickButton(dlg, IDCANCEL));
    }
    const SpoolerAnswer a = spooler.Await(id, kAnswerMs);
    EXPECT_TRUE(a.received);
    EXPECT_EQ(ResultOf(a), dlg ? IDCANCEL : -1);
}

void ExpectOk(const SpoolerAnswer& a) {
    EXPECT_TRUE(a.received);
    EXPECT_EQ(a.Handled(), 1);
}

}  // namespace

TEST(PackFallback, EveryDialogShowsWithTheExecutablesResourceWhereThePackFails) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        const TempFolder folder(L"lmpackfallback", TempFolder::Keep::OnFailure);
        ASSERT_FALSE(folder.path().empty());
        const std::wstring monitor = LayMonitor(folder.path(), row);
        ASSERT_FALSE(monitor.empty()) << "cannot lay the monitor and its pack";
        {
            Spooler spooler;
            ASSERT_TRUE(spooler.Start(monitor));
            const std::wstring tag = L" " + std::to_wstring(::GetCurrentProcessId());

            RunCheck(spooler, LMCMD_TAPECHECK, IDD_TAPECHECK, row, L"pack tape width" + tag);
            RunCheck(spooler, LMCMD_DAKOKUCHECK, IDD_DAKOKUCHECK, row, L"pack embossing" + tag);
            RunCheck(spooler, LMCMD_SUMIJICHECK, IDD_SUMIJICHECK, row, L"pack ink print" + tag);

            for (const int32_t mode : {0, 1}) {
                const std::wstring caption = L"pack tape feed " + std::to_wstring(mode) + tag;
                ExpectOk(spooler.Call(TapeFeedRequest(caption, mode, 0), kAnswerMs));
                const HWND dlg = ExpectDialog(spooler, caption, row, mode == 0 ? IDD_TAPEFEED : IDD_TAPEFEED_CUT);
                ExpectOk(spooler.Call(TapeFeedRequest(caption, mode, 1), kAnswerMs));
                if (dlg) {
                    EXPECT_TRUE(uiauto::WaitForWindowGone(dlg, kWindowMs));
                }
            }

            // The sheet count, as the dialog starts and as it is sent later.
            ExpectOk(spooler.Call(PrintingRequest(L"pack printing" + tag, 7), kAnswerMs));
            HWND dlg = ExpectDialog(spooler, L"pack printing" + tag, row, IDD_PRINTING);
            ExpectText(dlg, IDC_PRINTSTATE, row.state);
            ExpectText(dlg, IDC_PRINTCOUNT, row.count7);
            ExpectOk(spooler.Call(ValueRequest(LMCMD_PRINTCOUNT, 9), kAnswerMs));
            ExpectText(dlg, IDC_PRINTCOUNT, row.count9);

            // The reprint question ends the printing dialog.
            const uint32_t reprint = spooler.Send(ReprintRequest(L"pack reprint" + tag, 3));
            ASSERT_NE(reprint, 0u);
            dlg = ExpectDialog(spooler, L"pack reprint" + tag, row, IDD_REPRINT);
            ExpectText(dlg, IDC_REPRINTPAGE, row.page3);
            if (dlg) {
                EXPECT_TRUE(uiauto::ClickButton(dlg, IDC_RESUME));
            }
            const SpoolerAnswer choice = spooler.Await(reprint, kAnswerMs);
            ExpectOk(choice);
            EXPECT_EQ(choice.Value(), dlg ? 1 : 2);

            // The second form shows the last count; embossing ends it and
            // keeps its caption; the exit ends the embossing dialog.
            ExpectOk(spooler.Call(Printing2Request(L"pack printing 2" + tag), kAnswerMs));
            dlg = ExpectDialog(spooler, L"pack printing 2" + tag, row, IDD_PRINTING2);
            ExpectText(dlg, IDC_PRINTCOUNT, row.count7);  // the count of the last printing request
            ExpectOk(spooler.Call(LMREQUEST{LMCMD_DAKOKUPRINT}, kAnswerMs));
            if (dlg) {
                EXPECT_TRUE(uiauto::WaitForWindowGone(dlg, kWindowMs));
            }
            ExpectDialog(spooler, L"pack printing 2" + tag, row, IDD_DAKOKUPRINT);

            ExpectCleanExit(spooler);
        }  // the monitor has ended before its folder goes
    }
}
