// In-process support: the main window object as dialog threads and hooks see
// it, a check request served as the dispatcher would, and threads that stand
// for a recorded dialog thread.
#pragma once
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/LabelMonitorApp.h"
#include "framework/Handle.h"
#include "framework/ResourceModule.h"
#include "framework/Thread.h"
#include "link/RequestCodes.h"
#include "mainwnd/MainWnd.h"
#include "tests/support/Resources.h"
#include "tests/support/Spooler.h"

// A main window object without a connection (an empty server name opens
// none), made the application's main window while the scope lasts.
class MainWndScope {
public:
    MainWndScope() : wnd(L"") { ZIVAVEvu.m_pMainWnd.store(&wnd); }
    ~MainWndScope() { ZIVAVEvu.m_pMainWnd.store(nullptr); }
    MainWndScope(const MainWndScope&) = delete;
    MainWndScope& operator=(const MainWndScope&) = delete;

    CMainWnd wnd;
};

// Serves one check request on this thread, as the dispatcher would; the tape
// width check gets the widths 263 and 264 as tape codes.
inline int ServeCheck(CMainWnd& wnd, int32_t code, const std::wstring& caption, LMRESPONSE& resp) {
    std::memset(&resp, 0, sizeof resp);
    if (code == LMCMD_TAPECHECK) {
        auto req = MakeRequest<LMREQ_TAPECHECK>(code);
        SetSlot(req.szCaption, caption);
        req.nSetWidth = 263;
        req.nLoadedWidth = 264;
        return wnd.DoTapeCheckRequest(req, resp);
    }
    auto req = MakeRequest<LMREQ_CAPTION>(code);
    SetSlot(req.szText, caption);
    return code == LMCMD_DAKOKUCHECK ? wnd.DoDakokuCheckRequest(req, resp) : wnd.DoSumijiCheckRequest(req, resp);
}

// Threads that do nothing until released (at the latest when the object goes,
// or after kParkedMs), standing for a recorded asynchronous dialog thread.
class ParkedThread {
public:
    static constexpr DWORD kParkedMs = 10000;

    ParkedThread() = default;
    ~ParkedThread() { ::SetEvent(m_release.Get()); }
    ParkedThread(const ParkedThread&) = delete;
    ParkedThread& operator=(const ParkedThread&) = delete;
    // Starts one more parked thread; null when it cannot be started.
    std::unique_ptr<CWinThread> Start() { return AfxBeginThread(&ThreadProc, m_release.Get()); }

private:
    static UINT ThreadProc(LPVOID release) {
        ::WaitForSingleObject(static_cast<HANDLE>(release), kParkedMs);
        return 0;
    }
    CHandle m_release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};
