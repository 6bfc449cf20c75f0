// The three check dialog requests: the inputs go into the main window, the
// dialog runs on a thread of its own while this thread waits without serving
// anything, and the answer is built from the results the thread left behind.
#include "dialogs/CheckThreads.h"
#include "mainwnd/MainWnd.h"

namespace {

// Runs `proc` and fills the check answer. A thread that cannot be started is
// answered as not handled, with the end code of a dialog that was not shown
// (-1), the flag 0 and no names.
int RunCheckRequest(CMainWnd& wnd, UINT (*proc)(LPVOID), LMRESPONSE& resp) {
    // What stands when no attempt stores a result.
    wnd.m_nDlgResult = -1;
    wnd.m_bNoDisplay = 0;
    const bool ran = wnd.RunSyncDialog(proc);
    wnd.FillCheckResult(resp);
    return ran ? 1 : 0;
}

}  // namespace

int CMainWnd::DoTapeCheckRequest(const LMREQ_TAPECHECK& req, LMRESPONSE& resp) {
    m_strTitle.Set(SlotText(req.szCaption));
    m_nSetWidth = req.nSetWidth;
    m_nLoadedWidth = req.nLoadedWidth;
    m_bSetWidthMM = req.bSetWidthMM;
    m_bLoadedWidthMM = req.bLoadedWidthMM;
    return RunCheckRequest(*this, &TapeCheckThreadProc, resp);
}

int CMainWnd::DoDakokuCheckRequest(const LMREQ_CAPTION& req, LMRESPONSE& resp) {
    m_strTitle.Set(SlotText(req.szText));
    return RunCheckRequest(*this, &DakokuCheckThreadProc, resp);
}

int CMainWnd::DoSumijiCheckRequest(const LMREQ_CAPTION& req, LMRESPONSE& resp) {
    m_strTitle.Set(SlotText(req.szText));
    return RunCheckRequest(*this, &SumijiCheckThreadProc, resp);
}
