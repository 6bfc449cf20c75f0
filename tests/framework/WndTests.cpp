// CWnd does not own its window: the object's end leaves the window as it is,
// while the window's end reaches the object and, for the application's main
// window, the application. The windows here are hidden children of the desktop.
#include <gtest/gtest.h>

#include <optional>

#include "framework/App.h"
#include "framework/Controls.h"
#include "framework/Wnd.h"

namespace {

constexpr UINT WM_PROBE = WM_APP + 1;
constexpr LRESULT kProbeAnswer = 0x2468;

// What a probe window's object saw; it outlives the object.
struct Seen {
    int probes = 0;
    int ncDestroys = 0;
};

class CProbeWnd : public CWnd {
public:
    explicit CProbeWnd(Seen& seen) : m_seen(seen) {}

protected:
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (message == WM_PROBE) {
            ++m_seen.probes;
            *pResult = kProbeAnswer;
            return true;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
    void PostNcDestroy() override { ++m_seen.ncDestroys; }

private:
    Seen& m_seen;
};

HWND CreateHidden(CWnd& wnd) {
    const RECT none{};
    return wnd.Create(nullptr, 0, none, ::GetDesktopWindow(), 0) ? wnd.m_hWnd : nullptr;
}

// Takes the quit messages out of this thread's queue; how many there were.
int TakeQuitMessages() {
    int count = 0;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) ++count;
    return count;
}

TEST(CWndTest, TheObjectsEndLeavesTheWindowAndTheWindowsEndReachesTheObject) {
    enum How { ObjectGoes, WindowDestroyed };
    struct Case {
        const char* name;
        How how;
        bool mainWindow;
    };
    const Case cases[] = {
        {"the object goes", ObjectGoes, false},
        {"the main window's object goes", ObjectGoes, true},
        {"the window is destroyed, then the object goes", WindowDestroyed, false},
        {"the main window is destroyed, then the object goes", WindowDestroyed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWinApp app;
        Seen seen;
        std::optional<CProbeWnd> wnd;
        wnd.emplace(seen);
        const HWND hWnd = CreateHidden(*wnd);
        ASSERT_NE(hWnd, nullptr);
        if (c.mainWindow) app.m_pMainWnd.store(&*wnd);
        EXPECT_EQ(::SendMessageW(hWnd, WM_PROBE, 0, 0), kProbeAnswer);
        if (c.how == WindowDestroyed) {
            EXPECT_TRUE(wnd->DestroyWindow());
            EXPECT_EQ(wnd->m_hWnd, nullptr);
        }
        wnd.reset();
        // Another object in the same memory, as freed memory is taken again: no
        // message of the old window may reach it.
        Seen stranger;
        wnd.emplace(stranger);

        EXPECT_EQ(app.m_pMainWnd.load(), nullptr) << "the application never refers to an object that went";
        // Only the main window's own end ends the application's loop.
        EXPECT_EQ(TakeQuitMessages(), c.how == WindowDestroyed && c.mainWindow ? 1 : 0);
        if (c.how == ObjectGoes) {
            EXPECT_TRUE(::IsWindow(hWnd)) << "the object does not own its window";
            EXPECT_EQ(::SendMessageW(hWnd, WM_PROBE, 0, 0), 0) << "only the default procedure answers now";
            EXPECT_TRUE(::DestroyWindow(hWnd));
            EXPECT_EQ(TakeQuitMessages(), 0);
        }
        EXPECT_FALSE(::IsWindow(hWnd));
        EXPECT_EQ(seen.probes, 1);
        EXPECT_EQ(seen.ncDestroys, c.how == WindowDestroyed ? 1 : 0);
        EXPECT_EQ(stranger.probes + stranger.ncDestroys, 0);
    }
}

TEST(CWndTest, ControlObjectsLeaveTheirControlsAsTheyAre) {
    Seen seen;
    CProbeWnd parent(seen);
    ASSERT_NE(CreateHidden(parent), nullptr);
    const auto makeChild = [&parent](LPCWSTR cls, DWORD style, UINT_PTR id) {
        return ::CreateWindowExW(0, cls, L"control", WS_CHILD | style, 0, 0, 80, 20, parent.m_hWnd,
                                 reinterpret_cast<HMENU>(id), ::GetModuleHandleW(nullptr), nullptr);
    };
    const HWND box = makeChild(L"BUTTON", BS_AUTOCHECKBOX, 1);
    const HWND label = makeChild(L"STATIC", SS_LEFT, 2);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(label, nullptr);
    {
        // Attached as a dialog attaches them, and gone before their controls.
        CButton button;
        CStatic text;
        button.m_hWnd = box;
        text.m_hWnd = label;
        button.SetCheck(BST_CHECKED);
        text.SetWindowText(L"kept");
    }
    EXPECT_TRUE(::IsWindow(box));
    EXPECT_TRUE(::IsWindow(label));
    EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    wchar_t text[16] = {};
    ::GetWindowTextW(label, text, 16);
    EXPECT_STREQ(text, L"kept");
    EXPECT_TRUE(parent.DestroyWindow());
    EXPECT_FALSE(::IsWindow(box));
}

}  // namespace
