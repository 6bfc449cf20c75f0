// Requests of the progress dialogs and of the reprint confirmation.
//
// Opening an asynchronous dialog answers once its thread has taken its inputs
// and published the dialog; a thread that cannot be started is answered 0.
// Ending one goes through its slot, which never loses an end asked for before
// the dialog's window exists.
#include "dialogs/Printing.h"
#include "dialogs/ProgressThreads.h"
#include "mainwnd/MainWnd.h"
#include "mainwnd/WindowMessages.h"

int CMainWnd::DoTapeFeedRequest(const LMREQ_TAPEFEED& req, LMRESPONSE&) {
    // Taken also when closing: the next dialog's caption and form.
    m_strTitle.Set(SlotText(req.szCaption));
    m_nFeedMode = req.nFeedMode;
    if (req.nClose == 0) return StartAsyncDialog(&TapeFeedThreadProc) ? 1 : 0;
    // Closing neither waits for the dialog's thread nor forgets it.
    m_pTapeFeedDlg.End();
    return 1;
}

int CMainWnd::DoPrintingRequest(const LMREQ_PRINTING& req, LMRESPONSE&) {
    m_strTitle.Set(SlotText(req.szCaption));
    m_nPrintCount = req.nPrintCount;
    m_bPrintingAlt = 0;
    return StartAsyncDialog(&PrintingThreadProc) ? 1 : 0;
}

int CMainWnd::DoPrinting2Request(const LMREQ_CAPTION& req, LMRESPONSE&) {
    m_strTitle.Set(SlotText(req.szText));
    m_bPrintingAlt = 1;  // the sheet count stays what the last printing request left
    return StartAsyncDialog(&PrintingThreadProc) ? 1 : 0;
}

int CMainWnd::DoGetCancelRequest(LMRESPONSE& resp) {
    // Read under the slot's lock: the dialog cannot go while it is read.
    m_pPrintingDlg.With([&resp](const CPrinting* printing) { resp.nValue = printing->m_bCancel.load(); });
    return 1;
}

int CMainWnd::DoDakokuPrintRequest(LMRESPONSE&) {
    m_pPrintingDlg.End();
    WaitRecordedThread();
    // No caption of its own: the dialog shows the title the last request left.
    return StartAsyncDialog(&DakokuPrintThreadProc) ? 1 : 0;
}

int CMainWnd::DoReprintRequest(const LMREQ_REPRINT& req, LMRESPONSE& resp) {
    m_pPrintingDlg.End();
    WaitRecordedThread();
    m_strTitle.Set(SlotText(req.szCaption));
    m_nReprintPage = req.nPage;
    // Cancel unless the dialog answers otherwise; also when its thread
    // cannot be started, which is answered 0.
    m_nReprintChoice = 2;
    const bool ran = RunSyncDialog(&ReprintConfirmThreadProc);
    resp.nValue = m_nReprintChoice;
    return ran ? 1 : 0;
}

int CMainWnd::DoEnableCancelRequest(const LMREQ_VALUE& req, LMRESPONSE&) {
    // The enable value travels sign-extended.
    m_pPrintingDlg.Send(WM_LM_ENABLECANCEL, static_cast<WPARAM>(static_cast<INT_PTR>(req.nValue)), 0);
    return 1;
}

int CMainWnd::DoPrintCountRequest(const LMREQ_VALUE& req, LMRESPONSE&) {
    // The sheet count travels zero-extended.
    m_pPrintingDlg.Send(WM_LM_PRINTCOUNT, static_cast<WPARAM>(static_cast<uint32_t>(req.nValue)), 0);
    return 1;
}
