// The language resource library lookup: which module supplies the resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ResourceModule.h"
#include "framework/Strings.h"
#include "tests/support/Process.h"

namespace {
// Keeps the folder and drops only the extension: C:\t\a.exe becomes C:\t\a, to which a language
// abbreviation or ".exe" can be appended.
std::wstring ExeBase() {
    wchar_t path[MAX_PATH * 2] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring s = path;
    return s.substr(0, s.find_last_of(L'.'));
}

// Copies the satellite built for `tag` beside this test program as <exe><abbr>.dll.
struct Satellite {
    std::wstring path;
    Satellite(const wchar_t* tag, const std::wstring& abbr) : path(ExeBase() + abbr + L".dll") {
        const std::wstring source = ModuleDir() + L"satellite_" + tag + L".dll";
        // FALSE lets the copy replace a file left by an earlier run. EXPECT is used because a
        // constructor cannot contain ASSERT, so a failed copy is reported and the test goes on.
        EXPECT_TRUE(::CopyFileW(source.c_str(), path.c_str(), FALSE)) << "missing " << std::string(source.begin(), source.end());
    }
    ~Satellite() { ::DeleteFileW(path.c_str()); }
};

// The zeroed buffer makes a missing string come back empty.
std::wstring StringFrom(HINSTANCE module) {
    wchar_t buf[64] = {};
    ::LoadStringW(module, 7001, buf, 64);
    return buf;
}

class ResourceLookup : public ::testing::Test {
protected:
    void TearDown() override {
        // The current resource handle is the fixture's only record of a selected library, so it is
        // freed before the handle is reset. The program's own module is not freed.
        if (HINSTANCE h = AfxGetResourceHandle(); h != ::GetModuleHandleW(nullptr)) ::FreeLibrary(h);
        AfxSetResourceHandle(nullptr);
    }
};
}  // namespace

TEST_F(ResourceLookup, CandidatesEndWithLocAfterTheUserLanguage) {
    const std::vector<std::wstring> c = LanguageLibraryCandidates();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c.back(), L"LOC");
    wchar_t user[16] = {};
    ::GetLocaleInfoW(MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT), LOCALE_SABBREVLANGNAME, user, 16);
    // The expected abbreviation comes from Windows at run time, so the test does not depend on the
    // language of the machine.
    EXPECT_EQ(c.front(), user);
}

TEST_F(ResourceLookup, FirstLibraryThatLoadsWinsInOrder) {
    const std::wstring exe = ExeBase() + L".exe";
    struct Case {
        // Tag and abbreviation are separate so that a library can be copied under another
        // language's name. In the third case the ENU library is stored as JPN: both ENU entries
        // find no file, JPN loads before LOC is reached, and string 7001 still reads "ENU".
        std::vector<std::pair<const wchar_t*, std::wstring>> present;  // (satellite tag, abbreviation)
        std::vector<std::wstring> order;
        std::wstring expected;  // string 7001 of the chosen library, "" for none
    } cases[] = {
        {{{L"enu", L"ENU"}, {L"loc", L"LOC"}}, {L"ENU", L"ENU", L"JPN", L"JPN", L"LOC"}, L"ENU"},
        {{{L"loc", L"LOC"}}, {L"ENU", L"ENU", L"JPN", L"JPN", L"LOC"}, L"LOC"},
        {{{L"enu", L"JPN"}, {L"loc", L"LOC"}}, {L"ENU", L"ENU", L"JPN", L"JPN", L"LOC"}, L"ENU"},  // system language third
        {{}, {L"ENU", L"LOC"}, L""},
    };
    for (const Case& c : cases) {
        // Held by pointer because a growing vector would copy the Satellite objects and destroy
        // the old ones, whose destructor deletes the file.
        std::vector<std::unique_ptr<Satellite>> files;
        for (const auto& [tag, abbr] : c.present) files.push_back(std::make_unique<Satellite>(tag, abbr));
        std::wstring chosen;
        HINSTANCE h = LoadLanguageResourceLibrary(exe, c.order, &chosen);
        if (c.expected.empty()) {
            EXPECT_EQ(h, nullptr);
        } else {
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(StringFrom(h), c.expected);
            ::FreeLibrary(h);
        }
    }
}

TEST_F(ResourceLookup, SelectedLibrarySuppliesStringsElseTheExe) {
    {
        AfxSelectResourceModule();
        EXPECT_EQ(AfxGetResourceHandle(), ::GetModuleHandleW(nullptr));
        EXPECT_EQ(LoadResString(7001), L"exe");
    }
    // Copied only now, since the first half needs the program without a library beside it. LOC is
    // the last candidate, so it is reached when no language library loads.
    Satellite loc(L"loc", L"LOC");
    AfxSelectResourceModule();
    EXPECT_NE(AfxGetResourceHandle(), ::GetModuleHandleW(nullptr));
    EXPECT_EQ(LoadResString(7001), L"LOC");
}
