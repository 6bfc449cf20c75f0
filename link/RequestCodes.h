// The link's side of the monitor: the request codes, and the message by which
// the server link hands a request to the main window.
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

constexpr UINT WM_LM_REQUEST = WM_USER + 101;  // 1125: server link -> main window

// wParam of every WM_LM_REQUEST.
constexpr WPARAM LM_REQUEST_WPARAM = 24;

static_assert(WM_LM_REQUEST == 1125);
