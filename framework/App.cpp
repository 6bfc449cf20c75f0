#include "framework/App.h"

#include "framework/ResourceModule.h"
#include "framework/Wnd.h"

namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp() noexcept { g_pApp = this; }

CWinApp::~CWinApp() {
    if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    AfxSelectResourceModule();
    return TRUE;
}

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return ExitInstance();
}

CWinApp* AfxGetApp() noexcept { return g_pApp; }

int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app) return 0;
    try {
        if (app->InitInstance()) return app->Run();
        // No loop of our own: a main window still referenced would be
        // destroyed here, then the exit path runs.
        if (CWnd* wnd = app->m_pMainWnd.exchange(nullptr)) wnd->DestroyWindow();
        return app->ExitInstance();
    } catch (...) {
        return 0;
    }
}
