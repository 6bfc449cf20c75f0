// The hidden main window: receives the link's requests, the terminate message
// and the viewer's notifications, and holds all state that outlives a request.
// Every handler runs on the main thread; which fields dialog threads share and
// how each is made safe: docs/architecture.md, "Threads and shared state".
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/AsyncDialog.h"  // the contract's dialog references are the unit's slots: an edge of the include circle
#include "dialogs/ThreadSteps.h"
#include "framework/Array.h"
#include "framework/Icons.h"
#include "framework/Thread.h"
#include "framework/Wnd.h"
#include "link/Records.h"
#include "mainwnd/SharedText.h"
#include "viewer/ViewerRequests.h"

class CMainWnd : public CWnd {
public:
    explicit CMainWnd(const std::wstring& serverName);
    ~CMainWnd() override;

    // True when the published tape feed dialog's window is hWnd (any thread).
    bool IsTapeFeedDialog(HWND hWnd) const;

    // Message handlers (main thread): mainwnd/MainWnd.cpp, OnLMRequest in
    // link/Dispatcher.cpp, the viewer's in viewer/ViewerRequests.cpp.
    int OnCreate(LPCREATESTRUCTW cs);
    LRESULT OnLMRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnLMTerminate(WPARAM wParam, LPARAM lParam);
    LRESULT OnViewerAttach(WPARAM wParam, LPARAM lParam);
    LRESULT OnViewerStatus(WPARAM wParam, LPARAM lParam);
    LRESULT OnViewerClosed(WPARAM wParam, LPARAM lParam);

    // Request handlers: each reads only its own code's layout, writes the
    // response payload and returns the value for nHandled. Where they are
    // defined: the handlers of one request family sit together with its
    // thread bodies in one file, named with each group below; OnLMRequest
    // (link/Dispatcher.cpp) only chooses the handler.
    // Message box: dialogs/MsgBoxRequest.cpp.
    int DoMsgBoxRequest(const LMREQ_MSGBOX& req, LMRESPONSE& resp);
    // Check dialogs: dialogs/CheckRequests.cpp.
    int DoTapeCheckRequest(const LMREQ_TAPECHECK& req, LMRESPONSE& resp);
    int DoDakokuCheckRequest(const LMREQ_CAPTION& req, LMRESPONSE& resp);
    int DoSumijiCheckRequest(const LMREQ_CAPTION& req, LMRESPONSE& resp);
    // The check dialogs' answer from m_nDlgResult and m_bNoDisplay, with the
    // computer and user names when the box was ticked.
    void FillCheckResult(LMRESPONSE& resp);
    // Progress dialogs and reprint: dialogs/ProgressRequests.cpp.
    int DoTapeFeedRequest(const LMREQ_TAPEFEED& req, LMRESPONSE& resp);
    int DoPrintingRequest(const LMREQ_PRINTING& req, LMRESPONSE& resp);
    int DoPrinting2Request(const LMREQ_CAPTION& req, LMRESPONSE& resp);
    int DoEnableCancelRequest(const LMREQ_VALUE& req, LMRESPONSE& resp);
    int DoGetCancelRequest(LMRESPONSE& resp);
    int DoPrintCountRequest(const LMREQ_VALUE& req, LMRESPONSE& resp);
    int DoDakokuPrintRequest(LMRESPONSE& resp);
    int DoReprintRequest(const LMREQ_REPRINT& req, LMRESPONSE& resp);
    // Identity: link/Identity.cpp.
    int DoGetUserRequest(LMRESPONSE& resp);
    // Exit: mainwnd/MainWnd.cpp, beside the window's own end (OnLMTerminate).
    int DoExitRequest(LMRESPONSE& resp);
    // Viewer: viewer/ViewerRequests.cpp, with the viewer's notifications above.
    int DoViewerOpenRequest(const LMREQ_CAPTION& req, LMRESPONSE& resp);
    int DoViewerSendRequest(const LMREQ_VIEWER_SEND& req, LMRESPONSE& resp);
    int DoViewerStatusRequest(LMRESPONSE& resp);
    int DoViewerNotifyRequest(LMRESPONSE& resp);
    int DoViewerClosedRequest(LMRESPONSE& resp);

