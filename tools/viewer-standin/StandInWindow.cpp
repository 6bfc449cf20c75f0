#include "StandInWindow.h"

#include <cstdio>
#include <string>
#include <utility>

#include "framework/Dpi.h"
#include "viewer/ViewerMessages.h"

namespace {
constexpr wchar_t kClassName[] = L"ZemBmpViewerStandIn";
constexpr wchar_t kCaption[] = L"ZemBmpViewer (stand-in)";
constexpr UINT_PTR kAnnounceTimer = 1;
constexpr UINT kSendTimeoutMs = 10000;
constexpr int kTextId = 100;
// Sizes at 96 DPI, scaled to the window's DPI.
constexpr int kWidth = 560, kHeight = 140, kMargin = 12, kFontHeight = 16;

// MulDiv rounds to the nearest pixel: 560 at 144 DPI gives 840.
int Scaled(int value, UINT dpi) { return ::MulDiv(value, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

std::wstring Hex16(UINT_PTR value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"0x%016llx", static_cast<unsigned long long>(value));
    return text;
}
}  // namespace

CStandInWindow::CStandInWindow(const StandInArgs& args, const StandInSettings& settings, CEventLog& log)
    : m_args(args), m_settings(settings), m_log(log) {}

CStandInWindow::~CStandInWindow() {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
}

bool CStandInWindow::Create(HINSTANCE instance, int showCommand) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &CStandInWindow::WndProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    if (!::RegisterClassExW(&wc)) return false;
    if (!::CreateWindowExW(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, kWidth, kHeight,
                           nullptr, nullptr, instance, this))
        return false;
    // Its size is known in pixels only once it is on a monitor.
    if (m_dpi != USER_DEFAULT_SCREEN_DPI)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, Scaled(kWidth, m_dpi), Scaled(kHeight, m_dpi),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(m_hWnd, showCommand);
    ::UpdateWindow(m_hWnd);
    return true;
}

LRESULT CALLBACK CStandInWindow::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CStandInWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        self = static_cast<CStandInWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_hWnd = hWnd;
    }
    if (!self) return ::DefWindowProcW(hWnd, message, wParam, lParam);
    try {
        const LRESULT result = self->OnMessage(message, wParam, lParam);
        // The window's last message. OnMessage runs first because it still needs m_hWnd; clearing
        // it afterwards keeps the destructor from destroying the window again.
        if (message == WM_NCDESTROY) {
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
            self->m_hWnd = nullptr;
        }
        return result;
    } catch (...) {
        return 0;  // nothing escapes into the system's dispatch
    }
}

LRESULT CStandInWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: OnCreate(); return 0;
    case WM_SIZE: Layout(); return 0;
    case WM_DPICHANGED: {
        // The DPI comes before the size: SetWindowPos can bring on WM_SIZE, and Layout must then
        // use the new margin.
        ApplyDpi(LOWORD(wParam));
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    // A timer repeats until killed; killing it before the step makes the announcement happen once.
    case WM_TIMER:
        if (wParam != kAnnounceTimer) break;
        ::KillTimer(m_hWnd, kAnnounceTimer);
        OnAnnounceTimer();
        return 0;
    case WM_VIEWER_COMMAND:
    case WM_VIEWER_NOTIFY: return OnMonitorCommand(message, wParam, lParam);
    case WM_CLOSE: End(); return 0;
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    default: break;
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

void CStandInWindow::OnCreate() {
    m_log.Write(L"window hwnd=" + Hex16(reinterpret_cast<UINT_PTR>(m_hWnd)));
    const std::wstring text = L"INI: " + m_args.iniPath;
    m_hLabel = ::CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                 m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)), nullptr, nullptr);
    // Must follow the label's creation, since ApplyDpi and Layout skip a missing label; it gets
    // its font and first size here.
    ApplyDpi(WindowDpi(m_hWnd));
    ::SetTimer(m_hWnd, kAnnounceTimer, m_settings.announceDelayMs, nullptr);
}

