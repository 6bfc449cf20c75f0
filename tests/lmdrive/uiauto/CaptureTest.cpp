// Window pictures, PNG files and picture comparison.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "tests/lmdrive/uiauto/Common.h"
#include "tests/lmdrive/uiauto/TestDialog.h"
#include "tests/support/TestWindow.h"
#include "uiauto/UiAuto.h"

using namespace uitest;

namespace {

// A fresh file name in the temp folder, removed again at the end of the test.
class TempFile {
public:
    explicit TempFile(const wchar_t* name) {
        wchar_t dir[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, dir);
        m_path = std::wstring(dir) + L"uiauto-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
    }
    ~TempFile() { DeleteFileW(m_path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

uiauto::Image Pattern(int w, int h) {
    uiauto::Image img{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.px[static_cast<size_t>(y) * w + x] = 0xFF000000u | (uint32_t(x * 7 & 0xFF) << 16) |
                                                     (uint32_t(y * 13 & 0xFF) << 8) | uint32_t((x ^ y) & 0xFF);
    return img;
}

TEST(UiAutoImage, CompareCountsPixelsBeyondTheTolerance) {
    const uint32_t grey = 0xFF808080u;
    const uiauto::Image base{8, 4, std::vector<uint32_t>(32, grey)};
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, uint32_t>> changes;  // pixel index, new value
        int tolerance;
        size_t differing;
        int maxDelta;
    };
    const Case cases[] = {
        {"identical", {}, 0, 0, 0},
        {"blue +3 within 3", {{5, 0xFF808083u}}, 3, 0, 3},
        {"blue +3 beyond 2", {{5, 0xFF808083u}}, 2, 1, 3},
        {"red -128 and green +4, tolerance 10", {{31, 0xFF008080u}, {0, 0xFF808480u}}, 10, 1, 128},
        {"alpha only", {{12, 0x00808080u}}, 0, 1, 255},
        {"every pixel by 1, tolerance 0", {}, -1, 32, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uiauto::Image other = base;
        for (const auto& [index, value] : c.changes) other.px[index] = value;
        int tolerance = c.tolerance;
        if (tolerance < 0) {  // the whole-image case
            for (auto& p : other.px) p += 1;
            tolerance = 0;
        }
        const uiauto::ImageDiff d = uiauto::Compare(base, other, tolerance);
        EXPECT_FALSE(d.sizeMismatch);
        EXPECT_EQ(d.total, base.px.size());
        EXPECT_EQ(d.differing, c.differing);
        EXPECT_EQ(d.maxChannelDelta, c.maxDelta);
        EXPECT_EQ(d.Same(), c.differing == 0);
        EXPECT_DOUBLE_EQ(d.Fraction(), double(c.differing) / 32.0);
    }
    // Same pixel count, different shape: a size mismatch, not a pixel count.
    const uiauto::ImageDiff shape = uiauto::Compare(base, uiauto::Image{4, 8, base.px}, 255);
    EXPECT_TRUE(shape.sizeMismatch);
    EXPECT_FALSE(shape.Same());
}

TEST(UiAutoImage, PngRoundTripKeepsEveryPixel) {
    const TempFile file(L"pattern.png");
    const uiauto::Image img = Pattern(37, 19);  // odd sizes: no row padding may creep in
    ASSERT_TRUE(uiauto::SavePng(img, file.Path()));
    uiauto::Image back;
    ASSERT_TRUE(uiauto::LoadPng(file.Path(), back));
    EXPECT_EQ(back.w, 37);
    EXPECT_EQ(back.h, 19);
    EXPECT_TRUE(uiauto::Compare(img, back, 0).Same());
    // The file is a PNG, by its signature.
    std::ifstream in(std::filesystem::path(file.Path()), std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(UiAutoImage, LoadPngRejectsWhatIsNotAPng) {
    const TempFile text(L"not-a-png.png");
    std::ofstream(std::filesystem::path(text.Path())) << "plain text, not a picture";
    uiauto::Image img;
    EXPECT_FALSE(uiauto::LoadPng(text.Path(), img));
    const TempFile missing(L"missing.png");
    EXPECT_FALSE(uiauto::LoadPng(missing.Path(), img));
    EXPECT_FALSE(uiauto::SavePng(uiauto::Image{}, text.Path()));
}

TEST(UiAutoCapture, SavesTheDialogWithItsCaptionAndSeesAChange) {
    const std::wstring caption = UniqueCaption(L"撮影");
    TestDialog dlg({caption});
    const HWND hwnd = uiauto::WaitForWindow(caption, kAppearMs, GetCurrentProcessId());
    ASSERT_NE(hwnd, nullptr);

    const TempFile file(L"dialog.png");
    ASSERT_TRUE(uiauto::SaveWindowPng(hwnd, file.Path()));
    uiauto::Image saved;
    ASSERT_TRUE(uiauto::LoadPng(file.Path(), saved));
    RECT rc;
    ASSERT_TRUE(GetWindowRect(hwnd, &rc));
    EXPECT_EQ(saved.w, rc.right - rc.left);
    EXPECT_EQ(saved.h, rc.bottom - rc.top);

    // The picture includes the caption bar: the band above the client area is
    // mostly not the dialog's face colour (Wine draws a coloured caption).
    POINT clientTop{0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd, &clientTop));
    const int captionBottom = clientTop.y - rc.top;
    ASSERT_GT(captionBottom, 10);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const uint32_t facePx = 0xFF000000u | (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    size_t band = 0, notFace = 0;
    for (int y = captionBottom / 3; y < captionBottom - 2; ++y)
        for (int x = 0; x < saved.w; ++x, ++band) notFace += saved.px[static_cast<size_t>(y) * saved.w + x] != facePx;
    EXPECT_GT(notFace * 2, band) << "caption band looks like the client area";
    // ...and the client area is mostly the face colour.
    size_t client = 0, isFace = 0;
    for (int y = captionBottom + 2; y < saved.h - 4; ++y)
        for (int x = 4; x < saved.w - 4; ++x, ++client)
            isFace += saved.px[static_cast<size_t>(y) * saved.w + x] == facePx;
    EXPECT_GT(isFace * 2, client);

    // A second picture of the unchanged dialog is the same.
    uiauto::Image again;
    ASSERT_TRUE(uiauto::CaptureWindow(hwnd, again));
    EXPECT_TRUE(uiauto::Compare(saved, again, 0).Same());

    // A changed text changes pixels, and only a small part of them.
    SetDlgItemTextW(hwnd, IDC_TEXT, L"用紙がありません");
    uiauto::Image changed;
    ASSERT_TRUE(uiauto::CaptureWindow(hwnd, changed));
    const uiauto::ImageDiff d = uiauto::Compare(saved, changed, 16);
    EXPECT_FALSE(d.sizeMismatch);
    EXPECT_GT(d.differing, 20u);
    EXPECT_LT(d.Fraction(), 0.2);

    dlg.End();
    EXPECT_EQ(dlg.WaitResult(kEndMs), kWatchdogResult);
}

TEST(UiAutoCapture, PictureDoesNotDependOnHowTheWindowCameForward) {
    // Under Wine a dialog that activated itself on showing has its caption
    // drawn inactive, one that was handed the foreground by another window
    // active: a golden picture must not depend on which happened.
    const std::wstring caption = UniqueCaption(L"比較");
    TestDialog dlg({caption});
    const HWND hwnd = uiauto::WaitForWindow(caption, kAppearMs, GetCurrentProcessId());
    ASSERT_NE(hwnd, nullptr);
    uiauto::Image shown;
    ASSERT_TRUE(uiauto::CaptureWindow(hwnd, shown));

    const std::wstring otherCaption = UniqueCaption(L"別");
    TestDialog other({otherCaption});
    const HWND otherHwnd = uiauto::WaitForWindow(otherCaption, kAppearMs, GetCurrentProcessId());
    ASSERT_NE(otherHwnd, nullptr);
    ASSERT_TRUE(uiauto::BringToForeground(otherHwnd));
    uiauto::Image handedOver;
    ASSERT_TRUE(uiauto::CaptureWindow(hwnd, handedOver));
    EXPECT_TRUE(uiauto::IsForeground(hwnd));
    const uiauto::ImageDiff d = uiauto::Compare(shown, handedOver, 0);
    EXPECT_TRUE(d.Same()) << d.differing << " pixels differ";

    other.End();
    dlg.End();
    EXPECT_EQ(other.WaitResult(kEndMs), kWatchdogResult);
    EXPECT_EQ(dlg.WaitResult(kEndMs), kWatchdogResult);
}

}  // namespace

// Pictures and clicks are taken in physical pixels whatever the program's own
// awareness: the thread turns per-monitor aware for the scope and back after.
// (Under Wine every program already counts as per-monitor aware, so the
// thread is made unaware first; what an unaware program would see on a
// scaled Windows display only Windows shows.)
TEST(UiAutoCapture, PhysicalPixelsMakesTheThreadPerMonitorAwareForItsScope) {
    const auto awareness = [] { return GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()); };
    const DPI_AWARENESS_CONTEXT before = SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(awareness(), DPI_AWARENESS_UNAWARE);
    {
        const uiauto::PhysicalPixels physical;
        EXPECT_TRUE(physical.Switched());
        EXPECT_EQ(awareness(), DPI_AWARENESS_PER_MONITOR_AWARE);
    }
    EXPECT_EQ(awareness(), DPI_AWARENESS_UNAWARE);
    SetThreadDpiAwarenessContext(before);
}
