// What the stand-in is told to do, for tests and driver scripts.
//
// Each setting is read from the [StandIn] section of the INI file named on the
// command line; when the file or the key is missing, from the environment
// variable STANDIN_<key> (the monitor passes its environment on to the viewer
// it starts). Numbers may be decimal, negative, or hexadecimal with 0x.
//
//   Log                  file to which every event is appended (none: no log)
//   Announce             0: never send WM_VIEWER_ATTACH (default 1)
//   AnnounceDelayMs      wait this long after start before announcing (default 0)
//   Answers              comma-separated answers to WM_VIEWER_COMMAND and
//                        WM_VIEWER_NOTIFY, used in turn; the last one repeats
//                        (default 0)
//   HangMs               sleep this long inside each command before answering,
//                        taking no messages meanwhile (default 0)
//   StatusAfterAnnounce  send WM_VIEWER_STATUS with this wParam after announcing
//   ClosedAfterAnnounce  1: send WM_VIEWER_CLOSED after announcing, and run on
//   ExitAfterAnnounce    1: end once the announcement step is over (also when
//                        Announce is 0)
//   ClosedOnExit         0: do not send WM_VIEWER_CLOSED when ending (default 1)
//   ExitAfterMs          end unconditionally this long after start, even when
//                        hung, without sending anything (default: never)
//   Launcher             1: act as a launcher: start a copy of this program
//                        (its own full path, the same command line with
//                        kCopyMark added) and end at once, with no window and
//                        sending nothing; the copy does all the rest
//                        (default 0)
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

struct StandInSettings {
    std::wstring log;
    bool announce = true;
    DWORD announceDelayMs = 0;
    std::vector<LRESULT> answers;
    DWORD hangMs = 0;
    std::optional<WPARAM> statusAfterAnnounce;
    bool closedAfterAnnounce = false;
    bool exitAfterAnnounce = false;
    bool closedOnExit = true;
    std::optional<DWORD> exitAfterMs;
    bool launcher = false;
};

StandInSettings LoadStandInSettings(const std::wstring& iniPath);

// "-1" -> -1, "0x80000000" -> 0x80000000, "12" -> 12; nullopt when not a number.
std::optional<long long> ParseNumber(const std::wstring& text);
