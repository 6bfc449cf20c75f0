// Test support: another program in the foreground that stops responding
// (lm_hung_program.exe beside the test), started, stalled and ended with
// bounded waits; and the session fixture with such a program in front.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "framework/Handle.h"
#include "tests/support/Process.h"
#include "tests/support/Session.h"

// An answer or a dialog this fast cannot have waited on the hung program
// (which answers nothing for 30 s), nor on the 5 s bound of an asynchronous
// start. Usually well under a second; under a load of 20 on two cores, up to
// 1.4 s.
constexpr ULONGLONG kHungPromptMs = 3000;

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
    // Brings its window to the foreground, then stalls; true when both held.
    bool StallInFront();
    // Lets it pump again.
    void Release();

private:
    std::wstring m_name;
    CHandle m_ready, m_stall, m_release;
    ChildProcess m_child;
    HWND m_hWnd = nullptr;
};

// A monitor session with another program in front that has stopped
// responding: the monitor is started, then the program comes up, is brought
// to the foreground and stalls. It is let go at the end, before the monitor
// is told to exit.
class HungProgramInFront : public MonitorSession {
protected:
    static constexpr ULONGLONG kPromptMs = kHungPromptMs;

    void SetUp() override;
    void TearDown() override;

    std::optional<HungProgram> hung;
};
