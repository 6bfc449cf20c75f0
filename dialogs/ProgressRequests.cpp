#include "dialogs/ProgressRequests.h"

#include "dialogs/Foreground.h"
#include "dialogs/Printing.h"
#include "dialogs/ProgressNotice.h"
#include "dialogs/ReprintConfirm.h"
#include "mainwnd/MainWnd.h"
#include "mainwnd/WindowMessages.h"
#include "res/resource.h"

// Main thread.

int CMainWnd::DoTapeFeedRequest(const LMREQ_TAPEFEED& req, LMRESPONSE&) {
    // Taken also when closing: the next dialog's caption and form.
    m_strTitle.Set(SlotText(req.szCaption));
    m_nFeedMode = req.nFeedMode;
    if (req.nClose == 0) return StartAsyncDialog(&TapeFeedThreadProc, m_pTapeFeedDlg) ? 1 : 0;
    // Closing neither waits for the dialog's thread nor forgets it.
    m_pTapeFeedDlg.End();
    return 1;
}

int CMainWnd::DoPrintingRequest(const LMREQ_PRINTING& req, LMRESPONSE&) {
    m_strTitle.Set(SlotText(req.szCaption));
    m_nPrintCount = req.nPrintCount;
    m_bPrintingAlt = 0;
    return StartAsyncDialog(&PrintingThreadProc, m_pPrintingDlg) ? 1 : 0;
}

int CMainWnd::DoPrinting2Request(const LMREQ_CAPTION& req, LMRESPONSE&) {
    m_strTitle.Set(SlotText(req.szText));
    m_bPrintingAlt = 1;  // the sheet count stays what the last printing request left
    return StartAsyncDialog(&PrintingThreadProc, m_pPrintingDlg) ? 1 : 0;
}

int CMainWnd::DoGetCancelRequest(LMRESPONSE& resp) {
    // Read under the slot's lock: the dialog cannot go while it is read.
    m_pPrintingDlg.With<CPrinting>([&resp](const CPrinting* printing) { resp.nValue = printing->m_bCancel.load(); });
    return 1;
}

int CMainWnd::DoDakokuPrintRequest(LMRESPONSE&) {
    const uint64_t recorded = RecordedThread();
    const CDialogDeadline deadline;  // the end and the wait share it
    m_pPrintingDlg.End(deadline);
    WaitRecordedThread(recorded, deadline);
    // No caption of its own: the dialog shows the title the last request left.
    return StartAsyncDialog(&DakokuPrintThreadProc, m_pDakokuPrintDlg) ? 1 : 0;
}

int CMainWnd::DoReprintRequest(const LMREQ_REPRINT& req, LMRESPONSE& resp) {
    const uint64_t recorded = RecordedThread();
    const CDialogDeadline deadline;  // the end and the wait share it
    m_pPrintingDlg.End(deadline);
    WaitRecordedThread(recorded, deadline);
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

// The dialog threads. Each builds its dialog on its own stack; the hook is
// removed after the last modal loop, the dialog object goes last.

UINT TapeFeedThreadProc(LPVOID pMainWnd) {
    // Known as the tape feed dialog's thread before its hook sees anything.
    return RunAsyncDialogThread(pMainWnd, DialogThreadKind::TapeFeed, [](const std::shared_ptr<CAsyncStart>& start) {
        const CAsyncInputs& in = start->Inputs();
        CTapeFeed dlg(in.title, in.feedMode == 1 ? IDD_TAPEFEED_CUT : IDD_TAPEFEED, nullptr);
        dlg.RunFor(start);
    });
}

UINT PrintingThreadProc(LPVOID pMainWnd) {
    return RunAsyncDialogThread(pMainWnd, DialogThreadKind::Progress, [](const std::shared_ptr<CAsyncStart>& start) {
        const CAsyncInputs& in = start->Inputs();
        CPrinting dlg(in.title, in.printCount, in.printingAlt != 0 ? IDD_PRINTING2 : IDD_PRINTING, nullptr);
        dlg.RunFor(start);
    });
}

UINT DakokuPrintThreadProc(LPVOID pMainWnd) {
    return RunAsyncDialogThread(pMainWnd, DialogThreadKind::Progress, [](const std::shared_ptr<CAsyncStart>& start) {
        CDakokuPrint dlg(start->Inputs().title, nullptr);
        dlg.RunFor(start);
    });
}

UINT ReprintConfirmThreadProc(LPVOID pMainWnd) {
    try {
        CMainWnd& wnd = *static_cast<CMainWnd*>(pMainWnd);
        CDialogHook hook(&DialogHookProc);
        CReprintConfirm dlg(wnd.m_strTitle.Get(), wnd.m_nReprintPage, nullptr);
        // The main thread waits for this thread; the choice is read after it ends.
        dlg.DoModalEx(&wnd.m_nReprintChoice);
        hook.Remove();
    } catch (...) {
        // The main thread's m_nReprintChoice then keeps its "cancel".
    }
    return 0;
}
