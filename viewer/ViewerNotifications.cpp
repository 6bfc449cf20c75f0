// The viewer's messages to the main window: its announcement, a status and
// its end. Main thread only; they may arrive nested inside one of our own
// sends to the viewer.
#include <utility>

#include "mainwnd/MainWnd.h"
#include "viewer/ViewerProcess.h"
#include "viewer/ViewerSend.h"

namespace {
// Lets the viewer finish setting itself up before the held commands arrive.
constexpr DWORD kAttachPauseMs = 100;
}  // namespace

LRESULT CMainWnd::OnViewerAttach(WPARAM wParam, LPARAM) {
    const HWND announced = reinterpret_cast<HWND>(wParam);
    // Only a window of the viewer we started, or of another process running
    // the same program, may take our commands; anything else is ignored and
    // changes nothing.
    ViewerAnnouncer announcer = CheckViewerAnnouncer(announced, m_hViewerProcess.Get(), m_strViewerImage);
    if (!announcer.accepted) return 0;
    // The viewer handed its work to another process: that one's end is the
    // viewer's end for the status and closed queries.
    if (announcer.otherProcess) m_hViewerProcess = std::move(announcer.otherProcess);
    m_hViewerWnd = announced;
    ::Sleep(kAttachPauseMs);

    // How it works: each send may let a nested announcement run, which
    // delivers and empties the queue itself; so the size is read again
    // before every pass and each record is copied out before it is sent.
    for (INT_PTR i = 0; i < m_arrPending.GetSize(); ++i) {
        const tagLMMSG pending = m_arrPending[i];
        LRESULT ignored = 0;  // a refused record is lost all the same
        SendToViewer(m_hViewerWnd, pending.message, pending.wParam, pending.lParam, &ignored);
        ::Sleep(0);
    }
    m_arrPending.RemoveAll();
    return 0;
}

LRESULT CMainWnd::OnViewerStatus(WPARAM wParam, LPARAM) {
    m_nViewerStatus = static_cast<INT32>(static_cast<UINT32>(wParam));
    return 0;
}

LRESULT CMainWnd::OnViewerClosed(WPARAM, LPARAM) {
    m_bViewerClosed = 1;
    return 0;
}
