#include "framework/Strings.h"

#include "framework/ResourceModule.h"

#include <cwchar>

namespace {
// wvsprintfW writes at most 1024 units, the terminator included.
constexpr size_t kFormatLimit = 1024;

struct Conversion {
    std::wstring_view text;  // as written
    std::wstring kind;       // what it reads and how it shows it; "?" and the text when unknown
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

std::wstring KindOf(wchar_t size, wchar_t type) {
    switch (type) {
    case L'd':
    case L'i': return size == L'h' ? L"hd" : L"d";
    case L'u': return size == L'h' ? L"hu" : L"u";
    case L'x':
    case L'X': return size == L'h' ? L"hx" : L"x";
    case L'c': return size == L'h' ? L"C" : L"c";
    case L'C': return size == L'l' ? L"c" : L"C";
    case L's': return size == L'h' ? L"S" : L"s";
    case L'S': return size == L'l' ? L"s" : L"S";
    case L'p': return L"p";
    default: return {};
    }
}

std::vector<Conversion> ParseConversions(std::wstring_view f) {
    std::vector<Conversion> out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != L'%') continue;
        size_t p = i + 1;
        if (p < f.size() && f[p] == L'%') {
            i = p;
            continue;
        }
        for (const wchar_t flag : {L'-', L'#', L'0'})
            if (p < f.size() && f[p] == flag) ++p;
        while (p < f.size() && IsDigit(f[p])) ++p;
        if (p < f.size() && f[p] == L'.') {
            ++p;
            while (p < f.size() && IsDigit(f[p])) ++p;
        }
        wchar_t size = 0;
        if (p < f.size() && (f[p] == L'h' || f[p] == L'l')) size = f[p++];
        const size_t end = p < f.size() ? p + 1 : f.size();
        Conversion c{f.substr(i, end - i), p < f.size() ? KindOf(size, f[p]) : std::wstring()};
        if (c.kind.empty()) c.kind = L"?" + std::wstring(c.text);
        out.push_back(std::move(c));
        i = end - 1;
    }
    return out;
}
}  // namespace

std::wstring LoadResString(HINSTANCE module, UINT id) {
    // With a zero length LoadStringW hands back a read-only pointer into the
    // resource itself (not terminated) and the entry's length.
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return {};
    return std::wstring(text, static_cast<size_t>(length));
}

std::wstring LoadResString(UINT id) { return LoadResString(AfxFindStringResourceHandle(id), id); }

std::vector<std::wstring> FormatConversions(std::wstring_view format) {
    std::vector<std::wstring> out;
    for (const Conversion& c : ParseConversions(format)) out.emplace_back(c.text);
    return out;
}

bool SameConversions(std::wstring_view a, std::wstring_view b) {
    const std::vector<Conversion> ca = ParseConversions(a);
    const std::vector<Conversion> cb = ParseConversions(b);
    if (ca.size() != cb.size()) return false;
    for (size_t i = 0; i < ca.size(); ++i)
        if (ca[i].kind != cb[i].kind) return false;
    return true;
}

std::wstring FormatStringV(LPCWSTR format, va_list args) {
    if (!format || !*format) return {};
    // One spare unit keeps the buffer terminated whatever the formatter does at its limit.
    wchar_t buffer[kFormatLimit + 1] = {};
    ::wvsprintfW(buffer, format, args);
    return std::wstring(buffer, ::wcsnlen(buffer, kFormatLimit - 1));
}

std::wstring FormatStringArgs(LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring result = FormatStringV(format, args);
    va_end(args);
    return result;
}

std::wstring FormatResStringArgs(UINT id, ...) {
    const std::wstring format = LoadResString(id);
    va_list args;
    va_start(args, id);
    std::wstring result = FormatStringV(format.c_str(), args);
    va_end(args);
    return result;
}
