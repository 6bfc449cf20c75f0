#include "tools/lmdrive/LineParser.h"

#include <cwctype>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Reads a quoted value starting at text[pos] == '"'; leaves pos after the
// closing quote.
std::wstring ReadQuoted(std::wstring_view text, size_t& pos) {
    std::wstring value;
    ++pos;
    while (pos < text.size()) {
        const wchar_t c = text[pos];
        if (c == L'"') {
            ++pos;
            if (pos < text.size() && !IsBlank(text[pos])) {
                throw LineError{L"text follows a closing quote without a blank"};
            }
            return value;
        }
        if (c == L'\\' && pos + 1 < text.size() && (text[pos + 1] == L'"' || text[pos + 1] == L'\\')) {
            value += text[pos + 1];
            pos += 2;
            continue;
        }
        value += c;
        ++pos;
    }
    throw LineError{L"a quote is not closed"};
}

std::wstring ReadBare(std::wstring_view text, size_t& pos) {
    const size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    return std::wstring(text.substr(start, pos - start));
}

}  // namespace

ParsedLine ParseLine(std::wstring_view text) {
    ParsedLine line;
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == L'!') {
        line.force = true;
        ++pos;
    }
    while (true) {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        if (pos >= text.size()) break;
        Word word;
        if (text[pos] == L'"') {
            word.value = ReadQuoted(text, pos);
        } else {
            size_t end = pos;
            while (end < text.size() && !IsBlank(text[end]) && text[end] != L'=') ++end;
            if (end < text.size() && text[end] == L'=' && end > pos) {
                word.keyed = true;
                word.key.assign(text.substr(pos, end - pos));
                pos = end + 1;
                word.value = (pos < text.size() && text[pos] == L'"') ? ReadQuoted(text, pos) : ReadBare(text, pos);
            } else {
                word.value = ReadBare(text, pos);
            }
        }
        line.words.push_back(std::move(word));
    }
    if (line.words.empty()) throw LineError{L"the line names no command"};
    if (line.words.front().keyed) throw LineError{L"the line must begin with a command name"};
    line.name = line.words.front().value;
    for (wchar_t& c : line.name) c = static_cast<wchar_t>(std::towlower(c));
    line.words.erase(line.words.begin());
    return line;
}
