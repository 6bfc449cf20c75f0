// The language resource library lookup: which module supplies the resources.
//
// Every test works in a folder of its own, so tests that run at the same time
// never see each other's libraries. The lookup of the running program itself
// is tested in a private copy of this program, started as a child in the
// mode below: the copy looks beside itself, where the test has put exactly
// the libraries of its case. The libraries are named from the interface
// languages this machine reports, so the tests hold under any language.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <shellapi.h>  // after windows.h

#include "framework/ResourceModule.h"
#include "framework/Strings.h"
#include "tests/support/Process.h"
#include "tools/common/Text.h"

namespace {

// The child mode: selects the resource module as the application's start
// does, and writes "<exe|library> <string 7001>" into the file named.
constexpr wchar_t kSelectMode[] = L"--select-resource-module";

int SelectAndReport(const std::wstring& resultPath) {
    AfxSelectResourceModule();
    const bool fromExe = AfxGetResourceHandle() == ::GetModuleHandleW(nullptr);
    const std::wstring text = LoadResString(7001);
    std::ofstream out(std::filesystem::path(resultPath), std::ios::binary);
    out << (fromExe ? "exe " : "library ") << Narrow(text);
    return out.good() ? 0 : 2;
}

std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

std::wstring ThisProgram() {
    wchar_t path[MAX_PATH * 2] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return path;
}

// A private folder (removed with everything in it at the end) and the files
// laid in it.
class Folder {
public:
    Folder() { EXPECT_FALSE(m_folder.path().empty()); }
    const std::wstring& Path() const { return m_folder.path(); }
    // Copies source into the folder as name; the copy's path.
    std::wstring Copy(const std::wstring& source, const std::wstring& name) {
        std::wstring target = Add(name);
        EXPECT_TRUE(::CopyFileW(source.c_str(), target.c_str(), FALSE)) << "cannot copy " << Narrow(source);
        return target;
    }
    // A file of the folder, which goes with it.
    std::wstring Add(const std::wstring& name) const { return m_folder.path() + name; }

private:
    const TempFolder m_folder{L"lmreslookup"};
};

// A satellite built for `tag` ("enu" or "loc", whose string 7001 is "ENU" or
// "LOC"), laid beside exePath as the library for the abbreviation.
struct Library {
    const wchar_t* tag;
    std::wstring abbreviation;
};

void Lay(Folder& folder, const std::wstring& exeName, const std::vector<Library>& libraries) {
    const std::wstring base = exeName.substr(0, exeName.find_last_of(L'.'));
    for (const Library& lib : libraries) {
        folder.Copy(ModuleDir() + L"satellite_" + lib.tag + L".dll", base + lib.abbreviation + L".dll");
    }
}

std::wstring StringFrom(HINSTANCE module) {
    wchar_t buf[64] = {};
    ::LoadStringW(module, 7001, buf, 64);
    return buf;
}

// An abbreviation that is none of this machine's candidates.
std::wstring ForeignAbbreviation() {
    const std::vector<std::wstring> mine = LanguageLibraryCandidates();
    for (const wchar_t* abbr : {L"ENU", L"JPN", L"DEU", L"FRA"}) {
        bool found = false;
        for (const std::wstring& c : mine) found = found || c == abbr;
        if (!found) return abbr;
    }
    return L"XXX";
}

}  // namespace

TEST(ResourceLookup, CandidatesFollowTheUserThenTheSystemLanguageThenLoc) {
    const struct Case {
        LANGID user, system;
        std::vector<std::wstring> expected;
    } cases[] = {
        {0x0411, 0x0409, {L"JPN", L"JPN", L"ENU", L"ENU", L"LOC"}},  // Japanese user on an English system
        {0x0409, 0x0411, {L"ENU", L"ENU", L"JPN", L"JPN", L"LOC"}},
        {0x0809, 0x0407, {L"ENG", L"ENU", L"DEU", L"DEU", L"LOC"}},  // the primary language is a step of its own
        {0x0411, 0x0411, {L"JPN", L"JPN", L"JPN", L"JPN", L"LOC"}},  // repeats are kept
        {0x00FF, 0x0409, {L"ENU", L"ENU", L"LOC"}},                  // a language without an abbreviation is left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "user 0x" << c.user << " system 0x" << c.system);
        EXPECT_EQ(LanguageLibraryCandidates(c.user, c.system), c.expected);
    }
}

