#include "tools/lmdrive/UiTarget.h"

#include <tlhelp32.h>

#include <algorithm>
#include <set>

#include "framework/Handle.h"
#include "tools/lmdrive/Json.h"
#include "tools/lmdrive/Output.h"
#include "tools/lmdrive/Session.h"
#include "tools/lmdrive/Status.h"
#include "tools/lmdrive/Text.h"
#include "tools/uiauto/UiAuto.h"

namespace {

constexpr DWORD kPollMs = 20;
constexpr int64_t kMaxTimeoutMs = 600000;

// The monitor and every process it started, directly or through another:
// the viewer is the monitor's child. Read anew on every poll, so a viewer
// started after the wait began is found too.
std::set<DWORD> MonitorFamily(DWORD monitorPid) {
    std::set<DWORD> family{monitorPid};
    CHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return family;
    std::vector<PROCESSENTRY32W> all;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        all.push_back(entry);
    }
    // Parents before children is not guaranteed: repeat until nothing joins.
    for (bool grew = true; grew;) {
        grew = false;
        for (const PROCESSENTRY32W& process : all) {
            if (process.th32ProcessID != 0 && family.contains(process.th32ParentProcessID) &&
                family.insert(process.th32ProcessID).second) {
                grew = true;
            }
        }
    }
    return family;
}

bool Elapsed(ULONGLONG deadline) { return GetTickCount64() >= deadline; }

}  // namespace

UiLine ParseUiLine(const std::wstring& command, const ParsedLine& line) {
    UiLine ui;
    bool haveCaption = false;
    for (const Word& word : line.words) {
        if (!word.keyed) {
            if (!haveCaption) {
                ui.target.caption = word.value;
                haveCaption = true;
            } else {
                ui.values.push_back(word.value);
            }
        } else if (word.key == L"timeout") {
            int64_t ms = 0;
            if (!ParseNumber(word.value, ms) || ms < 0 || ms > kMaxTimeoutMs) {
                throw LineError{command + L": timeout=" + word.value + L" must be 0 to 600000 ms"};
            }
            ui.target.timeoutMs = static_cast<DWORD>(ms);
        } else if (word.key == L"process") {
            if (word.value != L"monitor" && word.value != L"any") {
                throw LineError{command + L": process=" + word.value + L" must be monitor or any"};
            }
            ui.target.anyProcess = word.value == L"any";
        } else {
            ui.options.push_back(word);
        }
    }
    if (!haveCaption) throw LineError{command + L" needs a window caption (quote it when it has blanks)"};
    return ui;
}

int ParseControlId(const std::wstring& command, const std::wstring& text) {
    int64_t id = 0;
    if (!ParseNumber(text, id) || id < INT32_MIN || id > UINT32_MAX) {
        throw LineError{command + L": control id " + Quoted(text) + L" is not a number"};
    }
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id))));
}

std::vector<HWND> FindTargetWindows(const Session& session, const UiTarget& target) {
    std::vector<HWND> found = uiauto::FindWindows(target.caption, 0);
    if (target.anyProcess) return found;
    const std::set<DWORD> family = MonitorFamily(session.MonitorProcessId());
    std::erase_if(found, [&](HWND hwnd) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        return !family.contains(pid);
    });
    return found;
}

HWND WaitTargetWindow(const Session& session, const UiTarget& target) {
    const ULONGLONG deadline = GetTickCount64() + target.timeoutMs;
    for (;;) {
        const std::vector<HWND> found = FindTargetWindows(session, target);
        if (!found.empty()) return found.front();
        if (Elapsed(deadline)) return nullptr;
        Sleep(kPollMs);
    }
}

bool WaitTargetGone(const Session& session, const UiTarget& target) {
    const ULONGLONG deadline = GetTickCount64() + target.timeoutMs;
    for (;;) {
        if (FindTargetWindows(session, target).empty()) return true;
        if (Elapsed(deadline)) return false;
        Sleep(kPollMs);
    }
}

std::wstring Quoted(const std::wstring& caption) { return L"'" + caption + L"'"; }

void ReportUi(Session& session, const JsonObject& json, const std::wstring& summary) {
    session.Out().Json(json.Line());
    session.Out().Summary(summary);
}

std::wstring ControlName(int id) { return L"control " + std::to_wstring(id); }

void WindowAction::Run(Session& session) {
    if (session.DryRun()) return;
    const ULONGLONG start = GetTickCount64();
    const HWND hwnd = WaitTargetWindow(session, target_);
    if (hwnd == nullptr) {
        session.Abort(kExitUi, L"no window " + Quoted(target_.caption) + L" came within " +
                                   std::to_wstring(target_.timeoutMs) + L" ms");
    }
    Act(session, hwnd, GetTickCount64() - start);
}

HWND WindowAction::Control(Session& session, HWND hwnd, int id) const {
    const HWND control = GetDlgItem(hwnd, id);
    if (control == nullptr) session.Abort(kExitUi, Quoted(target_.caption) + L" has no " + ControlName(id));
    return control;
}
