/*
 * Makes a plain window on the calling thread, or on its own thread, which stores the handle,
 * signals m_ready and pumps until the window is gone. The constructor waits for that signal, so
 * Get() is settled once it returns. A thread that fails to start, come up or end in time goes to
 * ModalRunner::Abandon.
 */
#include "tests/support/TestWindow.h"

#include "tests/support/ModalRunner.h"
#include "tests/support/StallablePump.h"

namespace {

constexpr DWORD kUpMs = 10000;     // for a window's thread to make it, or to end
constexpr DWORD kStallMs = 15000;  // a stalled window pumps again after this at the latest

ATOM WindowClass() {
    // Registered once even when several threads make windows together; a second registration of
    // the name would fail and yield 0.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"LMTestWindow";
        return ::RegisterClassW(&wc);
    }();
    return atom;
}

}  // namespace

std::wstring UniqueCaption(const wchar_t* what) {
    static std::atomic<int> counter{0};
    // In process 1234, "main" gives "main 1234-1" on the first call and "main 1234-2" on the next.
    return std::wstring(what) + L" " + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

TestWindow::TestWindow(Options options)
    : m_options(std::move(options)),
      m_ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_stall(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_release(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!m_options.ownThread) {
        m_threadId = ::GetCurrentThreadId();
        m_hWnd = Make();
        return;
    }
    m_thread.Reset(::CreateThread(nullptr, 0, &ThreadMain, this, 0, &m_threadId));
    if (!m_thread) ModalRunner::Abandon("a test window's thread did not start");
    if (::WaitForSingleObject(m_ready.Get(), kUpMs) != WAIT_OBJECT_0)
        ModalRunner::Abandon("a test window did not come up");
}

TestWindow::~TestWindow() {
    const HWND hWnd = m_hWnd.load();
    if (!m_options.ownThread) {
        // A window can be destroyed only by the thread that made it, so such an object must end on
        // its creating thread.
        if (hWnd) ::DestroyWindow(hWnd);
        return;
    }
    // Comes before the close message, which a stalled loop would not take until its stall ran out.
    Release();
    if (hWnd) ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(m_thread.Get(), kStallMs + kUpMs) != WAIT_OBJECT_0)
        ModalRunner::Abandon("a test window's thread did not end");
}

bool TestWindow::Stall() { return m_options.ownThread && StallPump(Get(), m_stall.Get(), m_release.Get()); }

void TestWindow::Release() { ::SetEvent(m_release.Get()); }

HWND TestWindow::Make() const {
    const RECT& at = m_options.at;
    // Takes a width and height, not corners: the default {40, 40, 360, 240} gives 320 by 200.
    return ::CreateWindowExW(m_options.exStyle, MAKEINTATOM(WindowClass()), m_options.caption.c_str(), m_options.style,
                             at.left, at.top, at.right - at.left, at.bottom - at.top, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

DWORD WINAPI TestWindow::ThreadMain(LPVOID param) noexcept {
    auto* self = static_cast<TestWindow*>(param);
    const HWND hWnd = self->Make();
    // Stored before m_ready is set, as the constructor returns on that signal.
    self->m_hWnd = hWnd;
    ::SetEvent(self->m_ready.Get());
    // With no window the thread just ends, and the caller sees a null Get().
    if (hWnd) RunStallablePump(hWnd, self->m_stall.Get(), self->m_release.Get(), kStallMs);
    return 0;
}
