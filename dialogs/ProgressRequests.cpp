// Progress dialog and reprint requests: not built yet, answered "not handled".
#include "mainwnd/MainWnd.h"

int CMainWnd::DoTapeFeedRequest(const LMREQ_TAPEFEED&, LMRESPONSE&) { return 0; }
int CMainWnd::DoPrintingRequest(const LMREQ_PRINTING&, LMRESPONSE&) { return 0; }
int CMainWnd::DoPrinting2Request(const LMREQ_CAPTION&, LMRESPONSE&) { return 0; }
int CMainWnd::DoGetCancelRequest(LMRESPONSE&) { return 1; }
int CMainWnd::DoDakokuPrintRequest(LMRESPONSE&) { return 0; }
int CMainWnd::DoReprintRequest(const LMREQ_REPRINT&, LMRESPONSE&) { return 0; }
