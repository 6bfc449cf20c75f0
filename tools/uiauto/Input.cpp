// Pressing buttons and keys as a user would: the target window is brought to
// the foreground and real input goes in through SendInput, so the target sees
// the same messages, focus changes and default-button handling a person causes.
//
// How a click is confirmed: a button takes the pushed state (BM_GETSTATE) when
// the mouse goes down on it and drops it when the mouse comes up. ClickButton
// sends the button-down, waits (bounded) until the button shows pushed, then
// sends the button-up and waits until it no longer does. A button that never
// shows pushed did not get the input (covered, input blocked), and only then is
// BM_CLICK posted instead, so a button is never pressed twice.
#include "tools/uiauto/UiAuto.h"

namespace uiauto {
namespace {

constexpr UINT kMessageTimeoutMs = 2000;
constexpr DWORD kPressTimeoutMs = 2000;  // for the target to take one input event
constexpr DWORD kPollMs = 10;
constexpr DWORD kStableMs = 60;  // how long the foreground must hold to count

bool Deadline(ULONGLONG deadline) { return GetTickCount64() >= deadline; }

// BM_GETSTATE, bounded; -1 when the button is gone or does not answer.
LRESULT ButtonState(HWND ctrl) {
    DWORD_PTR state = 0;
    if (!SendMessageTimeoutW(ctrl, BM_GETSTATE, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kMessageTimeoutMs, &state))
        return -1;
    return static_cast<LRESULT>(state);
}

// Waits until the button's pushed state is `pushed`; a button that is gone
// counts as released.
bool WaitPushed(HWND ctrl, bool pushed, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const LRESULT state = ButtonState(ctrl);
        if (state < 0) return !pushed;
        if (((state & BST_PUSHED) != 0) == pushed) return true;
        if (Deadline(deadline)) return false;
        Sleep(kPollMs);
    }
}

bool SendOne(INPUT in) { return SendInput(1, &in, sizeof(INPUT)) == 1; }

INPUT MouseInput(DWORD flags, LONG dx = 0, LONG dy = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = dx;
    in.mi.dy = dy;
    in.mi.dwFlags = flags;
    return in;
}

// Mouse move to screen point `pt`, in the 0..65535 coordinates SendInput
// takes over the whole virtual screen.
INPUT MoveTo(POINT pt) {
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const LONG dx = MulDiv(pt.x - vx, 65535, vw > 1 ? vw - 1 : 1);
    const LONG dy = MulDiv(pt.y - vy, 65535, vh > 1 ? vh - 1 : 1);
    return MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK, dx, dy);
}

// Button kinds whose check state a click changes by itself.
bool IsAutoToggle(HWND ctrl) {
    switch (GetWindowLongPtrW(ctrl, GWL_STYLE) & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON: return true;
    default: return false;
    }
}

// A real click at the centre of `ctrl`. True when the button showed pushed and
// then released; false when the input could not be sent or never reached it.
bool MouseClick(HWND dlg, HWND ctrl) {
    if (!BringToForeground(dlg)) return false;
    // The control's rectangle, the hit test and the input's screen in one scale.
    const PhysicalPixels physical;
    RECT rc;
    if (!GetWindowRect(ctrl, &rc)) return false;
    const POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    // The point must show this control, not a window lying over it.
    if (WindowFromPoint(centre) != ctrl) return false;
    if (!SendOne(MoveTo(centre))) return false;
    if (!SendOne(MouseInput(MOUSEEVENTF_LEFTDOWN))) return false;
    const bool reached = WaitPushed(ctrl, true, kPressTimeoutMs);
    // Release in every case, so the mouse button is never left down.
    const bool released = SendOne(MouseInput(MOUSEEVENTF_LEFTUP));
    return reached && released && WaitPushed(ctrl, false, kPressTimeoutMs);
}

bool IsExtendedKey(WORD vk) {
    static constexpr WORD kExtended[] = {VK_RIGHT, VK_LEFT,     VK_UP,     VK_DOWN,    VK_HOME,
                                         VK_END,   VK_PRIOR,    VK_NEXT,   VK_INSERT,  VK_DELETE,
                                         VK_RMENU, VK_RCONTROL, VK_DIVIDE, VK_NUMLOCK, VK_APPS};
    for (WORD k : kExtended)
        if (k == vk) return true;
    return false;
}

INPUT Key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    return in;
}

bool OwnedBy(HWND window, HWND owner) {
    for (HWND w = GetWindow(window, GW_OWNER); w; w = GetWindow(w, GW_OWNER))
        if (w == owner) return true;
    return false;
}

