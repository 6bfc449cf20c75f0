#include "bench/floor/FloorDialogs.h"

#include "res/resource.h"

#include <cstdint>
#include <cwchar>
#include <iterator>

namespace {
// Ends a progress dialog (sent from the main thread).
constexpr UINT kEndDialog = WM_APP + 10;
// Shows the sheet count wParam (sent from the main thread).
constexpr UINT kPrintCount = WM_APP + 11;
constexpr DWORD kOpenWaitMs = 5000;

struct DialogParams {
    bool attachInput;
    const std::wstring* caption;
    std::atomic<HWND>* published;  // null for the check dialog
    HANDLE up;                     // set once the window is published
};
}  // namespace

CFloorDialogs::CFloorDialogs(bool designSteps)
    : m_bDesignSteps(designSteps), m_progressUp(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

LRESULT CALLBACK CFloorDialogs::PassOnHook(int code, WPARAM wParam, LPARAM lParam) noexcept {
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

INT_PTR CFloorDialogs::RunDialog(UINT templateId, bool designSteps, LPARAM params) {
    const HHOOK hook =
        designSteps ? ::SetWindowsHookExW(WH_CALLWNDPROC, &PassOnHook, nullptr, ::GetCurrentThreadId()) : nullptr;
    const INT_PTR result =
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), nullptr, &DialogProc, params);
    if (hook) ::UnhookWindowsHookEx(hook);
    return result;
}

INT_PTR CALLBACK CFloorDialogs::DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
    case WM_INITDIALOG: {
        const auto* params = reinterpret_cast<const DialogParams*>(lParam);
        // Every dialog of the design shows the application icon, big and small.
        const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
        ::SendMessageW(hDlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        ::SendMessageW(hDlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        ::SetWindowTextW(hDlg, params->caption->c_str());
        if (params->attachInput) {
            const DWORD foreground = ::GetWindowThreadProcessId(::GetForegroundWindow(), nullptr);
            const DWORD self = ::GetCurrentThreadId();
            ::AttachThreadInput(self, foreground, TRUE);
            ::SetForegroundWindow(hDlg);
            ::AttachThreadInput(self, foreground, FALSE);
        } else {
            ::SetForegroundWindow(hDlg);
        }
        ::SetWindowPos(hDlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
        if (params->published) {
            params->published->store(hDlg);
            ::SetEvent(params->up);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) ::EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
    case kEndDialog: ::EndDialog(hDlg, IDOK); return TRUE;
    case kPrintCount: {
        // The monitor's text: the format string from the resources, the count in it.
        wchar_t format[64] = {};
        wchar_t text[96] = {};
        ::LoadStringW(::GetModuleHandleW(nullptr), IDS_PRINTCOUNT, format, static_cast<int>(std::size(format)));
        ::swprintf(text, std::size(text), format, static_cast<int>(wParam & 0xFFFF));
        ::SetDlgItemTextW(hDlg, IDC_PRINTCOUNT, text);
        return TRUE;
    }
    default: return FALSE;
    }
}

DWORD WINAPI CFloorDialogs::CheckThread(void* args) noexcept {
    auto* self = static_cast<CFloorDialogs*>(args);
    DialogParams params{self->m_bDesignSteps, &self->m_caption, nullptr, nullptr};
    self->m_result =
        static_cast<int>(RunDialog(IDD_TAPECHECK, self->m_bDesignSteps, reinterpret_cast<LPARAM>(&params)));
    return 0;
}

DWORD WINAPI CFloorDialogs::ProgressThread(void* args) noexcept {
    auto* self = static_cast<CFloorDialogs*>(args);
    // The caption is copied before the window is published; after that the
    // main thread may change m_caption for the next request.
    const std::wstring caption = self->m_caption;
    const UINT templateId = self->m_progressTemplate;
    DialogParams params{self->m_bDesignSteps, &caption, &self->m_progressWnd, self->m_progressUp.Get()};
    RunDialog(templateId, self->m_bDesignSteps, reinterpret_cast<LPARAM>(&params));
    return 0;
}

int CFloorDialogs::RunCheckDialog(const std::wstring& caption) {
    m_caption = caption;
    m_result = -1;
    const CHandle thread(::CreateThread(nullptr, 0, &CheckThread, this, 0, nullptr));
    if (!thread) return -1;
    ::WaitForSingleObject(thread.Get(), INFINITE);
    return m_result;
}

bool CFloorDialogs::OpenProgressDialog(const std::wstring& caption, UINT templateId) {
    m_caption = caption;
    m_progressTemplate = templateId;
    m_progressWnd.store(nullptr);
    ::ResetEvent(m_progressUp.Get());
    m_progressThread.Reset(::CreateThread(nullptr, 0, &ProgressThread, this, 0, nullptr));
    if (!m_progressThread) return false;
    const HANDLE waits[] = {m_progressUp.Get(), m_progressThread.Get()};
    return ::WaitForMultipleObjects(2, waits, FALSE, kOpenWaitMs) == WAIT_OBJECT_0;
}

void CFloorDialogs::EndProgressDialog() {
    const HWND dialog = m_progressWnd.exchange(nullptr);
    if (dialog) ::SendMessageW(dialog, kEndDialog, 0, 0);
}

bool CFloorDialogs::SendPrintCount(int count) {
    const HWND dialog = m_progressWnd.load();
    if (!dialog) return false;
    ::SendMessageW(dialog, kPrintCount, static_cast<WPARAM>(static_cast<uint32_t>(count)), 0);
    return true;
}
