// In-process support: the main window object as dialog threads and hooks see
// it, and the resource module switched for one scope.
#pragma once
#include <windows.h>

#include "app/LabelMonitorApp.h"
#include "framework/ResourceModule.h"
#include "link/RequestCodes.h"
#include "mainwnd/MainWnd.h"
#include "tests/support/Resources.h"
#include "tests/support/Spooler.h"

#include <cstring>
#include <string>

namespace checktest {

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

}  // namespace checktest
