// Test support: starting a program with an exact command line (also an empty
// one) and waiting for it, bounded.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Handle.h"

struct ChildProcess {
    CHandle process;
    DWORD pid = 0;
};

// Starts exePath with exactly commandLine as its command line (an empty one
// too, which CreateProcessW cannot give on every platform). The child inherits
// this process's environment. Returns an empty process on failure.
ChildProcess StartWithCommandLine(const std::wstring& exePath, const std::wstring& commandLine);

// Waits up to ms for the process to end; its exit code, or -1 on time-out
// (the process is then terminated so nothing is left running).
int WaitExit(ChildProcess& child, DWORD ms);

// This test program's folder, with a trailing backslash.
std::wstring ModuleDir();

// A fresh, empty folder under the temp directory, with a trailing backslash;
// empty when it cannot be made.
std::wstring MakeTempDir(const wchar_t* prefix);

// A fresh folder (MakeTempDir) that is removed with all it holds when the
// object goes; with Keep::OnFailure it stays when the running test failed, so
// that what it holds can be looked at.
class TempFolder {
public:
    enum class Keep { Never, OnFailure };
    explicit TempFolder(const wchar_t* prefix, Keep keep = Keep::Never);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
    Keep keep_;
};
