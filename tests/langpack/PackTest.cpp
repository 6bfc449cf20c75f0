// The English resource pack read back from the built files and compared with
// the executable's own resources: the same resources under the same ids, the
// same controls in every template, the same conversions in every format
// string; only texts, the font and room differ.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/ResourceModule.h"
#include "framework/Strings.h"
#include "res/resource.h"
#include "tests/support/DialogTemplate.h"
#include "tests/support/Process.h"
#include "tests/support/Resources.h"
#include "tools/common/Text.h"

namespace {

std::wstring NameOf(LPCWSTR name) {
    return IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name);
}

// Every resource of a module as "type/name" with its languages.
using Inventory = std::map<std::wstring, std::set<LANGID>>;

BOOL CALLBACK OnLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR param) {
    reinterpret_cast<std::set<LANGID>*>(param)->insert(lang);
    return TRUE;
}
BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
    auto& inventory = *reinterpret_cast<Inventory*>(param);
    std::set<LANGID>& langs = inventory[NameOf(type) + L"/" + NameOf(name)];
    ::EnumResourceLanguagesW(module, type, name, OnLanguage, reinterpret_cast<LONG_PTR>(&langs));
    return TRUE;
}
BOOL CALLBACK OnType(HMODULE module, LPWSTR type, LONG_PTR param) {
    ::EnumResourceNamesW(module, type, OnName, param);
    return TRUE;
}
Inventory InventoryOf(HMODULE module) {
    Inventory out;
    ::EnumResourceTypesW(module, OnType, reinterpret_cast<LONG_PTR>(&out));
    return out;
}

std::vector<uint8_t> Bytes(HMODULE module, LPCWSTR type, LPCWSTR name) {
    HRSRC info = ::FindResourceW(module, name, type);
    HGLOBAL loaded = info ? ::LoadResource(module, info) : nullptr;
    const auto* data = loaded ? static_cast<const uint8_t*>(::LockResource(loaded)) : nullptr;
    return data ? std::vector<uint8_t>(data, data + ::SizeofResource(module, info)) : std::vector<uint8_t>{};
}

// Every string of the string table by id, read from the blocks of 16.
std::map<UINT, std::wstring> StringsOf(HMODULE module) {
    std::map<UINT, std::wstring> out;
    for (const auto& [key, langs] : InventoryOf(module)) {
        const std::wstring prefix = L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(RT_STRING)) + L"/#";
        if (key.rfind(prefix, 0) != 0) continue;
        const UINT block = static_cast<UINT>(std::stoul(key.substr(prefix.size())));
        const std::vector<uint8_t> bytes = Bytes(module, RT_STRING, MAKEINTRESOURCEW(block));
        size_t pos = 0;
        for (UINT i = 0; i < 16 && pos + 2 <= bytes.size(); ++i) {
            const size_t length = bytes[pos] | bytes[pos + 1] << 8;
            pos += 2;
            if (pos + 2 * length > bytes.size()) break;
            if (length > 0) {
                std::wstring text;
                for (size_t k = 0; k < length; ++k)
                    text.push_back(static_cast<wchar_t>(bytes[pos + 2 * k] | bytes[pos + 2 * k + 1] << 8));
                out[(block - 1) * 16 + i] = text;
            }
            pos += 2 * length;
        }
    }
    return out;
}

class EnglishPack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(exe.Get()) << "LabelMonitor.exe cannot be read";
        ASSERT_TRUE(pack.Get()) << "LabelMonitorENU.dll cannot be loaded as a resource library";
    }
    ResourceFile exe{L"LabelMonitor.exe"};
    ResourceFile pack{L"LabelMonitorENU.dll"};
};

const std::wstring kManifest = L"#24/#1";

