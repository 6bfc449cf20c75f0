// Text conversions outside the product, on the platform's own calls
// (WideCharToMultiByte, MultiByteToWideChar).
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
