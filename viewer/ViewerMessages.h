// The viewer protocol: the messages between the main window and the preview
// viewer's window. Shared by the monitor, the stand-in viewer and the tests.
#pragma once
#include <windows.h>

constexpr UINT WM_VIEWER_ATTACH = WM_APP + 1;   // viewer -> main window; wParam: the viewer's window
constexpr UINT WM_VIEWER_COMMAND = WM_APP + 2;  // main window -> viewer
constexpr UINT WM_VIEWER_STATUS = WM_APP + 3;   // viewer -> main window
constexpr UINT WM_VIEWER_NOTIFY = WM_APP + 4;   // main window -> viewer
constexpr UINT WM_VIEWER_CLOSED = WM_APP + 5;   // viewer -> main window

static_assert(WM_VIEWER_ATTACH == 0x8001 && WM_VIEWER_CLOSED == 0x8005);
