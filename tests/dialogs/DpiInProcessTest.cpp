// The dialogs at other display scales than the bench's, in process with the
// monitor's resources. Under Wine one prefix has one DPI and every program
// counts as per-monitor aware, so the DPI seam (framework/Dpi.h) tells a
// dialog the DPI of its monitor and how it is scaled, and the test looks at
// what the dialog made of it: the sizes of its icons and, where the dialog
// scales itself, its layout. What the system does itself (the per-monitor v2
// dialog manager, the stretching of unaware programs) only Windows shows
// (docs/windows.md).
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/host/ProcessStats.h"
#include "dialogs/CheckDialog.h"
#include "dialogs/ReprintConfirm.h"
#include "framework/Dpi.h"
#include "framework/Icons.h"
#include "res/resource.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/Resources.h"
#include "tools/uiauto/UiAuto.h"

namespace {

// What the seam tells: the window's DPI, and whether the window is
// per-monitor v2 (the dialog manager scales it) or v1 (it scales itself).
std::atomic<UINT> g_dpi{USER_DEFAULT_SCREEN_DPI};
std::atomic<bool> g_v2{true};

UINT WINAPI SeamDpiForWindow(HWND) { return g_dpi.load(); }
DPI_AWARENESS_CONTEXT WINAPI SeamWindowContext(HWND) { return DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE; }
DPI_AWARENESS WINAPI SeamAwareness(DPI_AWARENESS_CONTEXT) { return DPI_AWARENESS_PER_MONITOR_AWARE; }
BOOL WINAPI SeamEqual(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT other) {
    return g_v2.load() && other == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2;
}
UINT SeamSystemDpi() { return USER_DEFAULT_SCREEN_DPI; }

// The seam in place for one scope; the platform's calls after.
class DpiSeam {
public:
    explicit DpiSeam(const DpiCalls& calls) : m_calls(calls) { SetDpiCalls(&m_calls); }
    ~DpiSeam() { SetDpiCalls(nullptr); }
    DpiSeam(const DpiSeam&) = delete;
    DpiSeam& operator=(const DpiSeam&) = delete;

private:
    DpiCalls m_calls;
};

HICON WindowIcon(HWND hWnd, WPARAM which) {
    return reinterpret_cast<HICON>(::SendMessageW(hWnd, WM_GETICON, which, 0));
}
// The check templates' warning sign: their first control.
HICON SignIcon(HWND dlg) {
    return reinterpret_cast<HICON>(::SendMessageW(::GetWindow(dlg, GW_CHILD), STM_GETICON, 0, 0));
}

RECT ClientRectOf(HWND child) {
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}
std::vector<RECT> ChildRects(HWND dlg) {
    std::vector<RECT> rects;
    for (HWND child = ::GetWindow(dlg, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        rects.push_back(ClientRectOf(child));
    return rects;
}
LONG FontHeight(HWND hWnd) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(::SendMessageW(hWnd, WM_GETFONT, 0, 0));
    return handle && ::GetObjectW(handle, sizeof font, &font) ? font.lfHeight : 0;
}
bool SameRect(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }
RECT Scaled(const RECT& r, UINT to, UINT from) {
    const auto s = [&](LONG v) { return static_cast<LONG>(::MulDiv(v, static_cast<int>(to), static_cast<int>(from))); };
    return {s(r.left), s(r.top), s(r.right), s(r.bottom)};
}

class DialogsAtOtherScales : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_resources.Get(), nullptr);
        // Wine has the per-DPI metrics; the seam keeps them.
        ASSERT_NE(PlatformDpiCalls().getSystemMetricsForDpi, FallbackDpiCalls().getSystemMetricsForDpi);
        g_dpi = USER_DEFAULT_SCREEN_DPI;
        g_v2 = true;
    }
    static DpiCalls PerMonitor() {
        return {&SeamDpiForWindow,  PlatformDpiCalls().getSystemMetricsForDpi,
                &SeamWindowContext, &SeamAwareness,
                &SeamEqual,         &SeamSystemDpi};
    }
    MonitorResources m_resources;
    ResourceScope m_scope{m_resources.Get()};
};

