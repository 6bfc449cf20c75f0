// Dialog requests not built yet: answered "not handled".
#include "mainwnd/MainWnd.h"

// These handlers ignore their request and leave the response untouched, so the return value is the
// whole answer.
int CMainWnd::DoMsgBoxRequest(const LMREQ_MSGBOX&, LMRESPONSE&) { return 0; }
int CMainWnd::DoTapeCheckRequest(const LMREQ_TAPECHECK&, LMRESPONSE&) { return 0; }
int CMainWnd::DoDakokuCheckRequest(const LMREQ_CAPTION&, LMRESPONSE&) { return 0; }
int CMainWnd::DoSumijiCheckRequest(const LMREQ_CAPTION&, LMRESPONSE&) { return 0; }
int CMainWnd::DoTapeFeedRequest(const LMREQ_TAPEFEED&, LMRESPONSE&) { return 0; }
int CMainWnd::DoPrintingRequest(const LMREQ_PRINTING&, LMRESPONSE&) { return 0; }
int CMainWnd::DoPrinting2Request(const LMREQ_CAPTION&, LMRESPONSE&) { return 0; }
// Answers 1, unlike its neighbours, without writing resp: the caller finds in it whatever value it
// held before the call.
int CMainWnd::DoGetCancelRequest(LMRESPONSE&) { return 1; }
int CMainWnd::DoDakokuPrintRequest(LMRESPONSE&) { return 0; }
int CMainWnd::DoReprintRequest(const LMREQ_REPRINT&, LMRESPONSE&) { return 0; }
