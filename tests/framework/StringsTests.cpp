#include <gtest/gtest.h>

#include <string>

#include "TestResources.h"
#include "TestSupport.h"
#include "tests/support/Resources.h"
#include "framework/Strings.h"

namespace {

TEST(StringsTest, LoadsEntriesOfTheResourceModule) {
    struct Case {
        UINT id;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {IDS_FW_PLAIN, L"plain text"}, {IDS_FW_JAPANESE, L"日本語の文字列"},
        {IDS_FW_KATAKANA, L"ﾃｰﾌﾟ幅"},  {IDS_FW_MM, L"%2dmm"},
        {IDS_FW_MISSING, L""},         {0, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadResString(c.id), c.expected) << c.id;
}

TEST(StringsTest, FormatsEntriesLikeWsprintf) {
    struct Case {
        UINT id;
        int value;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {IDS_FW_MM, 6, L" 6mm"},    {IDS_FW_MM, 0, L" 0mm"},     {IDS_FW_MM, -1, L"-1mm"},
        {IDS_FW_MM, 24, L"24mm"},   {IDS_FW_MM, 263, L"263mm"},  {IDS_FW_PAD, 5, L"   5"},
        {IDS_FW_PAD, -12, L" -12"}, {IDS_FW_PAD, 1234, L"1234"}, {IDS_FW_PAD, 65535, L"65535"},
        {IDS_FW_MISSING, 5, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatResString(c.id, c.value), c.expected) << c.id << " " << c.value;
}

TEST(StringsTest, FormatsStringArgumentsIntoJapaneseText) {
    EXPECT_EQ(FormatResString(IDS_FW_SENTENCE, L"項目", 3), L"項目の3番目");
    EXPECT_EQ(FormatString(L"%s/%d/%u/%x/%c", L"ｶﾀ", -5, 4000000000u, 255u, L'字'), L"ｶﾀ/-5/4000000000/ff/字");
    EXPECT_EQ(FormatString(L"100%%"), L"100%");
    EXPECT_EQ(FormatString(L""), L"");
    EXPECT_EQ(FormatString(nullptr), L"");
}

TEST(StringsTest, OutputStopsAtTheFormattersLimit) {
    const std::wstring longText(2000, L'あ');
    const std::wstring result = FormatString(L"%s", longText.c_str());
    EXPECT_EQ(result.size(), 1023u);
    EXPECT_EQ(result, longText.substr(0, result.size()));
    const std::wstring exact(1023, L'x');
    EXPECT_EQ(FormatString(L"%s", exact.c_str()), exact);
}

TEST(StringsTest, EntriesComeFromTheSelectedResourceModule) {
    fwtest::TestLanguageLibrary library;
    ASSERT_NE(library.Get(), nullptr) << "lmfwtestlang.dll beside the test executable";
    {
        ResourceScope scope(library.Get());
        EXPECT_EQ(LoadResString(IDS_FW_PLAIN), L"text from the library");
        EXPECT_EQ(LoadResString(IDS_FW_JAPANESE), L"");  // not in the library
        EXPECT_EQ(FormatResString(IDS_FW_MM, 6), L"");
    }
    EXPECT_EQ(LoadResString(IDS_FW_PLAIN), L"plain text");
}

}  // namespace
