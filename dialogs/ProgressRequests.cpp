#include "dialogs/ProgressRequests.h"

#include <atomic>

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

// The dialog threads. The asynchronous bodies run their dialog through
// RunPublished (AsyncDialog.h). The hook is removed after the last modal loop;
// the dialog object goes last.

namespace {

std::atomic<void (*)(AsyncDialogStep)> g_stepHook{nullptr};

void Step(AsyncDialogStep step) {
    if (auto hook = g_stepHook.load()) hook(step);
}

// The body of every asynchronous dialog thread: installs the hook for `kind`,
// builds the dialog with makeDialog(wnd), which reads the inputs, and runs it
// published in the main window's `slot`.
template <class Dialog, class MakeDialog>
UINT RunAsyncDialogThread(LPVOID pMainWnd, DialogThreadKind kind, CDialogSlotOf<Dialog> CMainWnd::*slot,
                          MakeDialog makeDialog) {
    Step(AsyncDialogStep::Started);
    try {
        CMainWnd& wnd = *static_cast<CMainWnd*>(pMainWnd);
        CDialogHook hook(&DialogHookProc, kind);
        Dialog dlg = makeDialog(wnd);
        RunPublished(dlg, wnd.*slot, &wnd.m_startSignals);
        hook.Remove();
    } catch (...) {
        // Nothing escapes the thread; the scopes above have withdrawn the
        // dialog and removed the hook.
    }
    Step(AsyncDialogStep::Ending);
    return 0;
}

}  // namespace

void SetAsyncDialogStepHook(void (*step)(AsyncDialogStep)) { g_stepHook.store(step); }

UINT TapeFeedThreadProc(LPVOID pMainWnd) {
    // Known as the tape feed dialog's thread before its hook sees anything.
    return RunAsyncDialogThread(pMainWnd, DialogThreadKind::TapeFeed, &CMainWnd::m_pTapeFeedDlg,
                                [](const CMainWnd& wnd) {
                                    const UINT templateId = wnd.m_nFeedMode == 1 ? IDD_TAPEFEED_CUT : IDD_TAPEFEED;
                                    return CTapeFeed(wnd.m_strTitle.Get(), templateId, nullptr);
                                });
}

UINT PrintingThreadProc(LPVOID pMainWnd) {
    return RunAsyncDialogThread(pMainWnd, DialogThreadKind::Progress, &CMainWnd::m_pPrintingDlg,
                                [](const CMainWnd& wnd) {
                                    const UINT templateId = wnd.m_bPrintingAlt != 0 ? IDD_PRINTING2 : IDD_PRINTING;
                                    return CPrinting(wnd.m_strTitle.Get(), wnd.m_nPrintCount, templateId, nullptr);
                                });
}

UINT DakokuPrintThreadProc(LPVOID pMainWnd) {
    return RunAsyncDialogThread(pMainWnd, DialogThreadKind::Progress, &CMainWnd::m_pDakokuPrintDlg,
                                [](const CMainWnd& wnd) { return CDakokuPrint(wnd.m_strTitle.Get(), nullptr); });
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
