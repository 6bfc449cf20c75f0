// The stand-in's one window: shows the INI path it was given, announces itself
// to the monitor named on its command line, and answers the monitor's commands
// as its settings say. It is drawn for the DPI of its monitor: its size,
// margins and font are given at 96 DPI and scaled, again when the DPI changes.
#pragma once
#include <windows.h>

#include "CommandLine.h"
#include "EventLog.h"
#include "Settings.h"
#include "framework/Handle.h"

class CStandInWindow {
public:
    CStandInWindow(const StandInArgs& args, const StandInSettings& settings, CEventLog& log);
    ~CStandInWindow();
    CStandInWindow(const CStandInWindow&) = delete;
    CStandInWindow& operator=(const CStandInWindow&) = delete;

    // Creates and shows the window and schedules the announcement.
    bool Create(HINSTANCE instance, int showCommand);

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate();
    // A font of the label's height at `dpi`, and the label laid out again.
    void ApplyDpi(UINT dpi);
    // The label fills the client area within the margins.
    void Layout();
    void OnAnnounceTimer();
    LRESULT OnMonitorCommand(UINT message, WPARAM wParam, LPARAM lParam);
    void End();
    // Sends to the monitor's window, bounded; true when it answered.
    bool SendToMonitor(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT NextAnswer();

    StandInArgs m_args;
    StandInSettings m_settings;
    CEventLog& m_log;
    HWND m_hWnd = nullptr;
    HWND m_hLabel = nullptr;
    CFont m_font;  // the label's; deleted after the window (the destructor destroys it)
    UINT m_dpi = USER_DEFAULT_SCREEN_DPI;
    size_t m_nextAnswer = 0;
    bool m_ending = false;
};
