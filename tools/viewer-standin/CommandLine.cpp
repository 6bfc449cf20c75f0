/*
 * Searches the raw command line for each marker on its own, so the order of /INI= and /HWND= is
 * free and a missing one leaves its default.
 */
#include "CommandLine.h"

#include <cwctype>

StandInArgs ParseStandInArgs(const std::wstring& commandLine) {
    StandInArgs args;
    const size_t ini = commandLine.find(L"/INI=");
    if (ini != std::wstring::npos) {
        size_t from = ini + 5;
        if (from < commandLine.size() && commandLine[from] == L'"') {
            ++from;
            // Without a closing quote the rest of the line is the path.
            const size_t end = commandLine.find(L'"', from);
            args.iniPath = commandLine.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
        } else {
            const size_t end = commandLine.find(L' ', from);
            args.iniPath = commandLine.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
        }
    }
    const size_t hwnd = commandLine.find(L"/HWND=0x");
    if (hwnd != std::wstring::npos) {
        UINT_PTR value = 0;
        // Starts behind the 8 characters of the marker and stops at the first non-hex character:
        // "1aF" gives 1, 26, 431.
        for (size_t i = hwnd + 8; i < commandLine.size() && std::iswxdigit(commandLine[i]); ++i) {
            const wchar_t c = static_cast<wchar_t>(std::towlower(commandLine[i]));
            value = value * 16 + static_cast<UINT_PTR>(c <= L'9' ? c - L'0' : c - L'a' + 10);
        }
        args.monitor = reinterpret_cast<HWND>(value);
    }
    // Counts only at the very end of the line.
    const std::wstring mark = kCopyMark;
    args.copy = commandLine.size() >= mark.size() &&
                commandLine.compare(commandLine.size() - mark.size(), mark.size(), mark) == 0;
    return args;
}
