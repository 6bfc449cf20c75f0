// The main window object owns its window: the object's end ends the window,
// and the application no longer refers to it. The window runs in this process
// over the recording double of the link, which registers any window: this
// program is built into the double's folder, so the link it loads is the double.
#include <gtest/gtest.h>

#include "app/LabelMonitorApp.h"
#include "mainwnd/MainWnd.h"

namespace {

TEST(MainWndEnd, TheObjectEndsItsWindow) {
    for (const bool asMainWindow : {false, true}) {
        SCOPED_TRACE(asMainWindow ? "the application's main window" : "an object alone");
        HWND hWnd = nullptr;
        {
            CMainWnd wnd(L"srv");
            const RECT none{};
            ASSERT_EQ(wnd.Create(nullptr, 0, none, ::GetDesktopWindow(), 0), TRUE);
            hWnd = wnd.m_hWnd;
            if (asMainWindow) ZIVAVEvu.m_pMainWnd.store(&wnd);
        }
        EXPECT_FALSE(::IsWindow(hWnd));
        EXPECT_EQ(ZIVAVEvu.m_pMainWnd.load(), nullptr);
        // The end of the application's main window posts the quit message; taken here.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
}

}  // namespace
