#include "dialogs/CheckThreads.h"

#include <string>

#include "dialogs/CheckDialog.h"
#include "dialogs/Foreground.h"
#include "dialogs/TapeCheck.h"
#include "mainwnd/MainWnd.h"

namespace {

// Runs the attempts; makeDialog(title, owner) builds a fresh dialog each time.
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

HWND CheckDialogOwner(const CMainWnd& wnd, CheckOwnerRule rule, int attempt) {
    return rule == CheckOwnerRule::Foreground && attempt < 3 ? ForegroundOwner(wnd) : nullptr;
}

UINT TapeCheckThreadProc(LPVOID pParam) {
    CMainWnd& wnd = *static_cast<CMainWnd*>(pParam);
    RunCheckAttempts(wnd, CheckOwnerRule::None, [&wnd](const std::wstring& title, HWND owner) {
        return CTapeCheck(title.c_str(), wnd.m_nSetWidth, wnd.m_nLoadedWidth, wnd.m_bSetWidthMM,
                          wnd.m_bLoadedWidthMM, owner);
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
