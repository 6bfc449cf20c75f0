/*
 * Reads every setting as text, from the ini file first and from the environment when the file
 * lacks the key, then converts it. Missing or malformed numbers leave the defaults of
 * StandInSettings in place, so loading reports no error.
 */
#include "Settings.h"

#include <cwchar>

namespace {
constexpr wchar_t kSection[] = L"StandIn";

std::optional<std::wstring> FromIni(const std::wstring& iniPath, const wchar_t* key) {
    // With no such file every key falls through to the environment.
    if (iniPath.empty() || ::GetFileAttributesW(iniPath.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    // A default no key can hold tells a missing key from an empty one.
    constexpr wchar_t kMissing[] = L"\x01";
    wchar_t value[1024] = {};
    ::GetPrivateProfileStringW(kSection, key, kMissing, value, 1024, iniPath.c_str());
    if (std::wcscmp(value, kMissing) == 0) return std::nullopt;
    return std::wstring(value);
}

std::optional<std::wstring> FromEnvironment(const wchar_t* key) {
    const std::wstring name = std::wstring(L"STANDIN_") + key;
    wchar_t value[1024] = {};
    const DWORD n = ::GetEnvironmentVariableW(name.c_str(), value, 1024);
    // 0 means unset or empty; 1024 or more is the size a longer value would need, with nothing
    // usable in the buffer.
    if (n == 0 || n >= 1024) return std::nullopt;
    return std::wstring(value, n);
}

std::optional<std::wstring> Setting(const std::wstring& iniPath, const wchar_t* key) {
    // A key present but empty in the ini file still counts as found and hides the environment
    // variable.
    if (auto v = FromIni(iniPath, key)) return v;
    return FromEnvironment(key);
}

template <class T>
void Number(const std::wstring& iniPath, const wchar_t* key, T& out) {
    if (auto text = Setting(iniPath, key))
        if (auto n = ParseNumber(*text)) out = static_cast<T>(*n);
}

template <class T>
void OptionalNumber(const std::wstring& iniPath, const wchar_t* key, std::optional<T>& out) {
    if (auto text = Setting(iniPath, key))
        if (auto n = ParseNumber(*text)) out = static_cast<T>(*n);
}
}  // namespace

// Base 0 lets the prefix choose: "0x10" is 16, "010" is octal 8. Blanks around the number are
// allowed, but other trailing text, as in "12ab", rejects the whole value rather than yielding 12.
std::optional<long long> ParseNumber(const std::wstring& text) {
    size_t from = text.find_first_not_of(L" \t");
    if (from == std::wstring::npos) return std::nullopt;
    const wchar_t* start = text.c_str() + from;
    wchar_t* end = nullptr;
    long long value = 0;
    if (*start == L'-') {
        value = std::wcstoll(start, &end, 0);
    } else {
        // Unsigned, so 0xFFFFFFFF00000000 and the like keep their bits.
        value = static_cast<long long>(std::wcstoull(start, &end, 0));
    }
    // No digits were consumed.
    if (end == start) return std::nullopt;
    while (*end == L' ' || *end == L'\t') ++end;
    if (*end != L'\0') return std::nullopt;
    return value;
}

StandInSettings LoadStandInSettings(const std::wstring& iniPath) {
    StandInSettings s;
    if (auto log = Setting(iniPath, L"Log")) s.log = *log;
    Number(iniPath, L"Announce", s.announce);
    Number(iniPath, L"AnnounceDelayMs", s.announceDelayMs);
    if (auto answers = Setting(iniPath, L"Answers")) {
        size_t from = 0;
        // Runs once more when from equals the size, for the piece after the last comma; from then
        // passes the size and the loop ends. Pieces that are not numbers are skipped, so "1,,0x10"
        // gives 1 and 16.
        while (from <= answers->size()) {
            size_t comma = answers->find(L',', from);
            if (comma == std::wstring::npos) comma = answers->size();
            if (auto n = ParseNumber(answers->substr(from, comma - from)))
                s.answers.push_back(static_cast<LRESULT>(*n));
            from = comma + 1;
        }
    }
    Number(iniPath, L"HangMs", s.hangMs);
    // Stays empty unless a valid number is given, which keeps an explicit 0 distinct from no
    // setting.
    OptionalNumber(iniPath, L"StatusAfterAnnounce", s.statusAfterAnnounce);
    Number(iniPath, L"ClosedAfterAnnounce", s.closedAfterAnnounce);
    Number(iniPath, L"ExitAfterAnnounce", s.exitAfterAnnounce);
    Number(iniPath, L"ClosedOnExit", s.closedOnExit);
    OptionalNumber(iniPath, L"ExitAfterMs", s.exitAfterMs);
    Number(iniPath, L"Launcher", s.launcher);
    return s;
}
