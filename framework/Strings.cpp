#include "framework/Strings.h"

#include "framework/ResourceModule.h"

#include <cwchar>

namespace {
// wvsprintfW writes at most 1024 units, the terminator included.
constexpr size_t kFormatLimit = 1024;
}  // namespace

std::wstring LoadResString(UINT id) {
    // With a zero length LoadStringW hands back a read-only pointer into the
    // resource itself (not terminated) and the entry's length.
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return {};
    return std::wstring(text, static_cast<size_t>(length));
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
