#include "viewer/ViewerRequests.h"

#include <utility>

#include "framework/Handle.h"
#include "framework/Strings.h"
#include "mainwnd/MainWnd.h"
#include "res/resource.h"
#include "viewer/ViewerMessages.h"
#include "viewer/ViewerProcess.h"

namespace {

constexpr size_t kCommandLineUnits = 520;
// The fixed part of the command line with 16 digits, plus the terminator.
static_assert(LM_TEXT_SLOT + 40 < kCommandLineUnits, "the longest path must fit the command line");

// Lets the viewer finish setting itself up before the held commands arrive.
constexpr DWORD kAttachPauseMs = 100;

// The path goes between double quotes on the viewer's command line: a quote
// would end the argument early, and a control character has no place in a
// path. Either could make the viewer read arguments we never meant to give.
bool IsAcceptablePath(const std::wstring& path) {
    for (const wchar_t c : path) {
        if (c == L'"' || c < L' ' || c == 0x7F) return false;
    }
    return true;
}

// Sends the message and waits for the viewer's answer, at most
// kViewerSendTimeoutMs. True with the answer in *pAnswer when the viewer
// answered, and true with 0 when the window no longer exists (a plain send
// yields 0 there as well). False when the viewer did not answer in time or is
// hung.
bool SendToViewer(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pAnswer) {
    *pAnswer = 0;
    DWORD_PTR answer = 0;
    ::SetLastError(ERROR_SUCCESS);
    // SMTO_NORMAL, not SMTO_BLOCK: the viewer's notifications and its
    // announcement may arrive, sent, while we wait, and must be served.
    if (::SendMessageTimeoutW(hWnd, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG, kViewerSendTimeoutMs,
                              &answer) != 0) {
        *pAnswer = static_cast<LRESULT>(answer);
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_TIMEOUT) return false;
    // A window that is gone counts as an answer of 0.
    return error == ERROR_INVALID_WINDOW_HANDLE || !::IsWindow(hWnd);
}

// The viewer carried out a command when its answer's low 32 bits, read as a
// signed integer, are 0 or more.
bool ViewerCarriedOut(LRESULT answer) { return static_cast<INT32>(static_cast<UINT32>(answer)) >= 0; }

// Sends the message to the announced viewer window and reports whether the
// viewer carried it out; before the announcement, queues it (done), unless
// the queue is full (not done, and not queued).
int SendOrQueue(CMainWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (wnd.m_hViewerWnd != nullptr) {
        LRESULT answer = 0;
        // A refused command is neither queued nor repeated.
        return (SendToViewer(wnd.m_hViewerWnd, message, wParam, lParam, &answer) && ViewerCarriedOut(answer)) ? 1 : 0;
    }
    if (wnd.m_arrPending.GetSize() >= kViewerQueueLimit) return 0;
    tagLMMSG pending{message, wParam, lParam};
    wnd.m_arrPending.Add(pending);
    return 1;
}

}  // namespace

// The requests.

int CMainWnd::DoViewerOpenRequest(const LMREQ_CAPTION& req, LMRESPONSE&) {
    const std::wstring path = SlotText(req.szText);
    if (!IsAcceptablePath(path)) return 0;

    wchar_t systemDir[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(systemDir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    const std::wstring exeName = LoadResString(IDS_VIEWER_EXE);
    const std::wstring appPath = FormatString(L"%s\\%s", systemDir, exeName.c_str());

    // %x takes 32 bits: the viewer gets the handle's low 32 bits, zero-filled
    // to 16 digits, so the first eight digits are always 0. Window handles
    // carry 32 significant bits.
    wchar_t commandLine[kCommandLineUnits] = {};
    const UINT handleLow = static_cast<UINT>(reinterpret_cast<UINT_PTR>(m_hWnd));
    ::wsprintfW(commandLine, L" /INI=\"%s\" /HWND=0x%016x", path.c_str(), handleLow);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(appPath.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return 0;  // all state stays as it was

    ::CloseHandle(info.hThread);
    // The handle of an earlier viewer is closed; that viewer runs on.
    m_hViewerProcess.Reset(info.hProcess);
    // Another process running this program may announce the viewer's window.
    m_strViewerImage = appPath;
    return 1;
}

int CMainWnd::DoViewerSendRequest(const LMREQ_VIEWER_SEND& req, LMRESPONSE&) {
    // The first value travels zero-extended, the second sign-extended.
    const WPARAM wParam = static_cast<WPARAM>(req.nValue1);
    const LPARAM lParam = static_cast<LPARAM>(req.nValue2);
    return SendOrQueue(*this, WM_VIEWER_COMMAND, wParam, lParam);
}

int CMainWnd::DoViewerNotifyRequest(LMRESPONSE&) { return SendOrQueue(*this, WM_VIEWER_NOTIFY, 0, 0); }

int CMainWnd::DoViewerStatusRequest(LMRESPONSE& resp) {
    resp.nValue = m_nViewerStatus;
    // 0 only when the viewer announced itself, never reported a nonzero
    // status, and has gone.
    if (m_nViewerStatus == 0 && m_hViewerWnd != nullptr && ViewerProcessEnded(m_hViewerProcess.Get())) return 0;
    return 1;
}

int CMainWnd::DoViewerClosedRequest(LMRESPONSE& resp) {
    if (m_bViewerClosed == 0 && ViewerProcessEnded(m_hViewerProcess.Get())) m_bViewerClosed = 1;
    resp.nValue = m_bViewerClosed;
    return 1;
}

// The viewer's messages. They may arrive nested inside one of our own sends
// to the viewer.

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
        // The rest of the time slice goes to the viewer, which may post
        // itself work for the record before the next one arrives.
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
