// Request codes and the private window messages of the monitor.
#pragma once
#include <windows.h>

#include <cstdint>

enum : int32_t {
    LMCMD_MSGBOX = 1,
    LMCMD_TAPECHECK = 2,
    LMCMD_TAPEFEED = 3,
    LMCMD_GETUSER = 4,
    LMCMD_PRINTING = 5,
    LMCMD_ENABLECANCEL = 6,
    LMCMD_GETCANCEL = 7,
    LMCMD_NOP = 8,
    LMCMD_DAKOKUCHECK = 10,
    LMCMD_SUMIJICHECK = 11,
    LMCMD_DAKOKUPRINT = 12,
    LMCMD_PRINTING2 = 13,
    LMCMD_PRINTCOUNT = 14,
    LMCMD_REPRINT = 15,
    LMCMD_VIEWER_OPEN = 17,
    LMCMD_VIEWER_SEND = 18,
    LMCMD_VIEWER_STATUS = 19,
    LMCMD_VIEWER_NOTIFY = 20,
    LMCMD_VIEWER_CLOSED = 21,
    LMCMD_EXIT = 255,
};

// The monitor's own messages.
constexpr UINT WM_LM_REQUEST = WM_USER + 101;       // 1125: server link -> main window
constexpr UINT WM_LM_ENDDIALOG = WM_USER + 102;     // 1126: main thread -> progress dialog
constexpr UINT WM_LM_DIALOGSHOWN = WM_USER + 103;   // 1127: dialog -> itself, caption in place
constexpr UINT WM_LM_ENABLECANCEL = WM_USER + 104;  // 1128: main thread -> printing dialog
constexpr UINT WM_LM_TERMINATE = WM_USER + 105;     // 1129: main window -> itself
constexpr UINT WM_LM_PRINTCOUNT = WM_APP + 1;       // 0x8001: main thread -> printing dialog

// The viewer's messages.
constexpr UINT WM_VIEWER_ATTACH = WM_APP + 1;   // viewer -> main window
constexpr UINT WM_VIEWER_COMMAND = WM_APP + 2;  // main window -> viewer
constexpr UINT WM_VIEWER_STATUS = WM_APP + 3;   // viewer -> main window
constexpr UINT WM_VIEWER_NOTIFY = WM_APP + 4;   // main window -> viewer
constexpr UINT WM_VIEWER_CLOSED = WM_APP + 5;   // viewer -> main window

// wParam of every WM_LM_REQUEST.
constexpr WPARAM LM_REQUEST_WPARAM = 24;

static_assert(WM_LM_REQUEST == 1125 && WM_LM_TERMINATE == 1129 && WM_VIEWER_CLOSED == 0x8005);
