// The viewer's command line: /INI="path" /HWND=0x<hex digits>, and, for a
// copy that a launcher started, kCopyMark at its end.
#pragma once
#include <windows.h>

#include <string>

// What a launcher adds to its own command line for the copy it starts; the
// copy never launches again.
constexpr wchar_t kCopyMark[] = L" /STANDINCOPY";

struct StandInArgs {
    std::wstring iniPath;    // between the quotes after /INI= (or up to the next blank)
    HWND monitor = nullptr;  // the window named after /HWND=0x; null when absent
    bool copy = false;       // the command line ends with kCopyMark
};

StandInArgs ParseStandInArgs(const std::wstring& commandLine);
