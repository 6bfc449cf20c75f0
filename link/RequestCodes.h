// The link's side of the monitor: the request codes, the catalogue of
// requests, and the message by which the server link hands a request to the
// main window.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "link/Records.h"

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

// The request catalogue, one row per code: its short name (as lmdrive's
// scripts and the link double write it), its LMCMD_ name and the size of the
// record laid out for it (link/Records.h). lmdrive and the test doubles take
// their tables from here.
struct LMREQUESTINFO {
    int32_t nCode;
    const char* pszName;
    const char* pszCodeName;
    uint32_t nSize;
};

// clang-format off
inline constexpr LMREQUESTINFO kRequestCatalogue[] = {
    {LMCMD_MSGBOX,        "msgbox",        "LMCMD_MSGBOX",        sizeof(LMREQ_MSGBOX)},
    {LMCMD_TAPECHECK,     "tapecheck",     "LMCMD_TAPECHECK",     sizeof(LMREQ_TAPECHECK)},
    {LMCMD_TAPEFEED,      "tapefeed",      "LMCMD_TAPEFEED",      sizeof(LMREQ_TAPEFEED)},
    {LMCMD_GETUSER,       "getuser",       "LMCMD_GETUSER",       sizeof(LMREQUEST)},
    {LMCMD_PRINTING,      "printing",      "LMCMD_PRINTING",      sizeof(LMREQ_PRINTING)},
    {LMCMD_ENABLECANCEL,  "enablecancel",  "LMCMD_ENABLECANCEL",  sizeof(LMREQ_VALUE)},
    {LMCMD_GETCANCEL,     "getcancel",     "LMCMD_GETCANCEL",     sizeof(LMREQUEST)},
    {LMCMD_NOP,           "nop",           "LMCMD_NOP",           sizeof(LMREQUEST)},
    {LMCMD_DAKOKUCHECK,   "dakokucheck",   "LMCMD_DAKOKUCHECK",   sizeof(LMREQ_CAPTION)},
    {LMCMD_SUMIJICHECK,   "sumijicheck",   "LMCMD_SUMIJICHECK",   sizeof(LMREQ_CAPTION)},
    {LMCMD_DAKOKUPRINT,   "dakokuprint",   "LMCMD_DAKOKUPRINT",   sizeof(LMREQUEST)},
    {LMCMD_PRINTING2,     "printing2",     "LMCMD_PRINTING2",     sizeof(LMREQ_CAPTION)},
    {LMCMD_PRINTCOUNT,    "printcount",    "LMCMD_PRINTCOUNT",    sizeof(LMREQ_VALUE)},
    {LMCMD_REPRINT,       "reprint",       "LMCMD_REPRINT",       sizeof(LMREQ_REPRINT)},
    {LMCMD_VIEWER_OPEN,   "viewer-open",   "LMCMD_VIEWER_OPEN",   sizeof(LMREQ_CAPTION)},
    {LMCMD_VIEWER_SEND,   "viewer-send",   "LMCMD_VIEWER_SEND",   sizeof(LMREQ_VIEWER_SEND)},
    {LMCMD_VIEWER_STATUS, "viewer-status", "LMCMD_VIEWER_STATUS", sizeof(LMREQUEST)},
    {LMCMD_VIEWER_NOTIFY, "viewer-notify", "LMCMD_VIEWER_NOTIFY", sizeof(LMREQUEST)},
    {LMCMD_VIEWER_CLOSED, "viewer-closed", "LMCMD_VIEWER_CLOSED", sizeof(LMREQUEST)},
    {LMCMD_EXIT,          "exit",          "LMCMD_EXIT",          sizeof(LMREQUEST)},
};
// clang-format on

// The catalogue's row of a code or a short name; nullptr when there is none.
constexpr const LMREQUESTINFO* FindRequestInfo(int32_t code) {
    for (const LMREQUESTINFO& info : kRequestCatalogue)
        if (info.nCode == code) return &info;
    return nullptr;
}
constexpr const LMREQUESTINFO* FindRequestInfo(std::string_view name) {
    for (const LMREQUESTINFO& info : kRequestCatalogue)
        if (name == info.pszName) return &info;
    return nullptr;
}

constexpr UINT WM_LM_REQUEST = WM_USER + 101;  // 1125: server link -> main window

// wParam of every WM_LM_REQUEST.
constexpr WPARAM LM_REQUEST_WPARAM = 24;

static_assert(WM_LM_REQUEST == 1125);
