// Request lines: a command name, then words. A word is `key=value` or a bare
// value; a value may be "double-quoted" with \" and \\ as escapes (any other
// backslash stays as it is, so Windows paths need no doubling). A line that
// starts with `!` is forced: sent even where a text must be cut or a number
// cast (see Requests.h).
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct Word {
    bool keyed = false;
    std::wstring key;  // empty for a bare value
    std::wstring value;
};

struct ParsedLine {
    bool force = false;
    std::wstring name;  // lower-cased
    std::vector<Word> words;
};

// Where a line came from, for messages: "argument 3", "jobs.txt:12".
struct ScriptLine {
    std::wstring origin;
    std::wstring text;
};

// Throws LineError for an empty line, an unterminated quote, text glued to a
// closing quote, or a line that does not begin with a bare name.
ParsedLine ParseLine(std::wstring_view text);

struct LineError {
    std::wstring message;
};