// A tape width check up on a thread of its own; Cancel when the object goes.
class RunningTapeCheck {
public:
    explicit RunningTapeCheck(const std::wstring& caption)
        : m_runner([caption] {
              CTapeCheck dlg(caption.c_str(), 263, 299, FALSE, FALSE, nullptr);
              return dlg.DoModalEx(nullptr);
          }),
          m_hWnd(uiauto::WaitForWindow(caption, 10000, ::GetCurrentProcessId())) {}
    ~RunningTapeCheck() {
        if (m_hWnd) ::SendMessageW(m_hWnd, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(m_runner.Wait(5000));
    }
    RunningTapeCheck(const RunningTapeCheck&) = delete;
    RunningTapeCheck& operator=(const RunningTapeCheck&) = delete;
    HWND Window() const { return m_hWnd; }

private:
    ModalRunner m_runner;
    HWND m_hWnd;
};

std::wstring Caption(const char* what, UINT dpi) {
    return L"DPI " + std::wstring(what, what + std::char_traits<char>::length(what)) + L" " + std::to_wstring(dpi) +
           L" " + std::to_wstring(::GetCurrentProcessId());
}

}  // namespace

// Big and small icon at SM_CXICON and SM_CXSMICON of the dialog's DPI, each
// icon 101 at that size, and the warning sign at the big size. With the
// dialog manager scaling (per-monitor v2) the dialog leaves its layout alone.
TEST_F(DialogsAtOtherScales, IconsComeAtTheSizesOfTheDialogsDpi) {
    const struct {
        UINT dpi;
        int big, small;
    } cases[] = {{96, 32, 16}, {120, 40, 20}, {144, 48, 24}, {192, 64, 32}};
    DpiSeam seam(PerMonitor());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        g_dpi = c.dpi;
        RunningTapeCheck run(Caption("icons", c.dpi));
        const HWND dlg = run.Window();
        ASSERT_NE(dlg, nullptr);
        const HICON big = WindowIcon(dlg, ICON_BIG), small = WindowIcon(dlg, ICON_SMALL);
        EXPECT_EQ(IconSizeOf(big).cx, c.big);
        EXPECT_EQ(IconSizeOf(big).cy, c.big);
        EXPECT_EQ(IconSizeOf(small).cx, c.small);
        EXPECT_EQ(IconSizeOf(small).cy, c.small);
        EXPECT_EQ(IconSizeOf(SignIcon(dlg)).cx, c.big);
        for (const auto& [icon, size] : {std::pair{big, c.big}, std::pair{small, c.small}}) {
            const HICON icon101 = static_cast<HICON>(
                ::LoadImageW(m_resources.Get(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
            EXPECT_EQ(PixelsOf(icon), PixelsOf(icon101)) << size << " pixels";
            if (icon101) ::DestroyIcon(icon101);
        }
        RECT client{}, mapped{0, 0, 175, 86};
        ::GetClientRect(dlg, &client);
        ::MapDialogRect(dlg, &mapped);
        EXPECT_TRUE(SameRect(client, mapped));
    }
}

// The base of every dialog does the same for a dialog without a warning sign.
TEST_F(DialogsAtOtherScales, EveryDialogTakesItsIconsFromTheCommonBase) {
    DpiSeam seam(PerMonitor());
    g_dpi = 144;
    const std::wstring caption = Caption("reprint", 144);
    ModalRunner runner([&] {
        CReprintConfirm dlg(caption, 3, nullptr);
        return dlg.DoModalEx(nullptr);
    });
    const HWND dlg = uiauto::WaitForWindow(caption, 10000, ::GetCurrentProcessId());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(IconSizeOf(WindowIcon(dlg, ICON_BIG)).cx, 48);
    EXPECT_EQ(IconSizeOf(WindowIcon(dlg, ICON_SMALL)).cx, 24);
    ::SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(runner.Wait(5000));
}

// A dialog shown again and again loads its icons once per DPI: every tape
// check at one DPI shows the very same three icons, the icons kept grow with
// the DPIs and not with the dialogs, and the process's handles, windows, GDI
// and USER objects stay flat (as the bench reads them; Wine answers 0 GDI and
// USER objects, Windows counts them).
TEST_F(DialogsAtOtherScales, DialogsShownAgainCreateNoIconsAndLeaveCountsFlat) {
    DpiSeam seam(PerMonitor());
    const UINT dpis[] = {96, 144};
    struct Seen {
        HICON big = nullptr, small = nullptr, sign = nullptr;
    } first[2];
    struct Counts {
        size_t kept = 0;
        lmbench::ProcessStats process;
    };
    const auto counts = [] { return Counts{KeptIconCount(), lmbench::ReadProcessStats(::GetCurrentProcessId())}; };
    constexpr int kCycles = 20;
    Counts warm{};
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        for (size_t d = 0; d < std::size(dpis); ++d) {
            SCOPED_TRACE(testing::Message() << "cycle " << cycle << ", " << dpis[d] << " DPI");
            g_dpi = dpis[d];
            RunningTapeCheck run(Caption("again", dpis[d]));
            const HWND dlg = run.Window();
            ASSERT_NE(dlg, nullptr);
            const Seen now{WindowIcon(dlg, ICON_BIG), WindowIcon(dlg, ICON_SMALL), SignIcon(dlg)};
            ASSERT_NE(now.big, nullptr);
            ASSERT_NE(now.sign, nullptr);
            if (cycle == 0) {
                first[d] = now;
                continue;
            }
            EXPECT_EQ(now.big, first[d].big);
            EXPECT_EQ(now.small, first[d].small);
            EXPECT_EQ(now.sign, first[d].sign);
        }
        // Counted once both dialogs of the cycle have ended.
        if (cycle == 1) warm = counts();
    }
    const Counts last = counts();
    ASSERT_TRUE(warm.process.ok && last.process.ok);
    EXPECT_EQ(last.kept, warm.kept);
    EXPECT_LE(last.process.handles, warm.process.handles);
    EXPECT_LE(last.process.windows, warm.process.windows);
    EXPECT_LE(last.process.gdiObjects, warm.process.gdiObjects);
    EXPECT_LE(last.process.userObjects, warm.process.userObjects);
}

// Per-monitor v1: the dialog manager laid the dialog out at the system DPI;
// on a monitor of another DPI the dialog scales itself as it comes up: its
// client area, every control and the controls' font.
TEST_F(DialogsAtOtherScales, WithoutTheSystemsScalingADialogScalesItselfAsItComesUp) {
    g_v2 = false;
    g_dpi = 144;
    DpiSeam seam(PerMonitor());
    RunningTapeCheck run(Caption("own", 144));
    const HWND dlg = run.Window();
    ASSERT_NE(dlg, nullptr);
    // Dialog units as the dialog manager turned them into pixels at 96 DPI.
    RECT units{0, 0, 4, 8};
    ::MapDialogRect(dlg, &units);
    const LONG bx = units.right, by = units.bottom;
    const auto at96 = [&](LONG x, LONG y, LONG cx, LONG cy) {
        const LONG left = ::MulDiv(x, bx, 4), top = ::MulDiv(y, by, 8);
        return RECT{left, top, left + ::MulDiv(cx, bx, 4), top + ::MulDiv(cy, by, 8)};
    };
    RECT client{};
    ::GetClientRect(dlg, &client);
    EXPECT_TRUE(SameRect(client, Scaled(RECT{0, 0, ::MulDiv(175, bx, 4), ::MulDiv(86, by, 8)}, 144, 96)));
    EXPECT_TRUE(SameRect(ClientRectOf(::GetDlgItem(dlg, IDOK)), Scaled(at96(34, 51, 50, 14), 144, 96)));
    EXPECT_TRUE(SameRect(ClientRectOf(::GetDlgItem(dlg, IDC_NODISPLAY)), Scaled(at96(39, 69, 95, 10), 144, 96)));
    EXPECT_EQ(FontHeight(::GetDlgItem(dlg, IDOK)), ::MulDiv(FontHeight(dlg), 144, 96));
    EXPECT_EQ(IconSizeOf(WindowIcon(dlg, ICON_BIG)).cx, 48);
}

// A move to a monitor of another DPI (WM_DPICHANGED). Per-monitor v1: the
// dialog takes the suggested rectangle, scales every control from its layout
// as made, and comes back to exactly that layout on the way back. Per-monitor
// v2: the dialog manager does the layout (not under Wine): the dialog only
// loads its icons again. Either way the icons follow.
TEST_F(DialogsAtOtherScales, AMoveToAnotherScaleScalesLayoutOrOnlyIcons) {
    for (const bool v2 : {false, true}) {
        SCOPED_TRACE(v2 ? "per-monitor v2" : "per-monitor v1");
        g_v2 = v2;
        g_dpi = 96;
        DpiSeam seam(PerMonitor());
        RunningTapeCheck run(Caption(v2 ? "move v2" : "move v1", 96));
        const HWND dlg = run.Window();
        ASSERT_NE(dlg, nullptr);
        RECT window{};
        ::GetWindowRect(dlg, &window);
        const std::vector<RECT> before = ChildRects(dlg);
        const LONG fontBefore = FontHeight(::GetDlgItem(dlg, IDOK));

        g_dpi = 144;
        RECT suggested = Scaled(window, 144, 96);
        ::SendMessageW(dlg, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(IconSizeOf(WindowIcon(dlg, ICON_BIG)).cx, 48);
        EXPECT_EQ(IconSizeOf(WindowIcon(dlg, ICON_SMALL)).cx, 24);
        EXPECT_EQ(IconSizeOf(SignIcon(dlg)).cx, 48);
        const std::vector<RECT> moved = ChildRects(dlg);
        ASSERT_EQ(moved.size(), before.size());
        RECT now{};
        ::GetWindowRect(dlg, &now);
        EXPECT_TRUE(SameRect(now, v2 ? window : suggested));
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i);
            // The warning sign takes the size of its icon.
            if (i == 0) continue;
            EXPECT_TRUE(SameRect(moved[i], v2 ? before[i] : Scaled(before[i], 144, 96)));
        }
        EXPECT_EQ(FontHeight(::GetDlgItem(dlg, IDOK)), v2 ? fontBefore : ::MulDiv(fontBefore, 144, 96));

        g_dpi = 96;
        ::SendMessageW(dlg, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&window));
        const std::vector<RECT> back = ChildRects(dlg);
        for (size_t i = 1; i < before.size(); ++i) EXPECT_TRUE(SameRect(back[i], before[i])) << i;
        EXPECT_EQ(IconSizeOf(WindowIcon(dlg, ICON_BIG)).cx, 32);
    }
}