void CStandInWindow::ApplyDpi(UINT dpi) {
    m_dpi = dpi;
    // Japanese paths need a Japanese-capable face.
    CFont font(::CreateFontW(-Scaled(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS UI Gothic"));
    if (m_hLabel && font) ::SendMessageW(m_hLabel, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    if (font) m_font = std::move(font);
    Layout();
}

void CStandInWindow::Layout() {
    if (!m_hLabel) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int margin = Scaled(kMargin, m_dpi);
    ::MoveWindow(m_hLabel, margin, margin, client.right - 2 * margin, client.bottom - 2 * margin, TRUE);
}

// With announcing off or no monitor, the sends are skipped but ExitAfterAnnounce still applies.
// Status and closed go out even when the attach send failed.
void CStandInWindow::OnAnnounceTimer() {
    if (m_settings.announce && m_args.monitor) {
        m_log.Write(L"announce t=" + std::to_wstring(CEventLog::NowMicros()) + L" target=" +
                    Hex16(reinterpret_cast<UINT_PTR>(m_args.monitor)));
        // Held commands arrive, sent, while we wait here.
        const bool ok = SendToMonitor(WM_VIEWER_ATTACH, reinterpret_cast<WPARAM>(m_hWnd), 0);
        m_log.Write(std::wstring(L"announced ok=") + (ok ? L"1" : L"0"));
        if (m_settings.statusAfterAnnounce) {
            const bool sent = SendToMonitor(WM_VIEWER_STATUS, *m_settings.statusAfterAnnounce, 0);
            m_log.Write(L"status value=" + Hex16(*m_settings.statusAfterAnnounce) + L" ok=" + (sent ? L"1" : L"0"));
        }
        if (m_settings.closedAfterAnnounce) {
            const bool sent = SendToMonitor(WM_VIEWER_CLOSED, 0, 0);
            m_log.Write(std::wstring(L"closed ok=") + (sent ? L"1" : L"0"));
        }
    }
    if (m_settings.exitAfterAnnounce) End();
}

// The answer is picked and logged before the hang, so the record is written even if the process
// ends during the sleep. Commands and notifications draw on the same sequence of answers.
LRESULT CStandInWindow::OnMonitorCommand(UINT message, WPARAM wParam, LPARAM lParam) {
    const long long t = CEventLog::NowMicros();
    const LRESULT answer = NextAnswer();
    wchar_t msg[16];
    std::swprintf(msg, 16, L"0x%04x", message);
    m_log.Write(L"recv t=" + std::to_wstring(t) + L" msg=" + msg + L" wparam=" + Hex16(wParam) + L" lparam=" +
                std::to_wstring(static_cast<long long>(lParam)) + L" answer=" +
                std::to_wstring(static_cast<long long>(answer)));
    // A hung viewer: takes no message at all until the time is up.
    if (m_settings.hangMs) ::Sleep(m_settings.hangMs);
    return answer;
}

// With answers 1,-1 the calls return 1, -1, -1: m_nextAnswer stops at 2, the size, and the last
// index is used. The empty check keeps size() - 1 from wrapping.
LRESULT CStandInWindow::NextAnswer() {
    if (m_settings.answers.empty()) return 0;
    const size_t i = m_nextAnswer < m_settings.answers.size() ? m_nextAnswer++ : m_settings.answers.size() - 1;
    return m_settings.answers[i];
}

void CStandInWindow::End() {
    // A WM_CLOSE sent to this window while End waits for the monitor would enter End again; the
    // flag, set before the send, turns that call away.
    if (m_ending) return;
    m_ending = true;
    if (m_settings.closedOnExit && m_args.monitor) {
        const bool sent = SendToMonitor(WM_VIEWER_CLOSED, 0, 0);
        m_log.Write(std::wstring(L"closed ok=") + (sent ? L"1" : L"0"));
    }
    m_log.Write(L"exit");
    ::DestroyWindow(m_hWnd);
}

// True means the monitor's window procedure returned in time, whatever its result: the attach
// handler returns 0 for accepted and refused windows alike. SMTO_NORMAL lets messages sent to this
// window be served during the wait.
bool CStandInWindow::SendToMonitor(UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(m_args.monitor, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &result) != 0;
}
