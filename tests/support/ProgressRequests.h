// The requests of the progress dialogs and the reprint confirmation, built
// for the spooler side of a test.
#pragma once
#include <cstdint>
#include <string>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "tests/support/Spooler.h"

// MakeRequest zeroes the record and sets nCmd, so just the fields that follow are filled in;
// SetSlot cuts a caption longer than szCaption instead of running past it.
inline LMREQ_TAPEFEED TapeFeedRequest(const std::wstring& caption, int32_t mode, int32_t close) {
    auto r = MakeRequest<LMREQ_TAPEFEED>(LMCMD_TAPEFEED);
    SetSlot(r.szCaption, caption);
    r.nFeedMode = mode;
    r.nClose = close;
    return r;
}
inline LMREQ_PRINTING PrintingRequest(const std::wstring& caption, int32_t count) {
    auto r = MakeRequest<LMREQ_PRINTING>(LMCMD_PRINTING);
    SetSlot(r.szCaption, caption);
    r.nPrintCount = count;
    return r;
}
inline LMREQ_CAPTION Printing2Request(const std::wstring& caption) {
    auto r = MakeRequest<LMREQ_CAPTION>(LMCMD_PRINTING2);
    SetSlot(r.szText, caption);
    return r;
}
// The code comes from the caller, as this layout is not tied to one request here. The braces fill
// by position: code first, then value.
inline LMREQ_VALUE ValueRequest(int32_t code, int32_t value) { return LMREQ_VALUE{code, value}; }
inline LMREQ_REPRINT ReprintRequest(const std::wstring& caption, int32_t page) {
    // The page is passed on unchecked, so a test can send 0 or a negative one.
    auto r = MakeRequest<LMREQ_REPRINT>(LMCMD_REPRINT);
    SetSlot(r.szCaption, caption);
    r.nPage = page;
    return r;
}
