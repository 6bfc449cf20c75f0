#include "tools/lmdrive/MonitorProcess.h"

#include <vector>

#include "tools/lmdrive/Status.h"

MonitorProcess::MonitorProcess(const std::wstring& exePath, const std::wstring& serverName) {
    // The command line must be writable; it is the server name and nothing else.
    std::vector<wchar_t> commandLine(serverName.begin(), serverName.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        throw Failure{kExitSetup,
                      L"cannot start the monitor " + exePath + L": system error " + std::to_wstring(GetLastError())};
    }
    process_.Reset(info.hProcess);
    const CHandle thread(info.hThread);
    id_ = info.dwProcessId;
}

std::optional<DWORD> MonitorProcess::WaitExit(DWORD timeoutMs) const {
    if (WaitForSingleObject(process_.Get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.Get(), &code)) return std::nullopt;
    return code;
}

void MonitorProcess::Terminate() const {
    TerminateProcess(process_.Get(), 1);
    WaitForSingleObject(process_.Get(), 5000);
}

std::wstring ResolveMonitorPath(const std::wstring& option) {
    std::wstring path = option;
    if (path.empty()) {
        std::vector<wchar_t> self(MAX_PATH);
        for (;;) {
            const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
            if (length == 0) throw Failure{kExitSetup, L"cannot find lmdrive's own path"};
            if (length < self.size()) {
                path.assign(self.data(), length);
                break;
            }
            self.resize(self.size() * 2);
        }
        path.erase(path.find_last_of(L"\\/") + 1);
        path += L"LabelMonitor.exe";
    }
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) throw Failure{kExitUsage, L"bad monitor path " + path};
    std::vector<wchar_t> full(needed);
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) throw Failure{kExitUsage, L"bad monitor path " + path};
    return std::wstring(full.data(), length);
}
