// The check dialogs' initialisation, in-process with the monitor's own
// resources: the thread body runs on a worker thread of this test, under a
// hook of the test's that looks at the dialog when it announces itself.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "CoreSupport.h"
#include "TestThreads.h"
#include "dialogs/CheckThreads.h"
#include "link/RequestCodes.h"
#include "res/resource.h"
#include "tests/support/Process.h"
#include "uiauto/UiAuto.h"

using namespace checktest;

namespace {

// What the dialog showed when it sent WM_LM_DIALOGSHOWN, and how often it did.
struct Announced {
    std::mutex lock;
    int count = 0;
    std::wstring caption, setWidth, loadedWidth;
} g_announced;

std::wstring TextOf(HWND hWnd) {
    wchar_t text[260] = {};
    ::GetWindowTextW(hWnd, text, 260);
    return text;
}

LRESULT CALLBACK AnnounceWatcher(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && msg && msg->message == WM_LM_DIALOGSHOWN) {
        std::lock_guard guard(g_announced.lock);
        ++g_announced.count;
        g_announced.caption = TextOf(msg->hwnd);
        g_announced.setWidth = TextOf(::GetDlgItem(msg->hwnd, IDC_SETWIDTH));
        g_announced.loadedWidth = TextOf(::GetDlgItem(msg->hwnd, IDC_LOADEDWIDTH));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

HICON IconOf(HWND hWnd, WPARAM which) {
    return reinterpret_cast<HICON>(::SendMessageW(hWnd, WM_GETICON, which, 0));
}

// The colour pixels of an icon (icons loaded twice are distinct handles with
// the same picture); empty when there is no icon.
std::vector<uint8_t> PixelsOf(HICON icon) {
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info)) return {};
    std::vector<uint8_t> bits;
    BITMAP bm{};
    if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof bm, &bm)) {
        bits.resize(static_cast<size_t>(bm.bmWidthBytes) * bm.bmHeight);
        ::GetBitmapBits(info.hbmColor, static_cast<LONG>(bits.size()), bits.data());
    }
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return bits;
}

class CheckDialogInit : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring exe = ModuleDir() + L"LabelMonitor.exe";
        m_module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr);
        m_scope = std::make_unique<ResourceScope>(m_module);
    }
    void TearDown() override {
        m_scope.reset();
        if (m_module) ::FreeLibrary(m_module);
    }
    HMODULE m_module = nullptr;
    std::unique_ptr<ResourceScope> m_scope;
};

struct BodyCase {
    int32_t code;
    AFX_THREADPROC proc;
    const wchar_t* setWidth;  // what 2001 shows when the dialog announces itself ("" when it has none)
    const wchar_t* loadedWidth;
};

// Each dialog announces itself once, with its caption and (tape width check)
// both widths already in place, and carries the application icon as its big
// and small icon.
TEST_F(CheckDialogInit, AnnouncesOnceWithCaptionWidthsAndIcon) {
    const BodyCase cases[] = {
        {LMCMD_TAPECHECK, &TapeCheckThreadProc, L"24mm", L"36mm"},
        {LMCMD_DAKOKUCHECK, &DakokuCheckThreadProc, L"", L""},
        {LMCMD_SUMIJICHECK, &SumijiCheckThreadProc, L"", L""},
    };
    const HICON appIcon = ::LoadIconW(m_module, MAKEINTRESOURCEW(IDR_MAINFRAME));
    const std::vector<uint8_t> appPixels = PixelsOf(appIcon);
    ASSERT_FALSE(appPixels.empty());
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.code);
        MainWndScope scope;
        const std::wstring caption = L"初期化 " + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                     std::to_wstring(c.code);
        scope.wnd.m_strTitle.Set(caption);
        scope.wnd.m_nSetWidth = 263;
        scope.wnd.m_nLoadedWidth = 264;
        {
            std::lock_guard guard(g_announced.lock);
            g_announced.count = 0;
            g_announced.caption.clear();
        }
        Worker dialogThread([&] {
            // Installed before the body's own hook, so it runs after it.
            const HHOOK watcher =
                ::SetWindowsHookExW(WH_CALLWNDPROC, &AnnounceWatcher, nullptr, ::GetCurrentThreadId());
            c.proc(&scope.wnd);
            if (watcher) ::UnhookWindowsHookEx(watcher);
        });
        const HWND dlg = uiauto::WaitForWindow(caption, 10000, ::GetCurrentProcessId());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(IconOf(dlg, ICON_BIG), IconOf(dlg, ICON_SMALL));
        EXPECT_EQ(PixelsOf(IconOf(dlg, ICON_BIG)), appPixels);
        EXPECT_TRUE(uiauto::PressKey(dlg, VK_RETURN));
        ASSERT_TRUE(dialogThread.Wait(5000));
        EXPECT_EQ(scope.wnd.m_nDlgResult, IDOK);
        EXPECT_EQ(scope.wnd.m_bNoDisplay, 0);
        std::lock_guard guard(g_announced.lock);
        EXPECT_EQ(g_announced.count, 1);
        EXPECT_EQ(g_announced.caption, caption);
        EXPECT_EQ(g_announced.setWidth, c.setWidth);
        EXPECT_EQ(g_announced.loadedWidth, c.loadedWidth);
    }
}

}  // namespace
