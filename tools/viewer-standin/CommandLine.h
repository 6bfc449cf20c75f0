// The viewer's command line: /INI="path" /HWND=0x<hex digits>.
#pragma once
#include <windows.h>

#include <string>

struct StandInArgs {
    std::wstring iniPath;     // between the quotes after /INI= (or up to the next blank)
    HWND monitor = nullptr;   // the window named after /HWND=0x; null when absent
};

StandInArgs ParseStandInArgs(const std::wstring& commandLine);
