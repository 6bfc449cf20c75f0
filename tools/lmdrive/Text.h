// Hex and numbers as request lines write them (UTF-8: tools/common/Text.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Two lower-case hex digits per byte.
std::string ToHex(const uint8_t* bytes, size_t size);
// An even number of hex digits (either case); false otherwise.
bool ParseHex(std::wstring_view digits, std::vector<uint8_t>& bytes);

// Decimal with an optional sign, or 0x hex (also after a sign); false on any
// other character or a value outside the 64-bit signed range.
bool ParseNumber(std::wstring_view text, int64_t& value);
