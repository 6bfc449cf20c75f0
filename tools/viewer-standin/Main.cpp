// ZemBmpViewer.exe, a stand-in for the preview viewer: started by the monitor
// with /INI="path" /HWND=0x..., it shows the path, announces its window to the
// monitor and answers the monitor's commands. As a launcher it only starts a
// copy of itself, which does all that. Settings.h says how tests and scripts
// steer it; EventLog.h what it records.
#include <windows.h>

#include <string>

#include "CommandLine.h"
#include "EventLog.h"
#include "Settings.h"
#include "StandInWindow.h"
#include "framework/Handle.h"

namespace {
// Ends the process after the given time, however busy or hung the window is.
DWORD WINAPI TimeLimitThreadProc(LPVOID param) {
    ::Sleep(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(param)));
    ::ExitProcess(2);
}

// A launcher's whole work: starts this program again, by its own full path,
// with the command line it was given and the copy mark, and logs the copy's
// id. The copy inherits the environment, and with it the settings.
void LaunchCopy(const std::wstring& commandLine, CEventLog& log) {
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    std::wstring copyLine = commandLine + kCopyMark;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    DWORD copyId = 0;
    if (!path.empty() && ::CreateProcessW(path.c_str(), copyLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                          &startup, &info)) {
        CHandle process(info.hProcess), thread(info.hThread);
        copyId = info.dwProcessId;
    }
    log.Write(L"launch pid=" + std::to_wstring(copyId));
}
}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int nShowCmd) {
    try {
        const std::wstring commandLine = ::GetCommandLineW();
        const StandInArgs args = ParseStandInArgs(commandLine);
        const StandInSettings settings = LoadStandInSettings(args.iniPath);
        CEventLog log(settings.log);
        log.Write(L"start pid=" + std::to_wstring(::GetCurrentProcessId()) + L" cmdline=" + commandLine);

        if (settings.launcher && !args.copy) {
            LaunchCopy(commandLine, log);
            log.Write(L"exit");
            return 0;
        }

        CHandle timeLimit;
        if (settings.exitAfterMs) {
            timeLimit.Reset(::CreateThread(nullptr, 0, &TimeLimitThreadProc,
                                           reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(*settings.exitAfterMs)), 0,
                                           nullptr));
        }

        CStandInWindow window(args, settings, log);
        if (!window.Create(hInstance, nShowCmd)) return 1;
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        return 0;
    } catch (...) {
        return 1;
    }
}
