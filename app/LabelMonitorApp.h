// The application object: the monitor's whole working life runs inside InitInstance.
#pragma once
#include <windows.h>

#include <atomic>

#include "framework/App.h"

class CLabelMonitorApp : public CWinApp {
public:
    CLabelMonitorApp() noexcept = default;
    BOOL InitInstance() override;

    // The call-window hook most recently installed by a dialog thread: one slot
    // shared by all dialog threads (they take and empty it with an exchange).
    std::atomic<HHOOK> m_hHook{nullptr};
};

// The one application object.
extern CLabelMonitorApp ZIVAVEvu;
