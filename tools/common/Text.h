// Text conversions outside the product, on the platform's own calls
// (WideCharToMultiByte, MultiByteToWideChar), and the quoting of a command
// line's arguments.
#pragma once
#include <string>
#include <string_view>

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);
// UTF-8 to UTF-16; false when the bytes are not valid UTF-8.
bool FromUtf8(std::string_view bytes, std::wstring& text);
// UTF-8 to UTF-16; what is not valid UTF-8 becomes U+FFFD.
std::wstring FromUtf8(std::string_view bytes);
// ASCII for messages and test names: every unit outside ASCII becomes '?'.
std::string Narrow(std::wstring_view text);
// One argument of a command line, quoted so that the C runtime's splitting
// (CommandLineToArgvW's rules) gives it back unchanged.
std::wstring QuoteArgument(std::wstring_view argument);