    // Dialog threads (main thread). A synchronous dialog's thread is started
    // and waited for without a time limit; false when the thread could not be
    // started.
    bool RunSyncDialog(UINT (*proc)(LPVOID)) {
        Step(ThreadStep::SyncStarting);
        std::unique_ptr<CWinThread> thread = AfxBeginThread(proc, this);
        if (!thread) return false;
        thread->Wait(INFINITE);
        Step(ThreadStep::SyncEnded);
        return true;
    }
    // The asynchronous ones (dialogs/AsyncDialog.cpp, with the hand-shake).
    // Starts the thread of a dialog published in `slot`, from the inputs the
    // fields hold now, records it, and waits (bounded) for the dialog to come
    // up. False when no thread could be started.
    bool StartAsyncDialog(UINT (*proc)(LPVOID), CDialogSlot& slot);
    // Called before any request is served: a start still waiting (the request
    // was sent to the main thread during that wait) is finished first, bounded.
    void FinishPendingStart();
    // The recorded asynchronous dialog thread's number (CNumberedThread); 0
    // when none. A request that waits for that thread takes the number before
    // its first send to a dialog: a request served inside such a send may
    // start another thread.
    uint64_t RecordedThread() const;
    // Waits, within `deadline`, for the dialog thread numbered `number` (0:
    // none), then forgets it; one still running is left to the window's end.
    // A thread recorded after it, by a start served meanwhile, stays recorded.
    void WaitRecordedThread(uint64_t number, const CDialogDeadline& deadline);
    // Before the object goes: ends every asynchronous dialog still up (also
    // those replaced by a later open, which no request waits for), and those
    // that come up from now on, and waits up to timeoutMs for all the dialog
    // threads started here. False when one of them still runs.
    bool EndDialogThreads(DWORD timeoutMs);
    // Closes the connection and the viewer's process handle (once); the
    // destructor's own work, also done for an object kept alive at exit
    // (mainwnd/MainWnd.cpp).
    void Close();

    // The fields the requests and dialog threads share, in their contract's order.
    CWindowIcons m_icons;  // the application icon at the window's DPI
    CSharedText m_strTitle;
    std::wstring m_strMessage;
    UINT m_nMsgBoxType = 0;
    int m_nDlgResult = 1;
    int m_bNoDisplay = 0;
    int m_nSetWidth = 0;
    int m_nLoadedWidth = 0;
    int m_bSetWidthMM = 0;
    int m_bLoadedWidthMM = 0;
    int m_bViewerClosed = 0;
    HWND m_hViewerWnd = nullptr;
    CHandle m_hViewerProcess;       // the last viewer started; closed by the destructor or a later launch
    std::wstring m_strViewerImage;  // the program the last successful launch started, by its full path
    int m_nViewerStatus = 0;
    CArray<tagLMMSG, tagLMMSG&> m_arrPending;
    int m_nPrintCount = 0;
    int m_nReprintChoice = 0;
    int m_nReprintPage = 0;
    uint64_t m_hServer = 0;
    // The recorded thread: the asynchronous dialog thread started last, until
    // a request has waited for it (WaitRecordedThread). "Recorded" means this
    // field wherever it is said.
    std::unique_ptr<CWinThread> m_pDlgThread;
    CAsyncStarts m_asyncStarts;     // our own bookkeeping beside it: starts handed over, pending, replaced threads
    CDialogSlot m_pTapeFeedDlg;     // a CTapeFeed
    CDialogSlot m_pPrintingDlg;     // a CPrinting
    CDialogSlot m_pDakokuPrintDlg;  // a CDakokuPrint
    std::wstring m_strServerName;
    int m_nFeedMode = 0;
    int m_bPrintingAlt = 0;

    // Our own state, beyond the fields above.

    // The message box goes without owner: the tape feed dialog it would have
    // been shown on does not answer (dialogs/MsgBoxRequest.cpp).
    bool m_bMsgBoxUnowned = false;

    // The thread that created the window (OnCreate), read by dialog threads
    // to tell the main thread's windows; atomic, as it is written while they may run.
    std::atomic<DWORD> m_nMainThreadId{0};

    // WM_CREATE's entry in the message table; calls OnCreate.
    LRESULT OnCreateMessage(WPARAM wParam, LPARAM lParam);

protected:
    bool OnWndMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r) override;
};
