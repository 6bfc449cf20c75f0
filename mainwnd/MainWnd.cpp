#include "mainwnd/MainWnd.h"

#include "framework/Dpi.h"
#include "framework/ResourceModule.h"
#include "link/RequestCodes.h"
#include "link/ServerLink.h"
#include "mainwnd/WindowMessages.h"
#include "res/resource.h"
#include "viewer/ViewerMessages.h"

namespace {
// The pause between the exit request's answer and the window's end.
constexpr DWORD kTerminatePauseMs = 500;

// One message per line, as the table is read.
// clang-format off
const MessageEntry<CMainWnd> kMessages[] = {
    {WM_CREATE, &CMainWnd::OnCreateMessage},
    {WM_LM_REQUEST, &CMainWnd::OnLMRequest},
    {WM_LM_TERMINATE, &CMainWnd::OnLMTerminate},
    {WM_VIEWER_ATTACH, &CMainWnd::OnViewerAttach},
    {WM_VIEWER_STATUS, &CMainWnd::OnViewerStatus},
    {WM_VIEWER_CLOSED, &CMainWnd::OnViewerClosed},
};
// clang-format on
}  // namespace

CMainWnd::CMainWnd(const std::wstring& serverName) : m_strServerName(serverName) {
    // Last: open the connection. A failure leaves 0, which registration refuses.
    m_hServer = RtouInitServerW(m_strServerName.c_str());
}

CMainWnd::~CMainWnd() {
    // Normally done already (by the application, or by nothing left to end).
    EndDialogThreads(kDialogThreadsEndMs);
    Close();
    // The object owns its window.
    if (m_hWnd) ::DestroyWindow(m_hWnd);
}

void CMainWnd::Close() {
    if (m_hServer != 0) {
        RtouCloseServer(m_hServer);
        m_hServer = 0;
    }
    // The viewer's process handle is closed, the viewer itself runs on.
    m_hViewerProcess.Reset();
}

bool CMainWnd::OnWndMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    return DispatchTable(this, kMessages, m, w, l, r) || CWnd::OnWndMsg(m, w, l, r);
}

LRESULT CMainWnd::OnCreateMessage(WPARAM, LPARAM lParam) { return OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam)); }

int CMainWnd::OnCreate(LPCREATESTRUCTW) {
    // Dialog threads tell the main thread's windows by it (dialogs/Foreground.h).
    m_nMainThreadId.store(::GetCurrentThreadId());
    m_icons.Set(m_hWnd, AfxFindResourceHandle(MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON), IDR_MAINFRAME,
                WindowDpi(m_hWnd));
    if (RtouSetWindowCallback(m_hServer, m_hWnd, WM_LM_REQUEST) != 1) {
        // Not registered: no request can ever arrive, so end the process.
        ::DestroyWindow(m_hWnd);
        ::PostQuitMessage(0);
    }
    return 0;
}

int CMainWnd::DoExitRequest(LMRESPONSE&) {
    const uint64_t recorded = RecordedThread();
    // The three ends and the wait share one bound.
    const CDialogDeadline deadline;
    m_pTapeFeedDlg.End(deadline);
    m_pPrintingDlg.End(deadline);
    m_pDakokuPrintDlg.End(deadline);
    WaitRecordedThread(recorded, deadline);
    // Handled after this request has been answered: the pause, the window's end
    // and the end of the loop.
    PostMessage(WM_LM_TERMINATE);
    return 1;
}

LRESULT CMainWnd::OnLMTerminate(WPARAM, LPARAM) {
    ::Sleep(kTerminatePauseMs);
    ::DestroyWindow(m_hWnd);
    ::PostQuitMessage(0);
    return 0;
}

bool CMainWnd::IsTapeFeedDialog(HWND hWnd) const {
    const HWND feed = m_pTapeFeedDlg.Window();
    return feed != nullptr && feed == hWnd;
}
