/*
 * Registers the application object in a file-wide pointer while it lives and drives it through
 * start-up, message loop and exit. The entry reads that pointer, so the object must exist first.
 */
#include "framework/App.h"

#include "framework/ResourceModule.h"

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
    // GetMessageW gives -1 on failure, so an error ends the loop as WM_QUIT does.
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
        // FALSE: the application has ended its main window itself, as its owner.
        return app->InitInstance() ? app->Run() : app->ExitInstance();
    } catch (...) {
        return 0;
    }
}
