// A small UI-automation layer for tests and the driver: finds top-level windows
// by caption, reads controls, presses buttons and keys as a user would, and
// takes pictures of windows as they look on screen.
//
// Every call that waits takes its bound in milliseconds; nothing here waits
// without one. Windows may belong to any process: reads go through
// SendMessageTimeout so a hung target cannot hang the caller.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace uiauto {

// ---- Physical pixels (PhysicalPixels.cpp) ----

// While it lives, the calling thread sees windows and the screen in physical
// pixels (per-monitor DPI aware, v2 where the system has it), whatever the
// program's manifest says. On Windows a DPI-unaware program sees the
// rectangles of other programs' windows scaled to 96 DPI and reads the screen
// stretched: its pictures would be blurred and cut, its clicks off the mark.
// CaptureWindow and ClickButton hold one. Before Windows 10 1607 a thread has
// no awareness of its own and nothing changes (the program's manifest rules).
class PhysicalPixels {
public:
    PhysicalPixels() noexcept;
    ~PhysicalPixels();
    PhysicalPixels(const PhysicalPixels&) = delete;
    PhysicalPixels& operator=(const PhysicalPixels&) = delete;
    // True when the thread's awareness was switched (and is put back at the end).
    bool Switched() const noexcept { return m_previous != nullptr; }

private:
    DPI_AWARENESS_CONTEXT m_previous = nullptr;
};

// ---- Finding windows (WindowFind.cpp) ----

// Visible top-level windows (dialogs and message boxes included) whose caption
// equals `caption` exactly; of process `pid` only when pid is not 0.
std::vector<HWND> FindWindows(const std::wstring& caption, DWORD pid = 0);

// Polls FindWindows until one window appears; nullptr on time-out.
HWND WaitForWindow(const std::wstring& caption, DWORD timeoutMs, DWORD pid = 0);

// True once `hwnd` is destroyed or hidden; false on time-out.
bool WaitForWindowGone(HWND hwnd, DWORD timeoutMs);

// The text of a window or of the dialog's control `id` (WM_GETTEXT, bounded);
// empty when the window does not exist or does not answer.
std::wstring WindowText(HWND hwnd);
std::wstring ControlText(HWND dlg, int id);

bool IsControlEnabled(HWND dlg, int id);
// BM_GETCHECK of the control: BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE;
// -1 when the control does not exist or does not answer.
int CheckState(HWND dlg, int id);

bool IsTopmost(HWND hwnd);  // WS_EX_TOPMOST
HWND Owner(HWND hwnd);      // GetWindow(GW_OWNER)
bool IsForeground(HWND hwnd);

// ---- Input (Input.cpp) ----

// Makes `hwnd` the foreground window and raises it to the top of its band
// (ordinary or topmost), with the steps Windows needs when the caller is not
// the foreground process. True when, within timeoutMs, GetForegroundWindow()
// is `hwnd` and no window other than topmost ones (for an ordinary window)
// and its own owned windows lies over it.
bool BringToForeground(HWND hwnd, DWORD timeoutMs = 1000);

// How ClickButton pressed the button.
enum class ClickMethod { None, MouseInput, PostedClick };

// Presses the dialog's button `id` as a user would: the dialog is brought to
// the foreground and a real mouse click (SendInput) goes to the centre of the
// control; the click counts when the button showed pushed and released. When
// that is impossible (the window cannot be brought forward, another window
// lies over the point, the input never reached the button), BM_CLICK is
// posted instead. False when the control or its dialog is missing, hidden or
// disabled, or a posted click left a check box unchanged. `how`, when given,
// receives the way that was used.
bool ClickButton(HWND dlg, int id, ClickMethod* how = nullptr);

// Presses key `vk` (with Alt held when `alt`, Shift when `shift`) in the
// dialog as a user would: the dialog is brought to the foreground and the key
// goes through SendInput. False, without sending anything, when the dialog
// could not be made the foreground window; false when the input was not
// accepted.
bool PressKey(HWND dlg, WORD vk, bool alt = false, bool shift = false);

// The window that has the keyboard focus on the thread of `window`
// (GetGUIThreadInfo); nullptr when that thread has none.
HWND FocusOfThread(HWND window);

// ---- Pictures (Capture.cpp, ImageCompare.cpp) ----

// A picture as 32-bit pixels 0xAARRGGBB (BGRA in memory), rows top-down.
struct Image {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
};

