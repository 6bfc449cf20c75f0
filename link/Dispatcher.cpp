// OnLMRequest: tests each request, serves it by its code and always answers it
// with one 1036-byte record, then releases it.
#include <cstring>

#include "link/RequestCodes.h"
#include "link/ServerLink.h"
#include "mainwnd/MainWnd.h"

namespace {
// The request viewed as the layout of its own code; nothing beyond it is read.
template <class T>
const T& As(const void* request) {
    return *static_cast<const T*>(request);
}
}  // namespace

LRESULT CMainWnd::OnLMRequest(WPARAM wParam, LPARAM lParam) {
    if (wParam != LM_REQUEST_WPARAM || lParam == 0) return 0;  // not a request: no answer, no release

    const auto* data = reinterpret_cast<const LMCALLBACKDATA*>(lParam);
    const uint64_t hMessage = data->hMessage;
    const void* request = data->pRequest;

    // A request sent to the main thread while it waits for a new dialog to
    // come up is served only once that start is over.
    FinishPendingStart();

    LMRESPONSE resp;
    std::memset(&resp, 0, sizeof resp);
    if (request != nullptr) {
        try {
            const int32_t code = As<LMREQUEST>(request).nCmd;
            switch (code) {
            case LMCMD_MSGBOX: resp.nHandled = DoMsgBoxRequest(As<LMREQ_MSGBOX>(request), resp); break;
            case LMCMD_TAPECHECK: resp.nHandled = DoTapeCheckRequest(As<LMREQ_TAPECHECK>(request), resp); break;
            case LMCMD_TAPEFEED: resp.nHandled = DoTapeFeedRequest(As<LMREQ_TAPEFEED>(request), resp); break;
            case LMCMD_GETUSER: resp.nHandled = DoGetUserRequest(resp); break;
            case LMCMD_PRINTING: resp.nHandled = DoPrintingRequest(As<LMREQ_PRINTING>(request), resp); break;
            case LMCMD_ENABLECANCEL: resp.nHandled = DoEnableCancelRequest(As<LMREQ_VALUE>(request), resp); break;
            case LMCMD_GETCANCEL: resp.nHandled = DoGetCancelRequest(resp); break;
            case LMCMD_NOP: resp.nHandled = 1; break;
            case LMCMD_DAKOKUCHECK: resp.nHandled = DoDakokuCheckRequest(As<LMREQ_CAPTION>(request), resp); break;
            case LMCMD_SUMIJICHECK: resp.nHandled = DoSumijiCheckRequest(As<LMREQ_CAPTION>(request), resp); break;
            case LMCMD_DAKOKUPRINT: resp.nHandled = DoDakokuPrintRequest(resp); break;
            case LMCMD_PRINTING2: resp.nHandled = DoPrinting2Request(As<LMREQ_CAPTION>(request), resp); break;
            case LMCMD_PRINTCOUNT: resp.nHandled = DoPrintCountRequest(As<LMREQ_VALUE>(request), resp); break;
            case LMCMD_REPRINT: resp.nHandled = DoReprintRequest(As<LMREQ_REPRINT>(request), resp); break;
            case LMCMD_VIEWER_OPEN: resp.nHandled = DoViewerOpenRequest(As<LMREQ_CAPTION>(request), resp); break;
            case LMCMD_VIEWER_SEND: resp.nHandled = DoViewerSendRequest(As<LMREQ_VIEWER_SEND>(request), resp); break;
            case LMCMD_VIEWER_STATUS: resp.nHandled = DoViewerStatusRequest(resp); break;
            case LMCMD_VIEWER_NOTIFY: resp.nHandled = DoViewerNotifyRequest(resp); break;
            case LMCMD_VIEWER_CLOSED: resp.nHandled = DoViewerClosedRequest(resp); break;
            case LMCMD_EXIT: resp.nHandled = DoExitRequest(resp); break;
            default: break;  // not a code of ours: answered 0, payload not read
            }
        } catch (...) {
            // A failure inside a handler is answered with what was written so far.
        }
    }

    RtouResponseMessage(m_hServer, hMessage, &resp, static_cast<uint32_t>(sizeof resp));
    RtouCloseMessage(m_hServer, hMessage);
    return 0;
}
