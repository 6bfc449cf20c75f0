// Every binary's version resource read back from the built file, as Explorer's
// Details tab and an installer read it (GetFileVersionInfo, VerQueryValue),
// and checked against the project's version (project() in the top
// CMakeLists.txt, handed to this test apart from the generated header).
#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <ostream>
#include <string>
#include <vector>

#include "lmversion.h"
#include "tests/support/Process.h"
#include "tools/common/Text.h"

namespace {

struct Binary {
    const wchar_t* file;
    WORD language;
    const wchar_t* block;  // language and code page 1200
    DWORD type;
    const wchar_t* description;
};

// The monitor's block is in Japanese, the English pack's and the tools' in
// English.
const Binary kBinaries[] = {
    {L"LabelMonitor.exe", 0x0411, L"041104B0", VFT_APP,
     L"\x30C6\x30FC\x30D7\x30E9\x30D9\x30EB\x30D7\x30EA\x30F3\x30BF\x30FC "
     L"\x30B9\x30C6\x30FC\x30BF\x30B9\x30E2\x30CB\x30BF\x30FC"},
    {L"LabelMonitorENU.dll", 0x0409, L"040904B0", VFT_DLL, L"Tape label printer status monitor, English resources"},
    {L"ZEMOUSUP64.dll", 0x0409, L"040904B0", VFT_DLL, L"Stand-in server link over a named pipe (tests)"},
    {L"ZemBmpViewer.exe", 0x0409, L"040904B0", VFT_APP, L"Stand-in preview viewer (tests)"},
    {L"lmdrive.exe", 0x0409, L"040904B0", VFT_APP,
     L"Spooler-side stand-in that drives the status monitor (tests and scripts)"},
};

// Test names and messages show the file.
void PrintTo(const Binary& binary, std::ostream* out) { *out << Narrow(binary.file); }

std::wstring Widen(const char* text) {
    std::wstring out;
    for (; *text; ++text) out.push_back(static_cast<wchar_t>(*text));
    return out;
}

// The project's number as three parts, from LM_PROJECT_VERSION ("1.0.0").
std::vector<WORD> ProjectNumbers() {
    std::vector<WORD> parts{0};
    for (const char* p = LM_PROJECT_VERSION; *p; ++p) {
        if (*p == '.')
            parts.push_back(0);
        else
            parts.back() = static_cast<WORD>(parts.back() * 10 + (*p - '0'));
    }
    return parts;
}

class VersionResource : public ::testing::TestWithParam<Binary> {
protected:
    void SetUp() override {
        path = ModuleDir() + GetParam().file;
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << Narrow(path) << " has no version resource";
        data.resize(size);
        ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
    }
    // A value of the file's string block, or "(none)".
    std::wstring String(const wchar_t* name) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\") + GetParam().block + L"\\" + name;
        wchar_t* value = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
            return L"(none)";
        return std::wstring(value, length > 0 && value[length - 1] == 0 ? length - 1 : length);
    }
    std::wstring path;
    std::vector<BYTE> data;
};

TEST_P(VersionResource, NumbersAreTheProjectsAndNumeric) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const std::vector<WORD> project = ProjectNumbers();
    ASSERT_EQ(project.size(), 3u) << "project() version " << LM_PROJECT_VERSION;
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(project[1], project[0]));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, project[2]));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, GetParam().type);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";
    EXPECT_EQ(String(L"FileVersion"), Widen(LM_PROJECT_VERSION) + L".0");
}

TEST_P(VersionResource, ProductVersionIsTheNumberAndForAnUntaggedCommitTheCommit) {
    const std::wstring product = String(L"ProductVersion");
    const std::wstring number = Widen(LM_PROJECT_VERSION);
    EXPECT_EQ(product, Widen(LM_VERSION_PRODUCT)) << "the build's own version";
    ASSERT_EQ(product.substr(0, number.size()), number) << Narrow(product);
    const std::wstring rest = product.substr(number.size());
    bool commit = rest.size() == 9 && rest.substr(0, 2) == L"+g";
    for (size_t i = 2; commit && i < rest.size(); ++i) commit = std::iswxdigit(rest[i]) != 0;
    EXPECT_TRUE(rest.empty() || commit || rest == L"+unknown")
        << "a tagged release, or the number and +g and 7 hex digits of the commit: " << Narrow(product);
}

TEST_P(VersionResource, NamesTheFileInItsLanguage) {
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(
        ::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    ASSERT_EQ(length, sizeof(Translation)) << "exactly one language";
    EXPECT_EQ(translation->language, GetParam().language);
    EXPECT_EQ(translation->codePage, 1200);
    EXPECT_EQ(String(L"OriginalFilename"), GetParam().file);
    EXPECT_EQ(String(L"InternalName"), GetParam().file);
    EXPECT_EQ(String(L"ProductName"), L"LabelMonitor");
    EXPECT_EQ(String(L"FileDescription"), GetParam().description) << Narrow(String(L"FileDescription"));
}

std::string FileName(const ::testing::TestParamInfo<Binary>& info) {
    std::string name;
    for (const wchar_t* p = info.param.file; *p && *p != L'.'; ++p) name += static_cast<char>(*p);
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryBinary, VersionResource, ::testing::ValuesIn(kBinaries), FileName);

}  // namespace
