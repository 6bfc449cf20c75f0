#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestResources.h"
#include "TestSupport.h"
#include "tests/support/Resources.h"
#include "framework/Strings.h"
#include "tools/common/Text.h"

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

// A library replaces each entry it has whose conversions read what the
// executable's read; every other entry comes from the executable.
TEST(StringsTest, EntriesComeFromTheSelectedResourceModuleElseTheExecutable) {
    fwtest::TestLanguageLibrary library;
    ASSERT_NE(library.Get(), nullptr) << "lmfwtestlang.dll beside the test executable";
    {
        ResourceScope scope(library.Get());
        const struct {
            const char* what;
            UINT id;
            const wchar_t* expected;
        } cases[] = {
            {"the library's text", IDS_FW_PLAIN, L"text from the library"},
            {"the library's, with another width", IDS_FW_PAD, L"[%5d]"},
            {"not in the library", IDS_FW_JAPANESE, L"日本語の文字列"},
            {"a text where the executable's reads a number", IDS_FW_MM, L"%2dmm"},
            {"the same conversions in another order", IDS_FW_SENTENCE, L"%sの%d番目"},
            {"a conversion where the executable's has none", IDS_FW_KATAKANA, L"ﾃｰﾌﾟ幅"},
            {"only in the library: nothing to compare with", IDS_FW_LIBRARY_ONLY, L"only here: %d"},
            {"in neither", IDS_FW_MISSING, L""},
        };
        for (const auto& c : cases) EXPECT_EQ(LoadResString(c.id), c.expected) << c.what;
        EXPECT_EQ(FormatResString(IDS_FW_PAD, 5), L"[    5]");
        EXPECT_EQ(FormatResString(IDS_FW_MM, 6), L" 6mm");
        EXPECT_EQ(FormatResString(IDS_FW_SENTENCE, L"項目", 3), L"項目の3番目");
    }
    EXPECT_EQ(LoadResString(IDS_FW_PLAIN), L"plain text");
}

// The conversions as wvsprintfW reads them, each as written.
TEST(FormatConversions, AreReadAsTheFormatterReadsThem) {
    const struct {
        const wchar_t* format;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"印刷枚数(%4d)枚", {L"%4d"}},
        {L"%2dmm", {L"%2d"}},
        {L"Cut label", {}},
        {L"100%% of %s, %-5ld and %#x", {L"%s", L"%-5ld", L"%#x"}},
        {L"%-#08.3lu|%hs|%c", {L"%-#08.3lu", L"%hs", L"%c"}},
        {L"%0-5d", {L"%0-"}},  // the flags come in one order: "-" after "0" ends it
        {L"%I64u", {L"%I"}},   // no size the formatter knows
        {L"at the end %", {L"%"}},
        {L"%5", {L"%5"}},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatConversions(c.format), c.expected) << Narrow(c.format);
}

// Two formats are alike when each conversion reads the same kind of argument
// and shows it the same way; flags, width and precision may differ.
TEST(FormatConversions, AreTheSameWhenEachReadsTheSameKindOfArgument) {
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    } cases[] = {
        {L"印刷枚数(%4d)枚", L"Printed: %4d", true},
        {L"%4d", L"%d", true},
        {L"%d", L"%i", true},
        {L"%x", L"%#08X", true},
        {L"%d", L"%ld", true},
        {L"%s", L"%ls", true},
        {L"%S", L"%hs", true},
        {L"%s", L"%.3s", true},
        {L"", L"100%%", true},
        {L"%4d", L"Sheets printed: %s", false},
        {L"%d", L"%d and %d", false},
        {L"%d", L"no number", false},
        {L"%sの%d番目", L"%d-th of %s", false},
        {L"%d", L"%u", false},
        {L"%d", L"%hd", false},
        {L"%c", L"%s", false},
        {L"%s", L"%S", false},
        {L"%d", L"%d%", false},
        {L"%d", L"%I64d", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameConversions(c.a, c.b), c.same) << Narrow(c.a) << " / " << Narrow(c.b);
        EXPECT_EQ(SameConversions(c.b, c.a), c.same) << Narrow(c.b) << " / " << Narrow(c.a);
    }
}

}  // namespace
