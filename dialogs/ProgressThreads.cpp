// Thread bodies of the progress dialogs and the reprint confirmation.
//
// The asynchronous bodies run their dialog through RunPublished (the
// hand-shake with the main thread: AsyncDialog.h). The hook is removed after
// the last modal loop; the dialog object goes last.
#include "dialogs/ProgressThreads.h"

#include <atomic>

#include "dialogs/DakokuPrint.h"
#include "dialogs/Foreground.h"
#include "dialogs/Printing.h"
#include "dialogs/ReprintConfirm.h"
#include "dialogs/TapeFeed.h"
#include "mainwnd/MainWnd.h"
#include "res/resource.h"

namespace {

std::atomic<void (*)(AsyncDialogStep)> g_stepHook{nullptr};

void Step(AsyncDialogStep step) {
    if (auto hook = g_stepHook.load()) hook(step);
}

}  // namespace

void SetAsyncDialogStepHook(void (*step)(AsyncDialogStep)) { g_stepHook.store(step); }

UINT TapeFeedThreadProc(LPVOID pMainWnd) {
    Step(AsyncDialogStep::Started);
    try {
        CMainWnd& wnd = *static_cast<CMainWnd*>(pMainWnd);
        // Known as the tape feed dialog's thread before its hook sees anything.
        CDialogHook hook(&DialogHookProc, DialogThreadKind::TapeFeed);
        const UINT templateId = wnd.m_nFeedMode == 1 ? IDD_TAPEFEED_CUT : IDD_TAPEFEED;
        CTapeFeed dlg(wnd.m_strTitle.Get(), templateId, nullptr);
        RunPublished(dlg, wnd.m_pTapeFeedDlg, &wnd.m_startSignals);
        hook.Remove();
    } catch (...) {
        // Nothing escapes the thread; the scopes above have withdrawn the
        // dialog and removed the hook.
    }
    Step(AsyncDialogStep::Ending);
    return 0;
}

UINT PrintingThreadProc(LPVOID pMainWnd) {
    Step(AsyncDialogStep::Started);
    try {
        CMainWnd& wnd = *static_cast<CMainWnd*>(pMainWnd);
        CDialogHook hook(&DialogHookProc, DialogThreadKind::Progress);
        const UINT templateId = wnd.m_bPrintingAlt != 0 ? IDD_PRINTING2 : IDD_PRINTING;
        CPrinting dlg(wnd.m_strTitle.Get(), wnd.m_nPrintCount, templateId, nullptr);
        RunPublished(dlg, wnd.m_pPrintingDlg, &wnd.m_startSignals);
        hook.Remove();
    } catch (...) {
        // As above.
    }
    Step(AsyncDialogStep::Ending);
    return 0;
}

UINT DakokuPrintThreadProc(LPVOID pMainWnd) {
    Step(AsyncDialogStep::Started);
    try {
        CMainWnd& wnd = *static_cast<CMainWnd*>(pMainWnd);
        CDialogHook hook(&DialogHookProc, DialogThreadKind::Progress);
        CDakokuPrint dlg(wnd.m_strTitle.Get(), nullptr);
        RunPublished(dlg, wnd.m_pDakokuPrintDlg, &wnd.m_startSignals);
        hook.Remove();
    } catch (...) {
        // As above.
    }
    Step(AsyncDialogStep::Ending);
    return 0;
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