TEST_F(EnglishPack, HoldsEveryResourceOfTheExecutableInUsEnglish) {
    Inventory mine = InventoryOf(exe.Get());
    const Inventory english = InventoryOf(pack.Get());
    // The manifest is read by the loader from the executable only.
    ASSERT_EQ(mine.erase(kManifest), 1u) << "the executable has no manifest";
    ASSERT_FALSE(english.empty());
    std::set<std::wstring> ids, packIds;
    for (const auto& [key, langs] : mine) {
        ids.insert(key);
        EXPECT_EQ(langs, std::set<LANGID>{0x0411}) << Narrow(key) << " of the executable";
    }
    for (const auto& [key, langs] : english) {
        packIds.insert(key);
        EXPECT_EQ(langs, std::set<LANGID>{0x0409}) << Narrow(key) << " of the pack";
    }
    for (const std::wstring& key : ids) EXPECT_TRUE(packIds.count(key)) << "the pack lacks " << Narrow(key);
    for (const std::wstring& key : packIds) EXPECT_TRUE(ids.count(key)) << "the pack has an extra " << Narrow(key);

    // The icon is the same picture: its group and its eight images.
    const std::vector<uint8_t> group = Bytes(exe.Get(), RT_GROUP_ICON, MAKEINTRESOURCEW(IDR_MAINFRAME));
    ASSERT_EQ(group.size(), 6u + 8u * 14u) << "icon 101 has eight images";
    EXPECT_EQ(Bytes(pack.Get(), RT_GROUP_ICON, MAKEINTRESOURCEW(IDR_MAINFRAME)), group);
    for (size_t i = 0; i < 8; ++i) {
        const UINT image = group[6 + 14 * i + 12] | group[6 + 14 * i + 13] << 8;
        SCOPED_TRACE("icon image " + std::to_string(image));
        const std::vector<uint8_t> bytes = Bytes(exe.Get(), RT_ICON, MAKEINTRESOURCEW(image));
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(Bytes(pack.Get(), RT_ICON, MAKEINTRESOURCEW(image)), bytes);
    }
}

TEST_F(EnglishPack, EveryTemplateHasTheSameControlsWithTheSameIdsClassesAndStyles) {
    const UINT templates[] = {IDD_TAPECHECK,   IDD_TAPEFEED,    IDD_TAPEFEED_CUT, IDD_PRINTING, IDD_DAKOKUCHECK,
                              IDD_SUMIJICHECK, IDD_DAKOKUPRINT, IDD_PRINTING2,    IDD_REPRINT};
    for (UINT id : templates) {
        SCOPED_TRACE("template " + std::to_string(id));
        DialogTemplate japanese, english;
        ASSERT_TRUE(LoadDialogTemplate(exe.Get(), id, japanese));
        ASSERT_TRUE(LoadDialogTemplate(pack.Get(), id, english));
        EXPECT_EQ(english.style, japanese.style);
        EXPECT_EQ(english.exStyle, japanese.exStyle);
        EXPECT_EQ(english.menu.text, japanese.menu.text);
        EXPECT_EQ(english.menu.ordinal, japanese.menu.ordinal);
        EXPECT_EQ(english.windowClass.text, japanese.windowClass.text);
        EXPECT_TRUE(english.title.text.empty()) << "the caption comes from the request";
        EXPECT_EQ(english.typeface, L"MS Shell Dlg");
        EXPECT_EQ(english.charset, DEFAULT_CHARSET);
        ASSERT_EQ(english.items.size(), japanese.items.size());
        for (size_t i = 0; i < japanese.items.size(); ++i) {
            const DialogItemTemplate& j = japanese.items[i];
            const DialogItemTemplate& e = english.items[i];
            SCOPED_TRACE("control " + std::to_string(i + 1) + " (id " + std::to_string(j.id) + ")");
            EXPECT_EQ(e.id, j.id);
            EXPECT_EQ(e.ClassName(), j.ClassName());
            EXPECT_EQ(e.style, j.style);
            EXPECT_EQ(e.exStyle, j.exStyle);
            EXPECT_EQ(e.helpId, j.helpId);
            // An icon keeps its system icon; a text that is filled at run
            // time keeps its placeholder.
            EXPECT_EQ(e.text.ordinal, j.text.ordinal);
            if (j.text.text.empty() || j.text.text == L"DUMMY") {
                EXPECT_EQ(e.text.text, j.text.text);
            }
            // The control stays inside its dialog.
            EXPECT_LE(e.x + e.cx, english.cx);
            EXPECT_LE(e.y + e.cy, english.cy);
        }
    }
}

