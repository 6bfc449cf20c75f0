// Text and number helpers: UTF-8/UTF-16, hex, numbers as request lines write them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);
// UTF-8 to UTF-16; false when the bytes are not valid UTF-8.
bool FromUtf8(std::string_view bytes, std::wstring& text);

// Two lower-case hex digits per byte.
std::string ToHex(const uint8_t* bytes, size_t size);
// An even number of hex digits (either case); false otherwise.
bool ParseHex(std::wstring_view digits, std::vector<uint8_t>& bytes);

// Decimal with an optional sign, or 0x hex (also after a sign); false on any
// other character or a value outside the 64-bit signed range.
bool ParseNumber(std::wstring_view text, int64_t& value);