// Where the system lacks the per-monitor functions: the system DPI for every
// window, metrics scaled from the system's, and a dialog that scales itself.
TEST(DpiFallbacks, SystemDpiAndScaledMetricsWhereThePerMonitorFunctionsAreMissing) {
    DpiCalls none = FallbackDpiCalls();
    none.getSystemDpi = [] { return 120u; };
    DpiSeam seam(none);
    EXPECT_EQ(WindowDpi(::GetDesktopWindow()), 120u);
    EXPECT_EQ(SystemDpi(), 120u);
    EXPECT_EQ(MetricForDpi(SM_CXICON, 120), ::GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(MetricForDpi(SM_CXICON, 240), 2 * ::GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(MetricForDpi(SM_CXSMICON, 180), ::MulDiv(::GetSystemMetrics(SM_CXSMICON), 180, 120));
    EXPECT_EQ(DialogScalingOf(::GetDesktopWindow()), DialogScaling::Own);
}

// Who scales a dialog, by the awareness of its window.
TEST(DpiFallbacks, WhoScalesADialogFollowsItsAwareness) {
    static std::atomic<DPI_AWARENESS> awareness{DPI_AWARENESS_UNAWARE};
    const struct {
        DPI_AWARENESS awareness;
        bool v2;
        DialogScaling scaling;
    } cases[] = {
        {DPI_AWARENESS_UNAWARE, false, DialogScaling::None},
        {DPI_AWARENESS_SYSTEM_AWARE, false, DialogScaling::None},
        {DPI_AWARENESS_PER_MONITOR_AWARE, false, DialogScaling::Own},
        {DPI_AWARENESS_PER_MONITOR_AWARE, true, DialogScaling::System},
    };
    DpiCalls calls = FallbackDpiCalls();
    calls.getWindowDpiAwarenessContext = &SeamWindowContext;
    calls.getAwarenessFromDpiAwarenessContext = [](DPI_AWARENESS_CONTEXT) { return awareness.load(); };
    calls.areDpiAwarenessContextsEqual = &SeamEqual;
    calls.getSystemDpi = &SeamSystemDpi;
    DpiSeam seam(calls);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.awareness));
        awareness = c.awareness;
        g_v2 = c.v2;
        EXPECT_EQ(DialogScalingOf(::GetDesktopWindow()), c.scaling);
    }
    g_v2 = true;
}
