// String-table entries of the resource module, and wsprintf-style formatting.
//
// Formatting follows wvsprintfW: %d, %u, %x, %s (a wide string), %c, widths
// such as "%2d" or "%4d", and no floating point. The result holds at most
// 1023 characters, the system formatter's limit; longer output is cut off.
// Arguments must be numbers or pointers (a std::wstring needs .c_str()).
#pragma once
#include <windows.h>

#include <cstdarg>
#include <string>
#include <type_traits>

// The string-table entry `id` of AfxGetResourceHandle(); empty when there is none.
std::wstring LoadResString(UINT id);

// The C-style variadic cores of the formatting functions below.
std::wstring FormatStringV(LPCWSTR format, va_list args);
std::wstring FormatStringArgs(LPCWSTR format, ...);
std::wstring FormatResStringArgs(UINT id, ...);

// The format applied to the arguments; an empty format gives an empty string.
template <class... Args>
std::wstring FormatString(LPCWSTR format, Args... args) {
    static_assert((std::is_scalar_v<Args> && ...), "wsprintf-style formatting takes numbers and pointers only");
    return FormatStringArgs(format, args...);
}

// The string-table entry `id`, used as the format; empty when the entry is missing.
template <class... Args>
std::wstring FormatResString(UINT id, Args... args) {
    static_assert((std::is_scalar_v<Args> && ...), "wsprintf-style formatting takes numbers and pointers only");
    return FormatResStringArgs(id, args...);
}
