// Text that fits (TextFit.h): every text of every dialog, at 96, 120, 144 and
// 192 DPI, in the monitor's own (Japanese) resources and in the English pack,
// the texts set at run time included, measured as its control draws it. The
// computation is checked against dialogs the dialog manager really makes, at
// the bench's DPI, and against texts planted too long.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/CheckDialog.h"
#include "framework/Dpi.h"
#include "framework/ResourceModule.h"
#include "framework/Strings.h"
#include "res/resource.h"
#include "tests/dialogs/TextFit.h"
#include "tests/support/DialogTemplate.h"
#include "tests/support/Process.h"
#include "tests/support/Resources.h"
#include "tools/common/Text.h"

using namespace textfit;

namespace {

constexpr UINT kDpis[] = {96, 120, 144, 192};
constexpr UINT kTemplates[] = {IDD_TAPECHECK,   IDD_TAPEFEED,    IDD_TAPEFEED_CUT, IDD_PRINTING, IDD_DAKOKUCHECK,
                               IDD_SUMIJICHECK, IDD_DAKOKUPRINT, IDD_PRINTING2,    IDD_REPRINT};

// Values the requests may carry (signed 32 bits): the widest come from the ends.
constexpr int kValues[] = {INT_MIN, INT_MAX, -1, 0, 65535};

// What the code shows at run time, as the code makes it, from the resource
// module in use: the width rows (every tape code's name, and any value as
// millimetres or as no known code), the printing state and sheet count
// (a count from the request, signed, or 0 to 65535 from an update), the
// page printing resumes from.
std::vector<RunTimeTexts> RunTimeFor(UINT dialog) {
    switch (dialog) {
    case IDD_TAPECHECK: {
        const CTapeCheck dlg(L"", 0, 0, FALSE, FALSE, nullptr);
        std::vector<std::wstring> widths;
        for (const TAPECODEENTRY* entry = g_TapeCodeTable; entry->nCode != 0; ++entry)
            widths.push_back(dlg.WidthText(entry->nCode, FALSE));
        for (int value : kValues) {
            widths.push_back(dlg.WidthText(value, TRUE));
            widths.push_back(dlg.WidthText(value, FALSE));
        }
        return {{IDC_SETWIDTH, widths}, {IDC_LOADEDWIDTH, widths}};
    }
    case IDD_PRINTING:
    case IDD_PRINTING2: {
        std::vector<std::wstring> counts;
        for (int value : kValues) counts.push_back(FormatResString(IDS_PRINTCOUNT, value));
        return {{IDC_PRINTSTATE, {LoadResString(IDS_PRINTING)}}, {IDC_PRINTCOUNT, counts}};
    }
    case IDD_REPRINT: {
        std::vector<std::wstring> pages;
        for (int value : kValues) pages.push_back(FormatResString(IDS_REPRINTPAGE, value));
        return {{IDC_REPRINTPAGE, pages}};
    }
    default: return {};
    }
}

struct Language {
    const char* name;
    const wchar_t* file;
};
constexpr Language kLanguages[] = {{"ja", L"LabelMonitor.exe"}, {"en", L"LabelMonitorENU.dll"}};

// Every text of the module's nine dialogs measured at every DPI.
std::vector<Fit> MeasureModule(HMODULE module) {
    const ResourceScope scope(module);  // the run-time texts come from it too
    std::vector<Fit> all;
    for (UINT dialog : kTemplates) {
        DialogTemplate tmpl;
        if (!LoadDialogTemplate(module, dialog, tmpl)) {
            ADD_FAILURE() << "no template " << dialog;
            continue;
        }
        const std::vector<RunTimeTexts> runTime = RunTimeFor(dialog);
        for (UINT dpi : kDpis) {
            std::string error;
            const std::vector<Fit> fits = MeasureTemplate(dialog, tmpl, dpi, runTime, &error);
            if (!error.empty()) ADD_FAILURE() << dialog << ": " << error;
            all.insert(all.end(), fits.begin(), fits.end());
        }
    }
    return all;
}

std::vector<Fit> Misfits(const std::vector<Fit>& fits) {
    std::vector<Fit> out;
    for (const Fit& fit : fits)
        if (!fit.Fits()) out.push_back(fit);
    return out;
}

// The text with the least room left over, by width, at one DPI.
const Fit* Tightest(const std::vector<Fit>& fits, UINT dpi) {
    const Fit* tightest = nullptr;
    for (const Fit& fit : fits)
        if (fit.dpi == dpi && (!tightest || fit.room.cx - fit.need.cx < tightest->room.cx - tightest->need.cx))
            tightest = &fit;
    return tightest;
}

// The resource of `type` and `name` in `module`, as bytes.
std::vector<uint8_t> ResourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name) {
    HRSRC info = ::FindResourceW(module, name, type);
    HGLOBAL loaded = info ? ::LoadResource(module, info) : nullptr;
    const auto* data = loaded ? static_cast<const uint8_t*>(::LockResource(loaded)) : nullptr;
    return data ? std::vector<uint8_t>(data, data + ::SizeofResource(module, info)) : std::vector<uint8_t>{};
}

