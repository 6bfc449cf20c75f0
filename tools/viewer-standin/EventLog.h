// The stand-in's record of what happened, for tests: one UTF-8 line per event,
// appended and written through at once so a reader sees it immediately.
//
//   start pid=<n> cmdline=<the whole command line, as received>
//   launch pid=<the copy's id; 0 when it could not be started>
//   window hwnd=0x<16 hex>
//   announce t=<us> target=0x<16 hex>
//   announced ok=<0|1>
//   recv t=<us> msg=0x<4 hex> wparam=0x<16 hex> lparam=<signed> answer=<signed>
//   status value=0x<16 hex> ok=<0|1>
//   closed ok=<0|1>
//   exit
//
// t is microseconds on this process's monotonic clock.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Handle.h"

class CEventLog {
public:
    // No path: every Write does nothing.
    explicit CEventLog(const std::wstring& path);
    void Write(const std::wstring& line);

    // Microseconds on the monotonic clock.
    static long long NowMicros();

private:
    CHandle m_file;
};
