#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <winternl.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {
// RtlCreateUserProcess and friends: the one way to give a child a truly empty
// command line.
struct RtlUserProcessInformation {
    ULONG Length;
    HANDLE Process;
    HANDLE Thread;
    CLIENT_ID ClientId;
    BYTE ImageInformation[64];
};
using RtlCreateProcessParametersFn = NTSTATUS(NTAPI*)(PRTL_USER_PROCESS_PARAMETERS*, PUNICODE_STRING, PUNICODE_STRING,
                                                      PUNICODE_STRING, PUNICODE_STRING, PVOID, PUNICODE_STRING,
                                                      PUNICODE_STRING, PUNICODE_STRING, PUNICODE_STRING);
using RtlDestroyProcessParametersFn = NTSTATUS(NTAPI*)(PRTL_USER_PROCESS_PARAMETERS);
using RtlCreateUserProcessFn = NTSTATUS(NTAPI*)(PUNICODE_STRING, ULONG, PRTL_USER_PROCESS_PARAMETERS, PVOID, PVOID,
                                                HANDLE, BOOLEAN, HANDLE, HANDLE, RtlUserProcessInformation*);

UNICODE_STRING Ustr(const std::wstring& s) {
    UNICODE_STRING u;
    u.Buffer = const_cast<PWSTR>(s.c_str());
    u.Length = static_cast<USHORT>(s.size() * sizeof(wchar_t));
    u.MaximumLength = static_cast<USHORT>(u.Length + sizeof(wchar_t));
    return u;
}

ChildProcess StartEmpty(const std::wstring& exePath) {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto createParams = reinterpret_cast<RtlCreateProcessParametersFn>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlCreateProcessParameters")));
    auto destroyParams = reinterpret_cast<RtlDestroyProcessParametersFn>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlDestroyProcessParameters")));
    auto createProcess = reinterpret_cast<RtlCreateUserProcessFn>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlCreateUserProcess")));
    if (!createParams || !destroyParams || !createProcess) return {};

    wchar_t dir[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, dir);
    std::wstring ntImage = L"\\??\\" + exePath, curDir = dir, empty;
    UNICODE_STRING uImage = Ustr(exePath), uNtImage = Ustr(ntImage), uDir = Ustr(curDir), uCmd = Ustr(empty);
    PRTL_USER_PROCESS_PARAMETERS params = nullptr;
    // A null environment makes the child inherit ours.
    if (createParams(&params, &uImage, nullptr, &uDir, &uCmd, nullptr, nullptr, nullptr, nullptr, nullptr) < 0)
        return {};
    RtlUserProcessInformation info{};
    info.Length = sizeof info;
    const NTSTATUS status = createProcess(&uNtImage, OBJ_CASE_INSENSITIVE, params, nullptr, nullptr, nullptr, FALSE,
                                          nullptr, nullptr, &info);
    destroyParams(params);
    if (status < 0) return {};
    CHandle thread(info.Thread);
    ChildProcess child;
    child.process.Reset(info.Process);
    child.pid = ::GetProcessId(info.Process);
    ::ResumeThread(thread.Get());
    return child;
}
}  // namespace

ChildProcess StartWithCommandLine(const std::wstring& exePath, const std::wstring& commandLine) {
    if (commandLine.empty()) return StartEmpty(exePath);
    std::wstring mutableLine = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exePath.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return {};
    CHandle thread(pi.hThread);
    ChildProcess child;
    child.process.Reset(pi.hProcess);
    child.pid = pi.dwProcessId;
    return child;
}

int WaitExit(ChildProcess& child, DWORD ms) {
    if (!child.process) return -1;
    if (::WaitForSingleObject(child.process.Get(), ms) != WAIT_OBJECT_0) {
        ::TerminateProcess(child.process.Get(), 99);
        ::WaitForSingleObject(child.process.Get(), 5000);
        return -1;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(child.process.Get(), &code);
    return static_cast<int>(code);
}

std::wstring ModuleDir() {
    wchar_t path[MAX_PATH * 2] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring s = path;
    return s.substr(0, s.find_last_of(L"\\/") + 1);
}

TempFolder::TempFolder(const wchar_t* prefix, Keep keep) : path_(MakeTempDir(prefix)), keep_(keep) {}

TempFolder::~TempFolder() {
    if (path_.empty() || (keep_ == Keep::OnFailure && ::testing::Test::HasFailure())) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::wstring MakeTempDir(const wchar_t* prefix) {
    wchar_t tmp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, tmp);
    static LONG counter = 0;
    for (;;) {
        std::wstring dir = std::wstring(tmp) + prefix + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                           std::to_wstring(::InterlockedIncrement(&counter));
        if (::CreateDirectoryW(dir.c_str(), nullptr)) return dir + L"\\";
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
}
