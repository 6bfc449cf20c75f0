// The viewer requests that relay a command or ask about the viewer:
// LMCMD_VIEWER_SEND, LMCMD_VIEWER_NOTIFY, LMCMD_VIEWER_STATUS and
// LMCMD_VIEWER_CLOSED. Main thread only.
#include "link/RequestCodes.h"
#include "mainwnd/MainWnd.h"
#include "viewer/ViewerMessages.h"
#include "viewer/ViewerProcess.h"
#include "viewer/ViewerSend.h"

namespace {
// Sends the message to the announced viewer window and reports whether the
// viewer carried it out; before the announcement, queues it (done), unless
// the queue is full (not done, and not queued).
int SendOrQueue(CMainWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (wnd.m_hViewerWnd != nullptr) {
        LRESULT answer = 0;
        // A refused command is neither queued nor repeated.
        return (SendToViewer(wnd.m_hViewerWnd, message, wParam, lParam, &answer) && ViewerCarriedOut(answer)) ? 1 : 0;
    }
    if (wnd.m_arrPending.GetSize() >= kViewerQueueLimit) return 0;
    tagLMMSG pending{message, wParam, lParam};
    wnd.m_arrPending.Add(pending);
    return 1;
}
}  // namespace

int CMainWnd::DoViewerSendRequest(const LMREQ_VIEWER_SEND& req, LMRESPONSE&) {
    // The first value travels zero-extended, the second sign-extended.
    const WPARAM wParam = static_cast<WPARAM>(req.nValue1);
    const LPARAM lParam = static_cast<LPARAM>(req.nValue2);
    return SendOrQueue(*this, WM_VIEWER_COMMAND, wParam, lParam);
}

int CMainWnd::DoViewerNotifyRequest(LMRESPONSE&) { return SendOrQueue(*this, WM_VIEWER_NOTIFY, 0, 0); }

int CMainWnd::DoViewerStatusRequest(LMRESPONSE& resp) {
    resp.nValue = m_nViewerStatus;
    // 0 only when the viewer announced itself, never reported a nonzero
    // status, and has gone.
    if (m_nViewerStatus == 0 && m_hViewerWnd != nullptr && ViewerProcessEnded(m_hViewerProcess.Get())) return 0;
    return 1;
}

int CMainWnd::DoViewerClosedRequest(LMRESPONSE& resp) {
    if (m_bViewerClosed == 0 && ViewerProcessEnded(m_hViewerProcess.Get())) m_bViewerClosed = 1;
    resp.nValue = m_bViewerClosed;
    return 1;
}
