#include "tests/golden/GoldenFiles.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "framework/Handle.h"
#include "tests/support/Process.h"
#include "tools/common/Text.h"

namespace golden {

std::wstring SourcePath(const std::wstring& relative) { return std::wstring(LM_GOLDEN_SOURCE_DIR) + L"/" + relative; }

int BenchDpi() {
    wchar_t value[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"LM_BENCH_DPI", value, 16);
    if (length == 0 || length >= 16) return USER_DEFAULT_SCREEN_DPI;
    return _wtoi(value);
}

::testing::AssertionResult DisplayIsAtBenchDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpi == BenchDpi()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the display draws at " << dpi << " DPI, the bench's setting says "
                                         << BenchDpi() << " (LM_BENCH_DPI, scripts/bench-env.sh)";
}

bool HighContrastBench() {
    wchar_t value[8] = {};
    const DWORD length = GetEnvironmentVariableW(L"LM_BENCH_CONTRAST", value, 8);
    return length > 0 && length < 8 && std::wstring(value) == L"high";
}

std::wstring PictureFolder(bool english) {
    std::wstring folder = L"docs/images/";
    if (english) folder += L"en/";
    if (BenchDpi() != USER_DEFAULT_SCREEN_DPI) folder += std::to_wstring(BenchDpi()) + L"/";
    if (HighContrastBench()) folder += L"hc/";
    return SourcePath(folder);
}

int RunLmdrive(const std::wstring& dir, const std::wstring& arguments, DWORD timeoutMs) {
    // The child takes its current folder from ours at its start.
    wchar_t previous[MAX_PATH] = {};
    if (!GetCurrentDirectoryW(MAX_PATH, previous) || !SetCurrentDirectoryW(dir.c_str())) return -2;
    ChildProcess child = StartWithCommandLine(ModuleDir() + L"lmdrive.exe", L"lmdrive.exe " + arguments);
    SetCurrentDirectoryW(previous);
    if (!child.process) return -2;
    return WaitExit(child, timeoutMs);
}

bool WriteUtf8(const std::wstring& path, const std::wstring& text) {
    const std::string bytes = ToUtf8(text);
    CHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::wstring KeepMismatch(const std::wstring& name, const uiauto::Image& actual, const uiauto::Image& expected,
                          int channelTolerance) {
    std::wstring dir = ModuleDir() + L"golden-actual\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    uiauto::SavePng(actual, dir + name);
    if (actual.w != expected.w || actual.h != expected.h) return dir;
    uiauto::Image mask = actual;
    for (size_t i = 0; i < mask.px.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            worst = std::max(worst, std::abs(static_cast<int>((actual.px[i] >> shift) & 0xFF) -
                                             static_cast<int>((expected.px[i] >> shift) & 0xFF)));
        }
        const uint32_t grey = 0xC0 + (((actual.px[i] >> 8) & 0xFF) >> 2);
        mask.px[i] = worst > channelTolerance ? 0xFFFF0000u : 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
    uiauto::SavePng(mask, dir + L"diff-" + name);
    return dir;
}

void ExpectLooksAsInPicture(const std::wstring& name, const std::wstring& goldenPath, const std::wstring& actualPath) {
    const std::string narrow(name.begin(), name.end());
    SCOPED_TRACE(narrow);
    uiauto::Image expected, actual;
    ASSERT_TRUE(uiauto::LoadPng(goldenPath, expected)) << "the committed picture cannot be read";
    ASSERT_TRUE(uiauto::LoadPng(actualPath, actual)) << "the run saved no picture";
    const uiauto::ImageDiff diff = uiauto::Compare(actual, expected, kChannelTolerance);
    std::cout << narrow << ": " << actual.w << "x" << actual.h;
    if (!diff.sizeMismatch) {
        std::cout << ", " << diff.differing << " pixels differ, largest channel difference " << diff.maxChannelDelta;
    }
    std::cout << "\n";
    if (diff.sizeMismatch || diff.differing > kMaxDifferingPixels) {
        const std::wstring kept = KeepMismatch(name, actual, expected, kChannelTolerance);
        ADD_FAILURE() << (diff.sizeMismatch
                              ? "the size changed: " + std::to_string(actual.w) + "x" + std::to_string(actual.h) +
                                    " instead of " + std::to_string(expected.w) + "x" + std::to_string(expected.h)
                              : std::to_string(diff.differing) + " pixels differ")
                      << "; what the dialog looks like now is in " << Narrow(kept);
    }
}

}  // namespace golden
