// Check dialog and message box requests: not built yet, answered "not handled".
#include "mainwnd/MainWnd.h"

int CMainWnd::DoMsgBoxRequest(const LMREQ_MSGBOX&, LMRESPONSE&) { return 0; }
int CMainWnd::DoTapeCheckRequest(const LMREQ_TAPECHECK&, LMRESPONSE&) { return 0; }
int CMainWnd::DoDakokuCheckRequest(const LMREQ_CAPTION&, LMRESPONSE&) { return 0; }
int CMainWnd::DoSumijiCheckRequest(const LMREQ_CAPTION&, LMRESPONSE&) { return 0; }
