// Test support: another program in the foreground that stops responding
// (lm_hung_program.exe beside the test), started, stalled and ended with
// bounded waits.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Handle.h"
#include "tests/support/Process.h"

class HungProgram {
public:
    // Starts the program and waits until its window is up and in front.
    HungProgram();
    // Lets it go on, closes its window and waits for it (terminated if need be).
    ~HungProgram();
    HungProgram(const HungProgram&) = delete;
    HungProgram& operator=(const HungProgram&) = delete;

    // Its window, or null when it did not come up.
    HWND Window() const { return m_hWnd; }
    // Stops its message loop; true once its window no longer answers.
    bool Stall();
    // Lets it pump again.
    void Release();

private:
    std::wstring m_name;
    CHandle m_ready, m_stall, m_release;
    ChildProcess m_child;
    HWND m_hWnd = nullptr;
};
