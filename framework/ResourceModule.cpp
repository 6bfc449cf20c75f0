#include "framework/ResourceModule.h"

#include <atomic>

#include "framework/Strings.h"

namespace {
std::atomic<HINSTANCE> g_hResource{nullptr};

std::wstring Abbreviation(LANGID lang) {
    wchar_t buf[16] = {};
    if (::GetLocaleInfoW(MAKELCID(lang, SORT_DEFAULT), LOCALE_SABBREVLANGNAME, buf, 16) <= 0) return {};
    return buf;
}
}  // namespace

HINSTANCE AfxGetResourceHandle() noexcept {
    HINSTANCE h = g_hResource.load();
    return h ? h : ::GetModuleHandleW(nullptr);
}

void AfxSetResourceHandle(HINSTANCE h) noexcept { g_hResource.store(h); }

HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type) noexcept {
    HINSTANCE selected = AfxGetResourceHandle();
    return ::FindResourceW(selected, name, type) ? selected : ::GetModuleHandleW(nullptr);
}

HINSTANCE AfxFindStringResourceHandle(UINT id) {
    HINSTANCE selected = AfxGetResourceHandle();
    HINSTANCE exe = ::GetModuleHandleW(nullptr);
    if (selected == exe) return exe;
    const std::wstring text = LoadResString(selected, id);
    if (text.empty()) return exe;
    const std::wstring own = LoadResString(exe, id);
    return own.empty() || SameConversions(own, text) ? selected : exe;
}

std::vector<std::wstring> LanguageLibraryCandidates() {
    return LanguageLibraryCandidates(::GetUserDefaultUILanguage(), ::GetSystemDefaultUILanguage());
}

std::vector<std::wstring> LanguageLibraryCandidates(LANGID user, LANGID system) {
    std::vector<std::wstring> out;
    const LANGID order[] = {user, static_cast<LANGID>(MAKELANGID(PRIMARYLANGID(user), SUBLANG_NEUTRAL)), system,
                            static_cast<LANGID>(MAKELANGID(PRIMARYLANGID(system), SUBLANG_NEUTRAL))};
    for (LANGID lang : order) {
        std::wstring abbr = Abbreviation(lang);
        if (!abbr.empty()) out.push_back(abbr);
    }
    out.push_back(L"LOC");
    return out;
}

HINSTANCE LoadLanguageResourceLibrary(const std::wstring& exePath, const std::vector<std::wstring>& candidates,
                                      std::wstring* pPath) {
    std::wstring base = exePath;
    const size_t slash = base.find_last_of(L"\\/");
    const size_t dot = base.find_last_of(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) base.resize(dot);
    for (const std::wstring& abbr : candidates) {
        std::wstring path = base + abbr + L".dll";
        HMODULE h = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (h) {
            if (pPath) *pPath = path;
            return h;
        }
    }
    return nullptr;
}

void AfxSelectResourceModule() {
    wchar_t exe[MAX_PATH * 2] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
    if (n == 0 || n >= std::size(exe)) return;
    // The library stays loaded for the life of the process, like the exe's own resources.
    if (HINSTANCE h = LoadLanguageResourceLibrary(exe, LanguageLibraryCandidates())) AfxSetResourceHandle(h);
}
