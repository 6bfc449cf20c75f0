// What the user sees: every dialog is rendered by the real monitor under the
// bench (demo/pictures.lmd, run by lmdrive, the machinery of the demo) and
// compared with its picture under docs/images (on a bench at another
// resolution, LM_BENCH_DPI, with those in the folder named for it, such as
// docs/images/144). A change to a template, a
// string or a font substitution that alters a dialog fails here; after a
// deliberate change scripts/update-golden.sh renews the pictures. A failed
// comparison leaves what it saw, and a mask of the differences, in
// golden-actual\ beside this program.
//
// The pictures are taken from the screen with the caption drawn active
// (uiauto normalises it), so they depend only on the display's fonts and
// colours, which the bench fixes.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <string>

#include "tests/golden/GoldenFiles.h"
#include "tests/support/MachineNeeds.h"
#include "tests/support/Process.h"
#include "tools/uiauto/UiAuto.h"
#include "tools/common/Text.h"

namespace {

using golden::kChannelTolerance;
using golden::kMaxDifferingPixels;

constexpr DWORD kRenderMs = 90000;

const wchar_t* const kPictures[] = {
    L"1001-tapecheck.png",   L"1002-tapefeed.png",    L"1003-tapefeed-cut.png", L"1004-printing.png",
    L"1005-dakokucheck.png", L"1006-sumijicheck.png", L"1007-dakokuprint.png",  L"1008-printing2.png",
    L"1009-reprint.png",     L"msgbox.png",
};

// The mouse pointer is left wherever an earlier program put it. A pointer
// resting over a dialog's control when that control is drawn may show it
// highlighted, which the picture would keep: it is moved to the screen's
// corner, where no dialog comes up, before any dialog is rendered.
void ParkPointer() { ::SetCursorPos(0, 0); }

std::wstring Golden(const std::wstring& name) { return golden::PictureFolder(false) + name; }

TEST(GoldenImages, EveryDialogLooksAsInItsPicture) {
    LM_SKIP_WITHOUT(MachineNeed::BenchFonts);
    ASSERT_TRUE(golden::DisplayIsAtBenchDpi());
    const TempFolder run(L"golden", TempFolder::Keep::OnFailure);
    ASSERT_FALSE(run.path().empty());
    const std::wstring script = golden::SourcePath(L"demo/pictures.lmd");
    ParkPointer();
    ASSERT_EQ(golden::RunLmdrive(run.path(), L"-q --json lmdrive.json --script \"" + script + L"\"", kRenderMs), 0)
        << "rendering the dialogs failed; see lmdrive's messages above and " << Narrow(run.path()) << "lmdrive.json";

    for (const wchar_t* name : kPictures) golden::ExpectLooksAsInPicture(name, Golden(name), run.path() + name);
}

// The tolerance must not hide a change a user would notice: each variant of
// the tape-width check differs from its picture in one small thing.
TEST(GoldenImages, ASmallVisibleChangeIsCaught) {
    LM_SKIP_WITHOUT(MachineNeed::BenchFonts);
    const std::wstring caption = L"ラベル印刷 - テープ幅の確認";
    struct Variant {
        const char* what;
        std::wstring file;
        std::wstring lines;  // between opening the dialog and saving it
        std::wstring title;
        std::wstring loaded;
    };
    const Variant variants[] = {
        {"another installed width (36mm, not 12mm)", L"width.png", L"", caption, L"264"},
        {"one more character in the caption", L"caption.png", L"", caption + L"。", L"261"},
        {"the box ticked", L"ticked.png", L"tick \"" + caption + L"\" 2003\n", caption, L"261"},
    };
    std::wstring script;
    for (const Variant& v : variants) {
        script += L"send tapecheck title=\"" + v.title + L"\" set=263 loaded=" + v.loaded + L"\n" + v.lines +
                  L"png \"" + v.title + L"\" " + v.file + L"\nkey \"" + v.title + L"\" esc\nawait\n";
    }
    script += L"exit\n";

    ASSERT_TRUE(golden::DisplayIsAtBenchDpi());
    const TempFolder run(L"golden", TempFolder::Keep::OnFailure);
    ASSERT_FALSE(run.path().empty());
    ASSERT_TRUE(golden::WriteUtf8(run.path() + L"variants.lmd", script));
    ParkPointer();
    ASSERT_EQ(golden::RunLmdrive(run.path(), L"-q --json lmdrive.json --script variants.lmd", kRenderMs), 0);

    uiauto::Image expected;
    ASSERT_TRUE(uiauto::LoadPng(Golden(L"1001-tapecheck.png"), expected));
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        uiauto::Image actual;
        ASSERT_TRUE(uiauto::LoadPng(run.path() + v.file, actual));
        const uiauto::ImageDiff diff = uiauto::Compare(actual, expected, kChannelTolerance);
        std::cout << v.what << ": " << diff.differing << " pixels differ, largest channel difference "
                  << diff.maxChannelDelta << "\n";
        EXPECT_TRUE(diff.sizeMismatch || diff.differing > kMaxDifferingPixels)
            << "only " << diff.differing << " pixels differ: the comparison would let this change pass";
    }
}

}  // namespace
