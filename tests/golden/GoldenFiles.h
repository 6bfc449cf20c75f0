// Helpers of the golden-image tests (the Japanese pictures here, the English
// ones in tests/langpack): running lmdrive in a folder of its own, comparing a
// picture with its committed copy and keeping what a failed comparison saw.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <string>

#include "tests/support/Process.h"
#include "tools/uiauto/UiAuto.h"

namespace golden {

// Tolerance, from measurements on the bench: twelve renderings of every
// dialog, five of them with four extra busy processes on the machine's two
// cores, came out identical pixel for pixel (largest channel difference 0). The smallest
// change measured, one more "。" in a caption, moves 8 pixels by more than 48
// (up to 175) in a channel; another width text moves 47, a ticked box 320; a
// different font substitute changes the size. A pixel counts as different
// when a channel moves by more than kChannelTolerance, room for anti-aliasing
// that rounds differently; a picture fails when more than
// kMaxDifferingPixels pixels differ, a quarter of the smallest change.
constexpr int kChannelTolerance = 48;
constexpr size_t kMaxDifferingPixels = 2;

// The source tree as this program sees it (forward slashes).
std::wstring SourcePath(const std::wstring& relative);

// The resolution the bench draws at, in dots per inch: LM_BENCH_DPI as the
// bench's scripts give it to every program (scripts/bench-env.sh), 96 when
// it is not set.
int BenchDpi();

// Succeeds when the display draws at BenchDpi(): a bench whose resolution
// did not take would otherwise be compared with the wrong pictures.
::testing::AssertionResult DisplayIsAtBenchDpi();

// True on the bench with the high-contrast colour scheme
// (LM_BENCH_CONTRAST=high, scripts/bench-env.sh).
bool HighContrastBench();

// The folder of the committed pictures for this bench, with its final slash:
// docs/images/, en/ within it for the English dialogs, a folder named for
// the resolution within that above 96 DPI (docs/images/en/144/), and hc/
// within that on the high-contrast bench (docs/images/hc/).
std::wstring PictureFolder(bool english);

// Runs lmdrive.exe (beside this program) with `arguments`, its current folder
// `dir`, so the pictures a script saves land there. Its exit status, or -1
// when it did not end within timeoutMs (it is then ended), -2 when it could
// not be started.
int RunLmdrive(const std::wstring& dir, const std::wstring& arguments, DWORD timeoutMs);

// Writes UTF-16 text as a UTF-8 file; false on failure.
bool WriteUtf8(const std::wstring& path, const std::wstring& text);

// Keeps a picture that did not match under golden-actual\ beside this
// program, with a mask that shows the differing pixels in red over a faded
// copy. Returns the folder.
std::wstring KeepMismatch(const std::wstring& name, const uiauto::Image& actual, const uiauto::Image& expected,
                          int channelTolerance);

// Compares the picture a run saved at actualPath with the committed one at
// goldenPath within the tolerance above; prints what it measured and, on a
// mismatch, adds a failure that names the folder where KeepMismatch left what
// the dialog looks like now. name names the picture in what it prints and in
// golden-actual\.
void ExpectLooksAsInPicture(const std::wstring& name, const std::wstring& goldenPath, const std::wstring& actualPath);

}  // namespace golden
