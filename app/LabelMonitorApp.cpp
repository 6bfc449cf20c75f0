#include "app/LabelMonitorApp.h"

#include <memory>

#include "mainwnd/MainWnd.h"

CLabelMonitorApp ZIVAVEvu;

BOOL CLabelMonitorApp::InitInstance() {
    CWinApp::InitInstance();

    // The whole command line, unparsed, names the server.
    LPCWSTR commandLine = ::GetCommandLineW();
    if (commandLine == nullptr || ::lstrlenW(commandLine) <= 0) return FALSE;

    auto mainWnd = std::make_unique<CMainWnd>(commandLine);
    const RECT none{};
    // A hidden child of the desktop: never visible, it only receives messages.
    if (mainWnd->Create(nullptr, 0, none, ::GetDesktopWindow(), 0) == TRUE) {
        m_pMainWnd.store(mainWnd.get());
        MSG msg;
        // Filtered on the main window while it exists; once destroyed its
        // handle is null and the quit message is taken like any other.
        while (::GetMessageW(&msg, mainWnd->m_hWnd, 0, 0) == 1) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // The loop may end with the window alive (a retrieval error): never
    // leave the application referring to an object about to go.
    CWnd* expected = mainWnd.get();
    m_pMainWnd.compare_exchange_strong(expected, nullptr);
    if (!mainWnd->EndDialogThreads(kDialogThreadsEndMs)) {
        // A dialog thread that outlasted the bound still refers to the object:
        // it stays until the process ends, with its connection closed.
        mainWnd->Close();
        static_cast<void>(mainWnd.release());
    }
    // Otherwise the destructor closes the connection and the viewer process handle.
    return FALSE;
}