TEST_F(EnglishPack, EveryStringHasTheConversionsOfItsJapaneseTwin) {
    const std::map<UINT, std::wstring> japanese = StringsOf(exe.Get());
    const std::map<UINT, std::wstring> english = StringsOf(pack.Get());
    ASSERT_FALSE(japanese.empty());
    for (const auto& [id, text] : english) EXPECT_TRUE(japanese.contains(id)) << "the pack has an extra string " << id;
    for (const auto& [id, text] : japanese) {
        SCOPED_TRACE("string " + std::to_string(id) + " \"" + Narrow(text) + "\"");
        if (!english.contains(id)) {
            ADD_FAILURE() << "the pack lacks this string";
            continue;
        }
        EXPECT_EQ(FormatConversions(english.at(id)), FormatConversions(text)) << "English: " << Narrow(english.at(id));
    }
    // A program name is no word: the viewer is found under the same name.
    ASSERT_TRUE(english.contains(IDS_VIEWER_EXE) && japanese.contains(IDS_VIEWER_EXE));
    EXPECT_EQ(english.at(IDS_VIEWER_EXE), japanese.at(IDS_VIEWER_EXE));
}

// Which desktops take the pack: the lookup's names for each pair of user and
// system interface languages, tried beside the built executable.
TEST_F(EnglishPack, IsFoundForEveryEnglishInterfaceLanguage) {
    wchar_t abbreviation[16] = {};
    ASSERT_GT(::GetLocaleInfoW(MAKELCID(0x0409, SORT_DEFAULT), LOCALE_SABBREVLANGNAME, abbreviation, 16), 0);
    EXPECT_STREQ(abbreviation, L"ENU") << "the pack is named after US English's abbreviation";
    const std::wstring exePath = ModuleDir() + L"LabelMonitor.exe";
    const struct Case {
        LANGID user, system;
        bool english;
    } cases[] = {
        {0x0409, 0x0409, true},   // en-US
        {0x0809, 0x0409, true},   // en-GB: "ENG" is not there, its primary language "ENU" is
        {0x0809, 0x0411, true},   // en-GB on a Japanese system: the primary-language step
        {0x0C09, 0x0411, true},   // en-AU
        {0x1009, 0x0411, true},   // en-CA
        {0x4009, 0x0411, true},   // en-IN
        {0x0411, 0x0411, false},  // Japanese: no JPN or LOC library, the executable's own
        {0x0407, 0x0411, false},  // German on a Japanese system
        {0x0411, 0x0409, true},   // a Japanese user on an English system: the system's language
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "user 0x" << c.user << " system 0x" << c.system);
        std::wstring path;
        const HINSTANCE found =
            LoadLanguageResourceLibrary(exePath, LanguageLibraryCandidates(c.user, c.system), &path);
        EXPECT_EQ(found != nullptr, c.english);
        if (found) {
            EXPECT_EQ(path.substr(path.find_last_of(L"\\/") + 1), L"LabelMonitorENU.dll");
            ::FreeLibrary(found);
        }
    }
}

// Every word the pack shows is English: no Japanese text was left behind.
TEST_F(EnglishPack, EveryTextIsPlainEnglish) {
    auto plain = [](const std::wstring& text) {
        for (wchar_t c : text)
            if (c != L'\n' && (c < 0x20 || c > 0x7E)) return false;
        return true;
    };
    for (const auto& [id, text] : StringsOf(pack.Get())) EXPECT_TRUE(plain(text)) << "string " << id;
    for (UINT id = IDD_TAPECHECK; id <= IDD_REPRINT; ++id) {
        DialogTemplate english;
        ASSERT_TRUE(LoadDialogTemplate(pack.Get(), id, english));
        for (const DialogItemTemplate& item : english.items)
            EXPECT_TRUE(plain(item.text.text)) << "template " << id << ", control " << item.id;
    }
}

}  // namespace
