// One JSON object written as one line, fields in the order they are added.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonObject {
public:
    JsonObject& Int(std::string_view key, int64_t value);
    JsonObject& Bool(std::string_view key, bool value);
    JsonObject& Null(std::string_view key);
    JsonObject& Text(std::string_view key, std::wstring_view value);  // UTF-16 in, escaped UTF-8 out
    JsonObject& Ascii(std::string_view key, std::string_view value);  // plain ASCII, escaped
    JsonObject& TextList(std::string_view key, const std::vector<std::wstring>& values);
    std::string Line() const;  // "{...}" without the line end

private:
    void Key(std::string_view key);
    std::string body_;
};

// A JSON string literal, quotes included, of UTF-8 text.
std::string JsonString(std::string_view utf8);
