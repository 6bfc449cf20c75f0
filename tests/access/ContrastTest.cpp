// High contrast: on the bench with a high-contrast colour scheme
// (LM_BENCH_CONTRAST=high, run by tests/bench/on-bench.sh), every dialog is
// drawn in the scheme's colours only, its icons apart (lmdrive's
// expect-scheme). The check itself, on made pictures, everywhere.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/access/AccessRun.h"
#include "tests/golden/GoldenFiles.h"
#include "tools/uiauto/UiAuto.h"

namespace accesstest {
namespace {

TEST(HighContrast, EveryDialogKeepsToTheScheme) {
    if (!golden::HighContrastBench()) GTEST_SKIP() << "run through tests/bench/on-bench.sh with LM_BENCH_CONTRAST=high";
    // The scheme took: the bench's window colour is black, its text yellow.
    ASSERT_EQ(::GetSysColor(COLOR_BTNFACE), RGB(0, 0, 0));
    ASSERT_EQ(::GetSysColor(COLOR_BTNTEXT), RGB(255, 255, 0));
    HIGHCONTRASTW hc{sizeof(hc), 0, nullptr};
    const BOOL got = ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0);
    std::cout << "SPI_GETHIGHCONTRAST: " << (got ? "answered" : "failed") << ", flags 0x" << std::hex << hc.dwFlags
              << std::dec << "\n";
    const Row rows[] = {
        {"1001", {L"send tapecheck title=%C set=263 loaded=264", L"expect-scheme %C", L"key %C esc", L"await"}},
        {"1001 with the box ticked",
         {L"send tapecheck title=%C set=263 loaded=264", L"tick %C 2003", L"expect-scheme %C", L"key %C esc",
          L"await"}},
        {"1005", {L"send dakokucheck title=%C", L"expect-scheme %C", L"key %C esc", L"await"}},
        {"1006", {L"send sumijicheck title=%C", L"expect-scheme %C", L"key %C esc", L"await"}},
        {"1002", {L"tapefeed title=%C mode=0", L"wait-window %C", L"expect-scheme %C"}},
        {"1003", {L"tapefeed title=%C mode=1", L"wait-window %C", L"expect-scheme %C"}},
        {"1007", {L"tapefeed title=%C close=1", L"dakokuprint", L"wait-window %C", L"expect-scheme %C"}},
        {"1004, Cancel disabled and then enabled",
         {L"printing title=%C count=3", L"wait-window %C", L"expect-scheme %C", L"enablecancel value=1",
          L"expect-scheme %C"}},
        {"1008", {L"printing2 title=%C", L"wait-window %C", L"enablecancel value=1", L"expect-scheme %C"}},
        {"1009", {L"send reprint title=%C page=3", L"expect-scheme %C", L"key %C esc", L"await"}},
        {"message box", {L"send msgbox title=%C text=Hello type=0x21", L"expect-scheme %C", L"key %C esc", L"await"}},
    };
    for (const Row& row : rows) RunRow(row, L"配色");
}

// The check on made pictures: scheme colours, blends of two (each channel
// between theirs) and the inverted colours alone pass; a grey or a white of
// a dialog's own is found, and a picture's icon area is not looked at.
TEST(HighContrast, TheCheckFindsAColourOfItsOwn) {
    const std::vector<COLORREF> scheme = {RGB(0, 0, 0), RGB(255, 255, 0), RGB(128, 0, 128)};
    const std::vector<COLORREF> inverted = {RGB(255, 255, 255)};
    const struct {
        const char* what;
        uint32_t pixel;  // 0xAARRGGBB
        bool foreign;
    } cases[] = {
        {"black", 0xFF000000, false},
        {"yellow", 0xFFFFFF00, false},
        {"half yellow on black", 0xFF808000, false},
        {"yellow on purple, channels apart (sub-pixels)", 0xFFD9B263, false},
        {"white, the inverse of black", 0xFFFFFFFF, false},
        {"a grey face", 0xFFC0C0C0, true},
        {"the default face", 0xFFF0F0F0, true},
        {"a dark grey", 0xFF404040, true},
        {"blue", 0xFF0000FF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uiauto::Image img{4, 2, std::vector<uint32_t>(8, 0xFF000000)};
        img.px[5] = c.pixel;
        const uiauto::ForeignPixels found = uiauto::FindForeignPixels(img, scheme, inverted, {}, 2);
        EXPECT_EQ(found.count, c.foreign ? 1u : 0u);
        EXPECT_EQ(found.looked, 8u);
        if (c.foreign) {
            EXPECT_EQ(found.first.x, 1);
            EXPECT_EQ(found.first.y, 1);
        }
        // The same pixel inside an excluded rectangle (an icon) is not looked at.
        const uiauto::ForeignPixels icon = uiauto::FindForeignPixels(img, scheme, inverted, {RECT{0, 1, 2, 2}}, 2);
        EXPECT_EQ(icon.count, 0u);
        EXPECT_EQ(icon.looked, 6u);
    }
}

}  // namespace
}  // namespace accesstest
