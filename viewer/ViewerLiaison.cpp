// Viewer requests not built yet: answered "not handled".
#include "mainwnd/MainWnd.h"

// Each request returns 0 and leaves its LMRESPONSE untouched, and each viewer message is answered
// 0 with its parameters ignored, so no state of the main window changes here.
int CMainWnd::DoViewerOpenRequest(const LMREQ_CAPTION&, LMRESPONSE&) { return 0; }
int CMainWnd::DoViewerSendRequest(const LMREQ_VIEWER_SEND&, LMRESPONSE&) { return 0; }
int CMainWnd::DoViewerStatusRequest(LMRESPONSE&) { return 0; }
int CMainWnd::DoViewerNotifyRequest(LMRESPONSE&) { return 0; }
int CMainWnd::DoViewerClosedRequest(LMRESPONSE&) { return 0; }
LRESULT CMainWnd::OnViewerAttach(WPARAM, LPARAM) { return 0; }
LRESULT CMainWnd::OnViewerStatus(WPARAM, LPARAM) { return 0; }
LRESULT CMainWnd::OnViewerClosed(WPARAM, LPARAM) { return 0; }
