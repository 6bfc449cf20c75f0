// The window a UI action works on: a caption, where to look for it and how
// long to wait for it.
//
// Windows are searched among the visible top-level windows of the monitor and
// of the programs it started (the preview viewer), or of every process with
// process=any. Captions match exactly. Every wait is bounded by the line's
// timeout=MS (default kDefaultUiTimeoutMs).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tools/lmdrive/Commands.h"
#include "tools/lmdrive/LineParser.h"

class Session;
class JsonObject;

constexpr DWORD kDefaultUiTimeoutMs = 10000;

struct UiTarget {
    std::wstring caption;
    DWORD timeoutMs = kDefaultUiTimeoutMs;
    bool anyProcess = false;
};

// What a UI line holds besides its target: the bare words after the caption,
// in order, and the keyed words other than timeout= and process=.
struct UiLine {
    UiTarget target;
    std::vector<std::wstring> values;
    std::vector<Word> options;
};

// Splits a line: the first bare word is the caption; timeout=MS (0 to
// 600000) and process=monitor|any are taken here. Throws LineError when the
// caption is missing or the two options are malformed.
UiLine ParseUiLine(const std::wstring& command, const ParsedLine& line);

// A control id as written in a script: decimal, negative or 0x hex, within
// 32 bits. Throws LineError.
int ParseControlId(const std::wstring& command, const std::wstring& text);

// The windows with the target's caption in the target's processes, topmost
// in the z-order first.
std::vector<HWND> FindTargetWindows(const Session& session, const UiTarget& target);

// Waits for a window with the caption; nullptr when none came within the
// target's timeout.
HWND WaitTargetWindow(const Session& session, const UiTarget& target);

// Waits until no window with the caption is left; false on time-out.
bool WaitTargetGone(const Session& session, const UiTarget& target);

// 'caption' in quotes, for messages.
std::wstring Quoted(const std::wstring& caption);

// Writes one UI event: its JSON line ({"event":"ui","action":...} plus the
// fields given) and, with --json FILE, the readable summary.
void ReportUi(Session& session, const JsonObject& json, const std::wstring& summary);

// "control 2003", for messages.
std::wstring ControlName(int id);

// A line that works on a window (UI actions and the checks on windows):
// skipped in a dry run; otherwise it waits for its window, ends the run with
// kExitUi when none came, and acts on it.
class WindowAction : public Action {
public:
    explicit WindowAction(UiTarget target) : target_(std::move(target)) {}
    void Run(Session& session) override;

protected:
    virtual void Act(Session& session, HWND hwnd, ULONGLONG waitedMs) = 0;

    // The dialog's control, or the end of the run (kExitUi) when it has none.
    HWND Control(Session& session, HWND hwnd, int id) const;

    UiTarget target_;
};