// True when no visible window that could be below `hwnd` lies over it: above
// it in the z-order are only topmost windows (if it is not topmost itself)
// and its own owned windows.
bool OnTopOfItsBand(HWND hwnd) {
    RECT rc, other, overlap;
    if (!GetWindowRect(hwnd, &rc)) return false;
    const bool topmost = IsTopmost(hwnd);
    for (HWND above = GetWindow(hwnd, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        if (!IsWindowVisible(above) || (!topmost && IsTopmost(above)) || OwnedBy(above, hwnd)) continue;
        if (GetWindowRect(above, &other) && IntersectRect(&overlap, &rc, &other)) return false;
    }
    return true;
}

}  // namespace

bool BringToForeground(HWND hwnd, DWORD timeoutMs) {
    if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) return false;
    if (IsIconic(hwnd)) ShowWindowAsync(hwnd, SW_RESTORE);
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // Foreground and on top, and still so a little later: Wine makes a
    // window of another thread the foreground without raising it and does
    // the rest of the activation on that thread afterwards, and a window
    // activated just before can still raise itself over this one.
    auto settled = [&](DWORD ms) {
        const ULONGLONG until = GetTickCount64() + ms;
        ULONGLONG goodSince = 0;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (GetForegroundWindow() == hwnd && OnTopOfItsBand(hwnd)) {
                if (!goodSince) {
                    goodSince = now;
                    DWORD_PTR ignored = 0;  // let the window's thread catch up
                    SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kMessageTimeoutMs,
                                        &ignored);
                } else if (now - goodSince >= kStableMs) {
                    return true;
                }
            } else {
                goodSince = 0;
            }
            if (now >= until || Deadline(deadline)) return false;
            Sleep(kPollMs);
        }
    };
    for (;;) {
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Plain request first: enough whenever the caller may set the
        // foreground (it is the foreground process, or the lock is off).
        SetForegroundWindow(hwnd);
        if (settled(250)) return true;
        // Windows refuses a process that is not in the foreground (a console
        // driver usually is not); sharing input state with the foreground
        // thread for the call lifts that. Wine leaves no foreground window
        // after this sequence, hence the plain request again afterwards.
        const DWORD self = GetCurrentThreadId();
        const DWORD fgThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
        const bool attached = fgThread && fgThread != self && AttachThreadInput(self, fgThread, TRUE);
        BringWindowToTop(hwnd);
        SetForegroundWindow(hwnd);
        if (attached) AttachThreadInput(self, fgThread, FALSE);
        SetForegroundWindow(hwnd);
        if (settled(250)) return true;
        if (Deadline(deadline)) return false;
    }
}

bool ClickButton(HWND dlg, int id, ClickMethod* how) {
    if (how) *how = ClickMethod::None;
    HWND ctrl = GetDlgItem(dlg, id);
    // A user can press only a button that is shown, enabled and in an enabled
    // window (a dialog disabled by a message box over it takes no clicks).
    if (!ctrl || !IsWindowVisible(ctrl) || !IsWindowEnabled(ctrl) || !IsWindowEnabled(dlg)) return false;
    const bool toggles = IsAutoToggle(ctrl);
    const int before = toggles ? CheckState(dlg, id) : 0;
    if (MouseClick(dlg, ctrl)) {
        if (how) *how = ClickMethod::MouseInput;
        return true;
    }
    // The real click did not reach the button: post the click message, which
    // the button handles like a click whatever covers it or has the focus.
    if (!PostMessageW(ctrl, BM_CLICK, 0, 0)) return false;
    if (how) *how = ClickMethod::PostedClick;
    // A check box, or a radio button not yet chosen, shows whether the posted
    // click arrived; other buttons give no sign.
    const bool chosenRadio =
        (GetWindowLongPtrW(ctrl, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && before == BST_CHECKED;
    if (!toggles || chosenRadio) return true;
    const ULONGLONG deadline = GetTickCount64() + kPressTimeoutMs;
    while (CheckState(dlg, id) == before) {
        if (Deadline(deadline)) return false;
        Sleep(kPollMs);
    }
    return true;
}

bool PressKey(HWND dlg, WORD vk, bool alt, bool shift) {
    if (!BringToForeground(dlg)) return false;
    INPUT keys[6];
    UINT n = 0;
    if (shift) keys[n++] = Key(VK_SHIFT, false);
    if (alt) keys[n++] = Key(VK_MENU, false);
    keys[n++] = Key(vk, false);
    keys[n++] = Key(vk, true);
    if (alt) keys[n++] = Key(VK_MENU, true);
    if (shift) keys[n++] = Key(VK_SHIFT, true);
    // Keys go to the foreground window's focus: check once more right before
    // sending that nothing has taken the foreground meanwhile.
    if (GetForegroundWindow() != dlg) return false;
    return SendInput(n, keys, sizeof(INPUT)) == n;
}

HWND FocusOfThread(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (thread == 0 || !GetGUIThreadInfo(thread, &info)) return nullptr;
    return info.hwndFocus;
}

}  // namespace uiauto