// A string-table block (16 counted strings) with string `id` replaced.
std::vector<uint8_t> WithString(const std::vector<uint8_t>& block, UINT id, const std::wstring& text) {
    std::vector<uint8_t> out;
    size_t pos = 0;
    for (UINT i = 0; i < 16; ++i) {
        uint16_t length = 0;
        if (pos + 2 <= block.size()) std::memcpy(&length, block.data() + pos, 2);
        const size_t bytes = 2 + 2 * static_cast<size_t>(length);
        if (i == id % 16) {
            const auto count = static_cast<uint16_t>(text.size());
            out.insert(out.end(), reinterpret_cast<const uint8_t*>(&count),
                       reinterpret_cast<const uint8_t*>(&count) + 2);
            out.insert(out.end(), reinterpret_cast<const uint8_t*>(text.data()),
                       reinterpret_cast<const uint8_t*>(text.data()) + 2 * text.size());
        } else if (pos + bytes <= block.size()) {
            out.insert(out.end(), block.begin() + static_cast<ptrdiff_t>(pos),
                       block.begin() + static_cast<ptrdiff_t>(pos + bytes));
        }
        pos += bytes;
    }
    return out;
}

// A copy of the English pack in a folder of its own, removed at the end.
class PackCopy {
public:
    PackCopy() : m_path(m_folder.path() + L"LabelMonitorENU.dll") {
        m_copied = ::CopyFileW((ModuleDir() + L"LabelMonitorENU.dll").c_str(), m_path.c_str(), FALSE) != FALSE;
    }
    PackCopy(const PackCopy&) = delete;
    PackCopy& operator=(const PackCopy&) = delete;
    bool Copied() const { return m_copied; }
    const std::wstring& Path() const { return m_path; }

private:
    const TempFolder m_folder{L"lmfit"};
    std::wstring m_path;
    bool m_copied = false;
};

}  // namespace

// No text is cut off or wraps out of its control, in either language, at any
// of the four scales. Each failure names the language, the dialog, the
// control (its place in the template, kind and id), the text, the DPI and
// both sizes. The tightest text of each scale is printed for the record.
TEST(TextFit, EveryTextFitsItsControlAtEveryScaleInBothLanguages) {
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        const ResourceFile module(language.file);
        ASSERT_NE(module.Get(), nullptr);
        const std::vector<Fit> fits = MeasureModule(module.Get());
        EXPECT_GT(fits.size(), 100u);
        for (const Fit& misfit : Misfits(fits)) ADD_FAILURE() << language.name << " " << misfit.Describe();
        for (UINT dpi : kDpis) {
            if (const Fit* tightest = Tightest(fits, dpi))
                std::printf("%s tightest: %s\n", language.name, tightest->Describe().c_str());
        }
    }
}

