#include "bench/floor/FloorWindow.h"

#include <cstring>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "res/resource.h"
#include "serverlink/LinkFrame.h"

namespace {
constexpr UINT kRequest = WM_APP + 1;   // lParam: the request's message block
constexpr UINT kLinkLost = WM_APP + 2;  // the pipe broke
constexpr wchar_t kClassName[] = L"LabelMonitorFloor";

template <class T>
bool ReadAs(const uint8_t* payload, size_t length, T& out) {
    if (length < sizeof(T)) return false;
    std::memcpy(&out, payload, sizeof(T));
    return true;
}
}  // namespace

CFloorWindow::~CFloorWindow() {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
    if (m_reader) {
        // The reader uses the link: it ends before the link goes.
        m_link.CancelRead();
        ::WaitForSingleObject(m_reader.Get(), 2000);
    }
}

bool CFloorWindow::Create() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    ::RegisterClassW(&wc);
    // The design's main window is a hidden child of the desktop with the
    // application icon; under Wine such a window has an X window of its own
    // (and the input method it opens), a message-only window has none.
    const HWND parent = m_bRelease ? ::GetDesktopWindow() : HWND_MESSAGE;
    const DWORD style = m_bRelease ? WS_CHILD : 0;
    m_hWnd = ::CreateWindowExW(0, kClassName, nullptr, style, 0, 0, 0, 0, parent, nullptr, wc.hInstance, this);
    if (!m_hWnd) return false;
    if (m_bRelease) {
        const HICON icon = ::LoadIconW(wc.hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME));
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    m_reader.Reset(::CreateThread(nullptr, 0, &ReaderMain, this, 0, nullptr));
    return static_cast<bool>(m_reader);
}

int CFloorWindow::Run() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}

DWORD WINAPI CFloorWindow::ReaderMain(void* param) noexcept {
    auto* self = static_cast<CFloorWindow*>(param);
    try {
        for (;;) {
            auto message = std::make_unique<std::vector<uint8_t>>();
            if (!self->m_link.ReadMessage(*message)) break;
            if (::PostMessageW(self->m_hWnd, kRequest, 0, reinterpret_cast<LPARAM>(message.get())))
                message.release();  // NOLINT(bugprone-unused-return-value): the window owns it now
        }
    } catch (...) {
        // Out of memory: the reader ends as if the link were lost.
    }
    ::PostMessageW(self->m_hWnd, kLinkLost, 0, 0);
    return 0;
}

LRESULT CALLBACK CFloorWindow::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        if (message == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<CFloorWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (self && message == kRequest) {
            self->OnRequest(std::unique_ptr<std::vector<uint8_t>>(reinterpret_cast<std::vector<uint8_t>*>(lParam)));
            return 0;
        }
        if (message == kLinkLost) {
            ::PostQuitMessage(0);
            return 0;
        }
    } catch (...) {
        // Nothing escapes into the system; the request goes unanswered.
        return 0;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

void CFloorWindow::OnRequest(std::unique_ptr<std::vector<uint8_t>> message) {
    lmlink::FrameHeader header{};
    if (!lmlink::ReadHeader(message->data(), message->size(), header) || header.kind != lmlink::kFrameRequest ||
        header.length < lmlink::kMinRequest) {
        return;
    }
    const uint8_t* request = message->data() + lmlink::kHeaderSize;
    LMRESPONSE response;
    std::memset(&response, 0, sizeof response);
    int32_t code = 0;
    std::memcpy(&code, request, sizeof code);
    bool quit = false;
    switch (code) {
    case LMCMD_NOP: response.nHandled = 1; break;
    case LMCMD_TAPECHECK: {
        LMREQ_TAPECHECK check{};
        if (ReadAs(request, header.length, check)) {
            response.nValue = m_dialogs.RunCheckDialog(SlotText(check.szCaption));
            response.nHandled = 1;
        }
        break;
    }
    case LMCMD_TAPEFEED: {
        LMREQ_TAPEFEED feed{};
        if (ReadAs(request, header.length, feed)) {
            if (feed.nClose == 0) {
                response.nHandled = m_dialogs.OpenProgressDialog(SlotText(feed.szCaption), IDD_TAPEFEED) ? 1 : 0;
            } else {
                m_dialogs.EndProgressDialog();
                response.nHandled = 1;
            }
        }
        break;
    }
    case LMCMD_PRINTING: {
        LMREQ_PRINTING printing{};
        if (ReadAs(request, header.length, printing)) {
            m_dialogs.EndProgressDialog();
            response.nHandled = m_dialogs.OpenProgressDialog(SlotText(printing.szCaption), IDD_PRINTING) ? 1 : 0;
        }
        break;
    }
    case LMCMD_PRINTCOUNT: {
        LMREQ_VALUE count{};
        if (ReadAs(request, header.length, count)) response.nHandled = m_dialogs.SendPrintCount(count.nValue) ? 1 : 0;
        break;
    }
    case LMCMD_EXIT:
        m_dialogs.EndProgressDialog();
        response.nHandled = 1;
        quit = true;
        break;
    default: break;  // answered 0, as the monitor answers a code it does not serve
    }
    m_link.WriteResponse(header.id, &response, sizeof response);
    if (m_bRelease) m_link.WriteClosed(header.id);
    if (quit) ::PostQuitMessage(0);
}
