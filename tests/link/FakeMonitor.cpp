// linktest_monitor.exe: a minimal monitor for testing the link and lmdrive
// without the real one. Like the monitor, it takes its whole command line as
// the server name, opens the link, registers a hidden window for message
// 1125 and serves requests on its main thread. Each answer is nHandled 1
// followed by the request's own bytes (as long as its code's layout; the
// answer keeps its 1036 bytes), so a test sees exactly what arrived. With
// GUARDED requests a wrong request length makes it fault.
//
// LM_FAKEMON_MODE changes how requests other than exit are served:
//   serve (default), twice (answer twice), closetwice (release twice),
//   closeonly (release, no answer),
//   noclose (answer, never release), silent (neither), short (answer 100
//   bytes), crash (the process dies with exit code 42 on its first request),
//   hang (exit requests, also the link's own, are ignored: nothing answers,
//   nothing ends), stuck (the handler of the first request never returns,
//   as when a dialog waits for a user who is gone), noconnect (ends at once
//   with 0 without opening the link), sleep (sleeps 30 s without opening the
//   link).
// LM_FAKEMON_EXITCODE: the exit code after an exit request (default 0).
// LM_FAKEMON_STARTED: a file created at start, to prove a start happened.
// LM_FAKEMON_SEEN: a file that gets one line per request as it arrives,
//   "sent" when its handler runs inside a send from another thread, else
//   "posted", then " seed=N" when LM_LINK_SHAKE_SEED is N in its environment.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/Handle.h"
#include "link/Records.h"
#include "link/RequestCodes.h"
#include "link/ServerLink.h"

namespace {

std::wstring Env(const wchar_t* name) {
    wchar_t value[512] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 512);
    return length > 0 && length < 512 ? std::wstring(value, length) : std::wstring();
}

size_t LayoutSize(int32_t code) {
    const LMREQUESTINFO* info = FindRequestInfo(code);
    return info != nullptr ? info->nSize : sizeof(LMREQUEST);
}

struct State {
    uint64_t server = 0;
    std::wstring mode;
    UINT exitCode = 0;
    std::wstring seen;
};
State g_state;

void NoteArrival() {
    if (g_state.seen.empty()) return;
    const CHandle file(
        CreateFileW(g_state.seen.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
    if (!file) return;
    std::string line = InSendMessage() ? "sent" : "posted";
    const std::wstring seed = Env(L"LM_LINK_SHAKE_SEED");
    if (!seed.empty()) line += " seed=";
    for (const wchar_t c : seed) line += static_cast<char>(c < 0x80 ? c : L'?');
    line += "\n";
    DWORD written = 0;
    WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void Serve(HWND window, const LMCALLBACKDATA& data) {
    NoteArrival();
    int32_t code = 0;
    std::memcpy(&code, data.pRequest, sizeof code);
    LMRESPONSE response{};
    response.nHandled = 1;
    const size_t echo = LayoutSize(code) < sizeof response.abPayload ? LayoutSize(code) : sizeof response.abPayload;
    std::memcpy(response.abPayload, data.pRequest, echo);

    const std::wstring& mode = g_state.mode;
    if (code == LMCMD_EXIT) {
        if (mode == L"hang") return;
        RtouResponseMessage(g_state.server, data.hMessage, &response, sizeof response);
        RtouCloseMessage(g_state.server, data.hMessage);
        DestroyWindow(window);
        return;
    }
    if (mode == L"crash") TerminateProcess(GetCurrentProcess(), 42);
    if (mode == L"stuck") Sleep(INFINITE);
    if (mode == L"silent") return;
    if (mode != L"closeonly") {
        RtouResponseMessage(g_state.server, data.hMessage, &response, mode == L"short" ? 100 : sizeof response);
    }
    if (mode == L"twice") RtouResponseMessage(g_state.server, data.hMessage, &response, sizeof response);
    if (mode != L"noclose") RtouCloseMessage(g_state.server, data.hMessage);
    if (mode == L"closetwice") RtouCloseMessage(g_state.server, data.hMessage);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        if (message == WM_LM_REQUEST && wParam == LM_REQUEST_WPARAM && lParam != 0) {
            Serve(window, *reinterpret_cast<const LMCALLBACKDATA*>(lParam));
            return 0;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
    } catch (...) {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const std::wstring started = Env(L"LM_FAKEMON_STARTED");
    if (!started.empty()) {
        CloseHandle(CreateFileW(started.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    g_state.mode = Env(L"LM_FAKEMON_MODE");
    g_state.exitCode = static_cast<UINT>(_wtoi(Env(L"LM_FAKEMON_EXITCODE").c_str()));
    g_state.seen = Env(L"LM_FAKEMON_SEEN");
    if (g_state.mode == L"noconnect") return 0;
    if (g_state.mode == L"sleep") {
        Sleep(30000);
        return 0;
    }

    g_state.server = RtouInitServerW(GetCommandLineW());
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"LinkTestMonitor";
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window == nullptr || RtouSetWindowCallback(g_state.server, window, WM_LM_REQUEST) != 1) {
        if (g_state.server != 0) RtouCloseServer(g_state.server);
        return 2;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    RtouCloseServer(g_state.server);
    return static_cast<int>(g_state.exitCode);
}