// A longer name for the cut label tape planted in a copy of the pack (its
// string table rewritten): the tape width rows that show it no longer fit,
// at every scale, and the failures say where and by how much. Nothing else
// changed, so nothing else fails.
TEST(TextFit, APlantedLongerStringInACopyOfThePackFails) {
    PackCopy copy;
    ASSERT_TRUE(copy.Copied());
    const std::wstring planted = L"Cut label tape, rounded corners, pre-cut";
    {
        const ResourceFile original(L"LabelMonitorENU.dll");
        const LPCWSTR block = MAKEINTRESOURCEW(IDS_TAPE_CUTLABEL / 16 + 1);
        const std::vector<uint8_t> strings = ResourceBytes(original.Get(), RT_STRING, block);
        ASSERT_FALSE(strings.empty());
        const std::vector<uint8_t> rewritten = WithString(strings, IDS_TAPE_CUTLABEL, planted);
        HANDLE update = ::BeginUpdateResourceW(copy.Path().c_str(), FALSE);
        ASSERT_NE(update, nullptr);
        ASSERT_TRUE(::UpdateResourceW(update, RT_STRING, block, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                      const_cast<uint8_t*>(rewritten.data()), static_cast<DWORD>(rewritten.size())));
        ASSERT_TRUE(::EndUpdateResourceW(update, FALSE));
    }
    const HMODULE module =
        ::LoadLibraryExW(copy.Path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    const std::vector<Fit> misfits = Misfits(MeasureModule(module));
    ::FreeLibrary(module);

    std::set<std::pair<int32_t, UINT>> seen;  // (control id, DPI)
    for (const Fit& misfit : misfits) {
        SCOPED_TRACE(misfit.Describe());
        EXPECT_EQ(misfit.dialog, IDD_TAPECHECK);
        EXPECT_EQ(misfit.text, planted);
        // The rows wrap at spaces: the name runs out at the bottom.
        EXPECT_GT(misfit.need.cy, misfit.room.cy);
        seen.insert({misfit.id, misfit.dpi});
    }
    EXPECT_EQ(seen.size(), 2 * std::size(kDpis)) << "both width rows at every scale";
    ASSERT_FALSE(misfits.empty());
    const std::string first = misfits.front().Describe();
    EXPECT_NE(first.find("1001 #4 static 2001 \"Cut label tape, rounded corners, pre-cut\" at 96 DPI: needs "),
              std::string::npos)
        << first;
    EXPECT_NE(first.find(" px, room " + std::to_string(misfits.front().room.cx) + " x "), std::string::npos) << first;
}

// The measuring itself, on templates edited in memory: a check box text too
// wide, a third line in a two-line static, a push button's text too wide
// each fail, by width or by height; the text as given fits; a template
// without a font is reported.
TEST(TextFit, MeasuringTellsTooWideFromWrappedOut) {
    const ResourceFile pack(L"LabelMonitorENU.dll");
    ASSERT_NE(pack.Get(), nullptr);
    const struct {
        UINT dialog;
        size_t index;  // from 1
        const wchar_t* text;
        bool wider, taller;
    } cases[] = {
        {IDD_TAPECHECK, 9, L"Do not show this message again, not even tomorrow.", true, false},
        {IDD_REPRINT, 1, L"Printing continues after the pages already printed.\nDo you want to resume printing?\nNow?",
         false, true},
        {IDD_REPRINT, 2, L"Resume printing now", true, false},
        {IDD_REPRINT, 2, L"Resume", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        DialogTemplate tmpl;
        ASSERT_TRUE(LoadDialogTemplate(pack.Get(), c.dialog, tmpl));
        ASSERT_LE(c.index, tmpl.items.size());
        tmpl.items[c.index - 1].text.text = c.text;
        for (UINT dpi : kDpis) {
            SCOPED_TRACE(dpi);
            bool found = false;
            for (const Fit& fit : MeasureTemplate(c.dialog, tmpl, dpi, {})) {
                if (fit.index != c.index) continue;
                found = true;
                EXPECT_EQ(fit.need.cx > fit.room.cx, c.wider) << fit.Describe();
                EXPECT_EQ(fit.need.cy > fit.room.cy, c.taller) << fit.Describe();
            }
            EXPECT_TRUE(found);
        }
    }
    // Without DS_SETFONT a template has no font block (its dialog takes the
    // system font): reported, not measured with a font it does not have.
    DialogTemplate noFont;
    ASSERT_TRUE(LoadDialogTemplate(pack.Get(), IDD_TAPECHECK, noFont));
    noFont.style &= ~static_cast<uint32_t>(DS_SETFONT);
    std::string error;
    EXPECT_TRUE(MeasureTemplate(IDD_TAPECHECK, noFont, 96, {}, &error).empty());
    EXPECT_EQ(error, "no DS_SETFONT");
}

namespace {
INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
}  // namespace

// The computation against the dialog manager: each template made into a
// hidden dialog at the bench's DPI has the base units, the font height and,
// for every text control, the size the computation gives it.
TEST(TextFit, TheComputationAgreesWithTheDialogManagerAtTheBenchsDpi) {
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        const ResourceFile module(language.file);
        ASSERT_NE(module.Get(), nullptr);
        for (UINT dialog : kTemplates) {
            SCOPED_TRACE(dialog);
            DialogTemplate tmpl;
            ASSERT_TRUE(LoadDialogTemplate(module.Get(), dialog, tmpl));
            const std::vector<uint8_t> bytes = ResourceBytes(module.Get(), RT_DIALOG, MAKEINTRESOURCEW(dialog));
            const HWND dlg = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                                          reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                                          &QuietDialogProc, 0);
            ASSERT_NE(dlg, nullptr);
            EXPECT_FALSE(::IsWindowVisible(dlg));
            const UINT dpi = WindowDpi(dlg);
            RECT units{0, 0, 4, 8};
            ::MapDialogRect(dlg, &units);
            const SIZE base = BaseUnits(tmpl, dpi);
            EXPECT_EQ(units.right, base.cx);
            EXPECT_EQ(units.bottom, base.cy);
            LOGFONTW font{};
            ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(dlg, WM_GETFONT, 0, 0)), sizeof font, &font);
            EXPECT_EQ(font.lfHeight, -::MulDiv(tmpl.pointSize, static_cast<int>(dpi), 72));
            size_t index = 0;
            for (HWND child = ::GetWindow(dlg, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT), ++index) {
                ASSERT_LT(index, tmpl.items.size());
                if (KindOf(tmpl.items[index]) == TextKind::None) continue;
                RECT client{};
                ::GetClientRect(child, &client);
                const SIZE expected = ControlSize(base, tmpl.items[index]);
                EXPECT_EQ(client.right, expected.cx) << "control #" << index + 1;
                EXPECT_EQ(client.bottom, expected.cy) << "control #" << index + 1;
            }
            EXPECT_EQ(index, tmpl.items.size());
            ::DestroyWindow(dlg);
        }
    }
}