TEST(ResourceLookup, CandidatesOfThisMachineFollowItsInterfaceLanguages) {
    const std::vector<std::wstring> c = LanguageLibraryCandidates();
    EXPECT_EQ(c, LanguageLibraryCandidates(::GetUserDefaultUILanguage(), ::GetSystemDefaultUILanguage()));
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c.back(), L"LOC");
}

TEST(ResourceLookup, FirstLibraryThatLoadsWinsInOrder) {
    struct Case {
        std::vector<Library> present;
        std::vector<std::wstring> order;
        std::wstring expected;  // string 7001 of the chosen library, "" for none
    } cases[] = {
        {{{L"enu", L"ENU"}, {L"loc", L"LOC"}}, {L"ENU", L"ENU", L"JPN", L"JPN", L"LOC"}, L"ENU"},
        {{{L"loc", L"LOC"}}, {L"ENU", L"ENU", L"JPN", L"JPN", L"LOC"}, L"LOC"},
        {{{L"enu", L"JPN"}, {L"loc", L"LOC"}},
         {L"ENU", L"ENU", L"JPN", L"JPN", L"LOC"},
         L"ENU"},  // system language third
        {{}, {L"ENU", L"LOC"}, L""},
    };
    for (const Case& c : cases) {
        // The lookup only forms names from the program's path: the program
        // need not be in the folder.
        Folder folder;
        const std::wstring exe = folder.Path() + L"LabelMonitor.exe";
        Lay(folder, FileName(exe), c.present);
        std::wstring chosen;
        HINSTANCE h = LoadLanguageResourceLibrary(exe, c.order, &chosen);
        if (c.expected.empty()) {
            EXPECT_EQ(h, nullptr);
        } else {
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(StringFrom(h), c.expected);
            EXPECT_EQ(chosen.rfind(folder.Path(), 0), 0u);
            ::FreeLibrary(h);
        }
    }
}

TEST(ResourceLookup, SelectedLibrarySuppliesStringsElseTheExe) {
    const std::wstring userLanguage = LanguageLibraryCandidates().front();
    const struct Case {
        const char* what;
        std::vector<Library> present;
        std::string expected;
    } cases[] = {
        {"no library: the program's own strings", {}, "exe exe"},
        {"LOC only", {{L"loc", L"LOC"}}, "library LOC"},
        {"the user's language before LOC", {{L"enu", userLanguage}, {L"loc", L"LOC"}}, "library ENU"},
        {"a language this machine does not use is passed over",
         {{L"enu", ForeignAbbreviation()}, {L"loc", L"LOC"}},
         "library LOC"},
        {"a foreign language alone is never taken", {{L"enu", ForeignAbbreviation()}}, "exe exe"},
    };
    const std::wstring exeName = FileName(ThisProgram());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const std::wstring copy = folder.Copy(ThisProgram(), exeName);
        Lay(folder, exeName, c.present);
        const std::wstring result = folder.Add(L"result.txt");
        std::wstring commandLine = L"\"" + copy + L"\" ";
        commandLine += kSelectMode;
        commandLine += L" \"" + result + L"\"";
        ChildProcess child = StartWithCommandLine(copy, commandLine);
        ASSERT_TRUE(child.process);
        EXPECT_EQ(WaitExit(child, 30000), 0);
        std::ifstream in(std::filesystem::path(result), std::ios::binary);
        const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, c.expected);
    }
}

int main(int argc, char** argv) {
    int count = 0;
    if (LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> owner(args, &::LocalFree);
        if (count == 3 && std::wstring(args[1]) == kSelectMode) return SelectAndReport(args[2]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
