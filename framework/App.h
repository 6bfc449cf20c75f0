// The application object: start-up and exit around InitInstance.
//
// How it works: exactly one object derived from CWinApp exists, as a static,
// before the process entry runs. The entry (AfxWinMain) calls InitInstance; when
// that returns TRUE it runs a plain message loop, and in every case it calls
// ExitInstance and returns its result as the exit code.
#pragma once
#include <windows.h>
#include <atomic>

class CWnd;

class CWinApp {
public:
    CWinApp() noexcept;
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The base initialisation: selects the resource module (a language
    // resource library beside the executable, when one loads).
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();

    // The main window. Set by the application, which owns it and ends it;
    // cleared by the window object when its window is destroyed or the object
    // goes. Read by other threads, hence atomic.
    std::atomic<CWnd*> m_pMainWnd{nullptr};
};

// The one application object, or null before it is constructed.
CWinApp* AfxGetApp() noexcept;

// The process entry's body (wWinMain calls it).
int AfxWinMain();
