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

// A fresh, empty folder under the temp directory.
std::wstring MakeTempDir(const wchar_t* prefix);
