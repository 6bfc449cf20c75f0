#include "framework/Wnd.h"

#include "framework/App.h"

namespace {
constexpr wchar_t kPlainClass[] = L"LMPlainWnd";
}

LPCWSTR CWnd::PlainWindowClass() {
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &CWnd::WndProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kPlainClass;
        return ::RegisterClassExW(&wc);
    }();
    return atom ? kPlainClass : nullptr;
}

CWnd::~CWnd() {
    // Only a slot that holds this object is emptied: a bound control's user data is the control's own.
    if (m_hWnd && ::GetWindowLongPtrW(m_hWnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    if (CWinApp* app = AfxGetApp()) {
        CWnd* expected = this;
        app->m_pMainWnd.compare_exchange_strong(expected, nullptr);
    }
}

BOOL CWnd::Create(LPCWSTR windowName, DWORD style, const RECT& rect, HWND parent, UINT id) {
    LPCWSTR cls = PlainWindowClass();
    if (!cls) return FALSE;
    HWND h = ::CreateWindowExW(0, cls, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                               ::GetModuleHandleW(nullptr), this);
    return h != nullptr;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

bool CWnd::OnWndMsg(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

LRESULT CALLBACK CWnd::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* self = reinterpret_cast<CWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        self = static_cast<CWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self) self->m_hWnd = hWnd;
    }
    if (!self) return ::DefWindowProcW(hWnd, message, wParam, lParam);

    LRESULT result = 0;
    bool handled = false;
    try {
        handled = self->OnWndMsg(message, wParam, lParam, &result);
    } catch (...) {
        // Nothing escapes into the system's dispatch.
        handled = true;
        result = (message == WM_CREATE) ? -1 : 0;
    }
    if (!handled) result = ::DefWindowProcW(hWnd, message, wParam, lParam);

    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        if (CWinApp* app = AfxGetApp()) {
            CWnd* expected = self;
            if (app->m_pMainWnd.compare_exchange_strong(expected, nullptr)) ::PostQuitMessage(0);
        }
        self->PostNcDestroy();
    }
    return result;
}
