// The icon of a language pack's dialogs, in process: under Wine a window's
// icon cannot be read from another process (WM_GETICON sent there fails), so
// PackFallbackTest.cpp, which drives the real monitor, shows the templates and
// the strings, and this program the icon. It holds the monitor's own resources
// (res/LabelMonitor.rc), as the monitor's executable does; each row selects
// its pack (or, for a file that is no library, none) as the start-up would.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/CheckDialog.h"
#include "framework/Dpi.h"
#include "framework/Icons.h"
#include "framework/ResourceModule.h"
#include "res/resource.h"
#include "tests/golden/GoldenFiles.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/Resources.h"
#include "tools/uiauto/UiAuto.h"

namespace {

HICON IconOf(HWND hWnd, WPARAM which) { return reinterpret_cast<HICON>(::SendMessageW(hWnd, WM_GETICON, which, 0)); }

struct Row {
    const char* what;
    const wchar_t* pack;  // the pack beside the test; null: a file of text of the pack's name
};
const Row kRows[] = {
    {"a file of the pack's name that is no library", nullptr},
    {"a pack without templates", L"brokenpack_without_templates.dll"},
    {"a pack with a bad sheet count", L"brokenpack_bad_string.dll"},
    {"a pack without the icon", L"brokenpack_without_icon.dll"},
};

// The row's pack, loaded as the lookup loads it. A file of text laid as
// LabelMonitorLOC.dll must not load: then none (the executable's own).
HINSTANCE Load(const Row& row, std::vector<std::unique_ptr<ResourceFile>>& kept) {
    if (row.pack) {
        kept.push_back(std::make_unique<ResourceFile>(row.pack));
        EXPECT_NE(kept.back()->Get(), nullptr) << "cannot load the pack";
        return kept.back()->Get();
    }
    const TempFolder folder(L"lmpackicon", TempFolder::Keep::OnFailure);
    std::ofstream(std::filesystem::path(folder.path() + L"LabelMonitorLOC.dll"), std::ios::binary)
        << "This is no library, only a file of its name.\r\n";
    const HINSTANCE none = LoadLanguageResourceLibrary(folder.path() + L"LabelMonitor.exe", {L"LOC"});
    EXPECT_EQ(none, nullptr);
    return none;
}

}  // namespace

TEST(PackIcon, EveryCheckDialogShowsIcon101OfThePackElseOfTheExecutable) {
    const HINSTANCE exe = ::GetModuleHandleW(nullptr);
    const std::vector<uint8_t> exeIcon = PixelsOf(IconAtSize(exe, IDR_MAINFRAME, MetricForDpi(SM_CXICON, SystemDpi())));
    ASSERT_FALSE(exeIcon.empty()) << "the test program holds the monitor's icon 101";
    const struct Kind {
        UINT templateId;
        std::function<std::unique_ptr<CCheckDialog>(const std::wstring&)> make;
    } kinds[] = {
        {IDD_TAPECHECK,
         [](const std::wstring& t) {
             return std::make_unique<CTapeCheck>(t.c_str(), 263, 299, FALSE, FALSE, nullptr);
         }},
        {IDD_DAKOKUCHECK, [](const std::wstring& t) { return std::make_unique<CDakokuCheck>(t.c_str(), nullptr); }},
        {IDD_SUMIJICHECK, [](const std::wstring& t) { return std::make_unique<CSumijiCheck>(t.c_str(), nullptr); }},
    };
    // Kept loaded to the end, as the monitor keeps its pack: the kept icons are
    // known by module, and a freed pack's address may come back for the next.
    std::vector<std::unique_ptr<ResourceFile>> kept;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        const HINSTANCE pack = Load(row, kept);
        {
            const ResourceScope scope(pack);  // none: the executable's own
            for (const Kind& kind : kinds) {
                SCOPED_TRACE("template " + std::to_string(kind.templateId));
                const std::wstring caption =
                    L"pack icon " + std::to_wstring(::GetCurrentProcessId()) + L" " + std::to_wstring(kind.templateId);
                const std::unique_ptr<CCheckDialog> dlg = kind.make(caption);
                ModalRunner run([&dlg] { return dlg->DoModalEx(nullptr); });
                const HWND hWnd = uiauto::WaitForWindow(caption, 10000, ::GetCurrentProcessId());
                if (!hWnd) {
                    ADD_FAILURE() << "the dialog did not come up";
                    EXPECT_TRUE(run.Wait(5000));
                    continue;
                }
                EXPECT_NE(IconOf(hWnd, ICON_SMALL), nullptr) << "no small icon";
                EXPECT_EQ(PixelsOf(IconOf(hWnd, ICON_BIG)), exeIcon) << "the big icon is not icon 101";
                EXPECT_TRUE(uiauto::PressKey(hWnd, VK_RETURN));
                ASSERT_TRUE(run.Wait(5000));
                EXPECT_EQ(run.Result(), IDOK);
            }
        }
    }
}
