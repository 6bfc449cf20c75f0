#include "dialogs/CheckRequests.h"

#include <string>

#include "dialogs/CheckDialog.h"
#include "dialogs/Foreground.h"
#include "link/Identity.h"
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

// The body of every check thread: runs the attempts, the hook installed
// around all of them; makeDialog(title, owner) builds a fresh dialog each time.
template <class MakeDialog>
void RunCheckAttempts(CMainWnd& wnd, CheckOwnerRule rule, MakeDialog makeDialog) {
    CDialogHook hook(&DialogHookProc);
    try {
        for (int attempt = 0; attempt < kCheckAttempts; ++attempt) {
            const HWND owner = CheckDialogOwner(wnd, rule, attempt);
            auto dialog = makeDialog(wnd.m_strTitle.Get(), owner);
            int noDisplay = 0;
            const INT_PTR result = dialog.DoModalEx(&noDisplay);
            wnd.m_nDlgResult = static_cast<int>(result);
            wnd.m_bNoDisplay = noDisplay;
            if (result != -1) break;
            ::Sleep(kCheckRetryPauseMs);
        }
    } catch (...) {
        // Nothing escapes the thread; the request answers what was stored last.
    }
}

}  // namespace

// Main thread.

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

void CMainWnd::FillCheckResult(LMRESPONSE& resp) {
    // The first write names the check result, which makes it the payload's
    // active member; the name slots are then written through it.
    resp.check.nResult = m_nDlgResult;
    resp.check.bNoDisplay = 0;
    if (m_bNoDisplay == 1) {
        GetComputerNameInto(resp.check.szComputerName, LM_TEXT_SLOT);
        GetSessionUserName(resp.check.szUserName, LM_TEXT_SLOT);
        resp.check.bNoDisplay = 1;
    }
}

// The dialog threads.

HWND CheckDialogOwner(const CMainWnd& wnd, CheckOwnerRule rule, int attempt) {
    return rule == CheckOwnerRule::Foreground && attempt < 3 ? ForegroundOwner(wnd) : nullptr;
}

UINT TapeCheckThreadProc(LPVOID pParam) {
    CMainWnd& wnd = *static_cast<CMainWnd*>(pParam);
    RunCheckAttempts(wnd, CheckOwnerRule::None, [&wnd](const std::wstring& title, HWND owner) {
        return CTapeCheck(title.c_str(), wnd.m_nSetWidth, wnd.m_nLoadedWidth, wnd.m_bSetWidthMM, wnd.m_bLoadedWidthMM,
                          owner);
    });
    return 0;
}

UINT DakokuCheckThreadProc(LPVOID pParam) {
    RunCheckAttempts(*static_cast<CMainWnd*>(pParam), CheckOwnerRule::Foreground,
                     [](const std::wstring& title, HWND owner) { return CDakokuCheck(title.c_str(), owner); });
    return 0;
}

UINT SumijiCheckThreadProc(LPVOID pParam) {
    RunCheckAttempts(*static_cast<CMainWnd*>(pParam), CheckOwnerRule::Foreground,
                     [](const std::wstring& title, HWND owner) { return CSumijiCheck(title.c_str(), owner); });
    return 0;
}
