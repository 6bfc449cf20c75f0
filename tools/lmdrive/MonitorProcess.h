// The monitor process, started the way the spooler side starts it: the
// executable's full path as the application name and the server name alone
// as the command line.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "framework/Handle.h"

class MonitorProcess {
public:
    // Throws Failure(kExitSetup) when the process cannot be started.
    MonitorProcess(const std::wstring& exePath, const std::wstring& serverName);
    MonitorProcess(const MonitorProcess&) = delete;
    MonitorProcess& operator=(const MonitorProcess&) = delete;

    HANDLE handle() const { return process_.Get(); }
    DWORD id() const { return id_; }
    // The exit code once the process has ended within timeoutMs, else none.
    std::optional<DWORD> WaitExit(DWORD timeoutMs) const;
    // Ends the process (lmdrive started it, lmdrive leaves nothing running).
    void Terminate() const;

private:
    CHandle process_;
    DWORD id_ = 0;
};

// The full path of --monitor PATH, or of LabelMonitor.exe beside lmdrive.exe.
std::wstring ResolveMonitorPath(const std::wstring& option);
