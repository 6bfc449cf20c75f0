// The records that cross the server link, byte for byte. Little-endian, packed
// by their natural alignment; text in fixed UTF-16 slots terminated inside the slot.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t LM_TEXT_SLOT = 256;     // units in a caption, path or name slot
constexpr size_t LM_MESSAGE_SLOT = 512;  // units in a message-box text slot
constexpr size_t LM_RESPONSE_SIZE = 1036;

// lParam of WM_LM_REQUEST; owned by the link until the request is released.
struct LMCALLBACKDATA {
    uint64_t hMessage;     // request handle, given back to the link
    const void* pRequest;  // the LMREQUEST
};

// Request payloads by code; every layout starts with the code at offset 0.
struct LMREQUEST {
    int32_t nCmd;
};
struct LMREQ_MSGBOX {  // LMCMD_MSGBOX
    int32_t nCmd;
    wchar_t szCaption[LM_TEXT_SLOT];
    wchar_t szMessage[LM_MESSAGE_SLOT];
    uint32_t nType;
};
struct LMREQ_TAPECHECK {  // LMCMD_TAPECHECK
    int32_t nCmd;
    wchar_t szCaption[LM_TEXT_SLOT];
    int32_t nSetWidth;
    int32_t nLoadedWidth;
    int32_t bSetWidthMM;
    int32_t bLoadedWidthMM;
};
struct LMREQ_TAPEFEED {  // LMCMD_TAPEFEED
    int32_t nCmd;
    wchar_t szCaption[LM_TEXT_SLOT];
    int32_t nFeedMode;
    int32_t nClose;
};
struct LMREQ_PRINTING {  // LMCMD_PRINTING
    int32_t nCmd;
    wchar_t szCaption[LM_TEXT_SLOT];
    int32_t nReserved;
    int32_t nPrintCount;
};
struct LMREQ_VALUE {  // LMCMD_ENABLECANCEL (signed), LMCMD_PRINTCOUNT (unsigned)
    int32_t nCmd;
    int32_t nValue;
};
struct LMREQ_CAPTION {  // LMCMD_DAKOKUCHECK, LMCMD_SUMIJICHECK, LMCMD_PRINTING2; LMCMD_VIEWER_OPEN (path)
    int32_t nCmd;
    wchar_t szText[LM_TEXT_SLOT];
};
struct LMREQ_REPRINT {  // LMCMD_REPRINT
    int32_t nCmd;
    wchar_t szCaption[LM_TEXT_SLOT];
    int32_t nPage;
};
struct LMREQ_VIEWER_SEND {  // LMCMD_VIEWER_SEND
    int32_t nCmd;
    uint32_t nValue1;
    int32_t nValue2;
};

// The answer of the three check dialogs: the whole payload of their
// LMRESPONSE, from offset 4 to the record's end.
#pragma pack(push, 4)
struct LMCHECKRESULT {
    int32_t nResult;
    int32_t bNoDisplay;
    wchar_t szComputerName[LM_TEXT_SLOT];
    wchar_t szUserName[LM_TEXT_SLOT];
};

// The answer to every request: exactly 1036 bytes, all zero to begin with.
// Every code's payload is a member of one union, so each handler writes its
// own view of the same storage and no record is reached through a cast.
struct LMRESPONSE {
    int32_t nHandled;
    union {
        uint8_t abPayload[LM_RESPONSE_SIZE - 4];
        int32_t nValue;  // MSGBOX result, GETCANCEL flag, REPRINT choice, viewer status/closed
        struct {
            wchar_t szComputerName[LM_TEXT_SLOT];
            wchar_t szUserName[LM_TEXT_SLOT];
            uint64_t nReserved;
        } user;               // LMCMD_GETUSER
        LMCHECKRESULT check;  // LMCMD_TAPECHECK, LMCMD_DAKOKUCHECK, LMCMD_SUMIJICHECK
    };
};
#pragma pack(pop)

static_assert(sizeof(wchar_t) == 2);
static_assert(sizeof(LMCALLBACKDATA) == 16 && offsetof(LMCALLBACKDATA, pRequest) == 8);
static_assert(offsetof(LMREQ_MSGBOX, szCaption) == 4 && offsetof(LMREQ_MSGBOX, szMessage) == 516 &&
              offsetof(LMREQ_MSGBOX, nType) == 1540 && sizeof(LMREQ_MSGBOX) == 1544);
static_assert(offsetof(LMREQ_TAPECHECK, nSetWidth) == 516 && offsetof(LMREQ_TAPECHECK, nLoadedWidth) == 520 &&
              offsetof(LMREQ_TAPECHECK, bSetWidthMM) == 524 && offsetof(LMREQ_TAPECHECK, bLoadedWidthMM) == 528 &&
              sizeof(LMREQ_TAPECHECK) == 532);
static_assert(offsetof(LMREQ_TAPEFEED, nFeedMode) == 516 && offsetof(LMREQ_TAPEFEED, nClose) == 520 &&
              sizeof(LMREQ_TAPEFEED) == 524);
static_assert(offsetof(LMREQ_PRINTING, nReserved) == 516 && offsetof(LMREQ_PRINTING, nPrintCount) == 520 &&
              sizeof(LMREQ_PRINTING) == 524);
static_assert(offsetof(LMREQ_VALUE, nValue) == 4 && sizeof(LMREQ_VALUE) == 8);
static_assert(offsetof(LMREQ_CAPTION, szText) == 4 && sizeof(LMREQ_CAPTION) == 516);
static_assert(offsetof(LMREQ_REPRINT, nPage) == 516 && sizeof(LMREQ_REPRINT) == 520);
static_assert(offsetof(LMREQ_VIEWER_SEND, nValue1) == 4 && offsetof(LMREQ_VIEWER_SEND, nValue2) == 8 &&
              sizeof(LMREQ_VIEWER_SEND) == 12);
static_assert(sizeof(LMRESPONSE) == LM_RESPONSE_SIZE && offsetof(LMRESPONSE, nValue) == 4 &&
              offsetof(LMRESPONSE, user.szComputerName) == 4 && offsetof(LMRESPONSE, user.szUserName) == 516 &&
              offsetof(LMRESPONSE, user.nReserved) == 1028);
// The check result's offsets are counted, like every answer offset, from the
// start of the whole response.
static_assert(sizeof(LMCHECKRESULT) == LM_RESPONSE_SIZE - 4 && offsetof(LMRESPONSE, check) == 4 &&
              offsetof(LMRESPONSE, check.nResult) == 4 && offsetof(LMRESPONSE, check.bNoDisplay) == 8 &&
              offsetof(LMRESPONSE, check.szComputerName) == 12 && offsetof(LMRESPONSE, check.szUserName) == 524);

// Text of a request slot: up to its terminator, never past the slot's end (a
// slot without a terminator yields all its units).
template <size_t N>
std::wstring SlotText(const wchar_t (&slot)[N]) {
    size_t n = 0;
    while (n < N && slot[n] != L'\0') ++n;
    return std::wstring(slot, n);
}
