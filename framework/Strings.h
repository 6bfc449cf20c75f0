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
#include <string_view>
#include <type_traits>
#include <vector>

// The string-table entry `id` of the module AfxFindStringResourceHandle names;
// empty when there is none.
std::wstring LoadResString(UINT id);
// The entry `id` of `module` alone; empty when it has none.
std::wstring LoadResString(HINSTANCE module, UINT id);

// The conversions of a format in order, each as written ("%4d"); "%%" is
// text. They are read as wvsprintfW reads them: "%", the flags "-", "#" and
// "0" (each at most once, in that order), a width, a precision ".N", a size
// "h" or "l", and the type. A "%" that starts no conversion of these is one
// of its own, written up to the character that ends it ("%I", "%" at the end).
std::vector<std::wstring> FormatConversions(std::wstring_view format);
// True when `b` has as many conversions as `a` and each reads the same kind of
// argument shown the same way: the same type (d and i alike, x and X alike),
// with the size that changes it ("%hd" is no "%d"; "%ls" is "%s" and "%hs" is
// "%S" in wide formats). Flags, width and precision are free.
bool SameConversions(std::wstring_view a, std::wstring_view b);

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
