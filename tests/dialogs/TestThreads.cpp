#include "TestThreads.h"

namespace checktest {
namespace {

constexpr DWORD kThreadEndMs = 10000;
constexpr wchar_t kTopWindowClass[] = L"CheckTestTopWindow";

LRESULT CALLBACK TopWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

}  // namespace

TopWindow::TopWindow(const std::wstring& caption)
    : m_caption(caption), m_ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    m_thread = AfxBeginThread(&TopWindow::ThreadProc, this);
    if (!m_thread) ModalRunner::Abandon("a window thread did not start");
    if (::WaitForSingleObject(m_ready.Get(), kThreadEndMs) != WAIT_OBJECT_0)
        ModalRunner::Abandon("a window did not come up");
}

TopWindow::~TopWindow() {
    if (HWND hWnd = m_hWnd.load()) ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
    if (m_thread->Wait(kThreadEndMs) != WAIT_OBJECT_0) ModalRunner::Abandon("a window thread did not end");
}

DWORD TopWindow::ThreadId() const { return m_thread->GetThreadId(); }

UINT TopWindow::ThreadProc(LPVOID param) {
    auto* self = static_cast<TopWindow*>(param);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TopWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kTopWindowClass;
    ::RegisterClassW(&wc);  // fails harmlessly when another window registered it
    const HWND hWnd = ::CreateWindowExW(0, kTopWindowClass, self->m_caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                        40, 40, 320, 200, nullptr, nullptr, wc.hInstance, nullptr);
    self->m_hWnd = hWnd;
    ::SetEvent(self->m_ready.Get());
    if (!hWnd) return 0;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}

ParkedThread::ParkedThread() : m_release(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ParkedThread::~ParkedThread() { ::SetEvent(m_release.Get()); }

std::unique_ptr<CWinThread> ParkedThread::Start() { return AfxBeginThread(&ThreadProc, m_release.Get()); }

UINT ParkedThread::ThreadProc(LPVOID release) {
    ::WaitForSingleObject(static_cast<HANDLE>(release), kThreadEndMs);
    return 0;
}

}  // namespace checktest