// Takes the window as it looks on screen, caption and frame included: the
// window is brought to the foreground (its caption then drawn active, see
// Capture.cpp), then the screen is read over its window rectangle until two
// reads in a row agree (painting has settled) or settleMs has passed. False
// when the window is not visible, lies partly off the screen, or another
// window covers part of it.
bool CaptureWindow(HWND hwnd, Image& out, DWORD settleMs = 1500);

// PNG files through the Windows Imaging Component. SavePng writes opaque
// 32-bit BGRA; LoadPng converts any PNG to 32-bit BGRA.
bool SavePng(const Image& img, const std::wstring& path);
bool LoadPng(const std::wstring& path, Image& out);

// CaptureWindow + SavePng.
bool SaveWindowPng(HWND hwnd, const std::wstring& path);

struct ImageDiff {
    bool sizeMismatch = false;  // sizes differ; no pixels were compared
    size_t differing = 0;       // pixels where some channel differs by more than the tolerance
    size_t total = 0;           // pixels compared
    int maxChannelDelta = 0;    // largest per-channel difference seen (0..255)
    double Fraction() const { return total ? double(differing) / double(total) : 0.0; }
    bool Same() const { return !sizeMismatch && differing == 0; }
};

// Compares two pictures pixel by pixel over the R, G, B and A channels; a
// pixel differs when any channel differs by more than channelTolerance.
ImageDiff Compare(const Image& a, const Image& b, int channelTolerance);

// The colours of a colour scheme, and whether a picture keeps to them: a
// pixel keeps to the scheme when it is one of its colours or a blend of two
// of them (anti-aliased text, a caption's gradient): each channel between
// those two colours' (sub-pixel anti-aliasing blends each channel on its own),
// within `tolerance`. The colours `alone` count too, on their own but not in
// blends. Pixels inside `excluded` (icons, in the picture's coordinates) are
// not looked at.
struct ForeignPixels {
    size_t count = 0;     // pixels that are neither a scheme colour nor a blend of two
    size_t looked = 0;    // pixels looked at
    POINT first{-1, -1};  // the first such pixel
    uint32_t colour = 0;  // its colour, 0xAARRGGBB
};
ForeignPixels FindForeignPixels(const Image& img, const std::vector<COLORREF>& scheme,
                                const std::vector<COLORREF>& alone, const std::vector<RECT>& excluded, int tolerance);

// ---- Accessibility (Accessible.cpp) ----

// What the system's accessibility proxy (oleacc) gives for one object.
struct AccessibleItem {
    std::wstring name;
    std::wstring shortcut;  // the keyboard shortcut, "Alt+C"
    long role = 0;          // ROLE_SYSTEM_...
    long state = 0;         // STATE_SYSTEM_...
    HWND hwnd = nullptr;    // the window behind it, when it is one
};

// Reads `window` through AccessibleObjectFromWindow(OBJID_CLIENT): the object
// itself into `self` and its children, in the order the proxy gives them
// (which is what a screen reader reads), into `children`. A child that is a
// window is read through that window's own client object. False when the
// proxy cannot be had. The caller has COM initialised.
bool ReadAccessible(HWND window, AccessibleItem& self, std::vector<AccessibleItem>& children);

// A window's text as a name: the accessibility proxies drop the '&' that marks
// an access key ("&&" stands for one '&').
std::wstring TextAsName(const std::wstring& text);

// Watches EVENT_OBJECT_NAMECHANGE system-wide from a thread of its own
// (WinEvent hooks out of context are called on the hooking thread's message
// loop). While it lives, every event is recorded with the window it names.
class NameChangeWatch {
public:
    NameChangeWatch();
    ~NameChangeWatch();
    NameChangeWatch(const NameChangeWatch&) = delete;
    NameChangeWatch& operator=(const NameChangeWatch&) = delete;
    // True when the hook is in place.
    bool Ok() const noexcept { return ok_; }
    // Waits until an event for `hwnd` has been recorded since the last call
    // that took one; true when one came within timeoutMs, and it is taken.
    bool WaitFor(HWND hwnd, DWORD timeoutMs);
    // Drops every event recorded so far.
    void Clear();

    struct State;  // Accessible.cpp

private:
    std::unique_ptr<State> state_;  // shared with the hook's thread until it ends
    bool ok_ = false;
};

}  // namespace uiauto
