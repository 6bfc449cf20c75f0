// The monitor's own window messages between the main thread, the main window
// and the dialogs (the link's request message is in link/RequestCodes.h, the
// viewer's messages in viewer/ViewerMessages.h).
#pragma once
#include <windows.h>

constexpr UINT WM_LM_ENDDIALOG = WM_USER + 102;     // 1126: main thread -> progress dialog
constexpr UINT WM_LM_DIALOGSHOWN = WM_USER + 103;   // 1127: dialog -> itself, caption in place
constexpr UINT WM_LM_ENABLECANCEL = WM_USER + 104;  // 1128: main thread -> printing dialog
constexpr UINT WM_LM_TERMINATE = WM_USER + 105;     // 1129: main window -> itself
constexpr UINT WM_LM_PRINTCOUNT = WM_APP + 1;       // 0x8001: main thread -> printing dialog

static_assert(WM_LM_ENDDIALOG == 1126 && WM_LM_TERMINATE == 1129 && WM_LM_PRINTCOUNT == 0x8001);
