// The message box request. Normally the box runs on a thread of its own while
// the main thread waits; while the tape feed dialog is up it is shown right on
// the main thread instead, owned by that dialog, and its message loop goes on
// serving requests meanwhile. A tape feed dialog whose thread does not answer
// (Answers) would hold the main thread as the box disables it: the box then
// takes the thread path, without owner.
//
// MsgBoxThreadProc, the thread body, shows the box of m_strTitle, m_strMessage
// and m_nMsgBoxType and leaves its result (0 when no box appeared) in
// m_nDlgResult.
#include <string>

#include "dialogs/Foreground.h"
#include "mainwnd/MainWnd.h"

UINT MsgBoxThreadProc(LPVOID pParam) {
    CMainWnd& wnd = *static_cast<CMainWnd*>(pParam);
    wnd.m_nDlgResult = 0;
    CDialogHook hook(&MsgBoxHookProc);
    try {
        const std::wstring title = wnd.m_strTitle.Get();
        const UINT type = wnd.m_nMsgBoxType;
        if (type & MB_SETFOREGROUND) {
            // Owned by whatever is in front while an asynchronous dialog is
            // recorded (the main thread waits, so the fields are stable here).
            const HWND owner = wnd.m_pDlgThread && !wnd.m_bMsgBoxUnowned ? ForegroundOwner(wnd) : nullptr;
            wnd.m_nDlgResult = ::MessageBoxW(owner, wnd.m_strMessage.c_str(), title.c_str(), type);
        }
        // A box that did not appear is tried once more, without owner.
        if (wnd.m_nDlgResult == 0)
            wnd.m_nDlgResult = ::MessageBoxW(nullptr, wnd.m_strMessage.c_str(), title.c_str(), type);
    } catch (...) {
        // Nothing escapes the thread; the result stays what was stored last.
    }
    return 0;
}

int CMainWnd::DoMsgBoxRequest(const LMREQ_MSGBOX& req, LMRESPONSE& resp) {
    HWND feed = nullptr;
    const bool feedUp = m_pTapeFeedDlg.Peek(&feed);
    m_bMsgBoxUnowned = feedUp && feed && !Answers(feed);
    if (feedUp && !m_bMsgBoxUnowned) {
        // No hook, no second attempt, and the fields of the thread path stay
        // as they are: a box on the main thread may nest inside another request.
        const std::wstring caption = SlotText(req.szCaption);
        const std::wstring message = SlotText(req.szMessage);
        resp.nValue = ::MessageBoxW(feed, message.c_str(), caption.c_str(), req.nType);
        return 1;
    }
    m_strTitle.Set(SlotText(req.szCaption));
    m_strMessage = SlotText(req.szMessage);
    m_nMsgBoxType = req.nType;
    if (!RunSyncDialog(&MsgBoxThreadProc)) {
        // No thread, no box: answered as not handled, with the result of a box
        // that did not appear.
        m_nDlgResult = 0;
        resp.nValue = 0;
        return 0;
    }
    resp.nValue = m_nDlgResult;
    return 1;
}
