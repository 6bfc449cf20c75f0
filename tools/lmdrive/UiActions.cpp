// The UI actions of a script: the printer side's user, played by the script.
// They wait for a window by its caption, read and check a control's text,
// tick a box, press a button or a key (Tab, Space, access keys too) as a
// person would, save a picture of a
// window, pause, and print a progress line. The checks (expect...) are in
// UiChecks.cpp.
//
// A UI action that cannot be done (the window never came, a control is
// missing or disabled, the input was refused) ends the run with kExitUi: the
// lines after it assume a screen that is not there. A dry run skips them.
#include <cwctype>
#include <memory>
#include <optional>

#include "tools/lmdrive/Commands.h"
#include "tools/lmdrive/Json.h"
#include "tools/lmdrive/Output.h"
#include "tools/lmdrive/Session.h"
#include "tools/lmdrive/Status.h"
#include "tools/lmdrive/Text.h"
#include "tools/lmdrive/UiChecks.h"
#include "tools/lmdrive/UiTarget.h"
#include "tools/uiauto/UiAuto.h"

namespace {

const wchar_t kGroup[] =
    L"UI actions (CAPTION: a window of the monitor or of a program it started, matched exactly;\n"
    L"  process=any searches every process; timeout=MS bounds the wait for it, default 10000)";

constexpr DWORD kTickSettleMs = 2000;

JsonObject UiJson(const char* action, const UiTarget& target) {
    JsonObject json;
    json.Ascii("event", "ui").Ascii("action", action).Text("caption", target.caption);
    return json;
}

class WaitWindowAction : public WindowAction {
public:
    using WindowAction::WindowAction;

private:
    void Act(Session& session, HWND, ULONGLONG waitedMs) override {
        JsonObject json = UiJson("wait-window", target_);
        json.Int("ms", static_cast<int64_t>(waitedMs));
        ReportUi(session, json,
                 L"  window " + Quoted(target_.caption) + L" is up (" + std::to_wstring(waitedMs) + L" ms)");
    }
};

class TextAction : public WindowAction {
public:
    TextAction(UiTarget target, int id, bool check, std::wstring expected)
        : WindowAction(std::move(target)), id_(id), check_(check), expected_(std::move(expected)) {}

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        Control(session, hwnd, id_);
        const std::wstring text = uiauto::ControlText(hwnd, id_);
        JsonObject json = UiJson("text", target_);
        json.Int("id", id_).Text("text", text);
        std::wstring summary =
            L"  " + ControlName(id_) + L" of " + Quoted(target_.caption) + L" reads \"" + text + L"\"";
        if (check_) {
            const bool same = text == expected_;
            json.Text("expected", expected_).Bool("ok", same);
            if (!same) summary += L", EXPECTED \"" + expected_ + L"\"";
        }
        ReportUi(session, json, summary);
        if (check_ && text != expected_) {
            session.Fail(kExitExpect, L"text: " + ControlName(id_) + L" of " + Quoted(target_.caption) + L" reads \"" +
                                          text + L"\", expected \"" + expected_ + L"\"");
        }
    }

    int id_;
    bool check_;
    std::wstring expected_;
};

// How a button was pressed, for the report.
const char* MethodName(uiauto::ClickMethod how) {
    switch (how) {
    case uiauto::ClickMethod::MouseInput: return "mouse";
    case uiauto::ClickMethod::PostedClick: return "posted";
    case uiauto::ClickMethod::None: break;
    }
    return "none";
}

class ClickAction : public WindowAction {
public:
    ClickAction(UiTarget target, int id) : WindowAction(std::move(target)), id_(id) {}

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        const HWND control = Control(session, hwnd, id_);
        if (!IsWindowEnabled(control) || !IsWindowEnabled(hwnd)) {
            session.Abort(kExitUi, ControlName(id_) + L" of " + Quoted(target_.caption) + L" is disabled");
        }
        uiauto::ClickMethod how = uiauto::ClickMethod::None;
        if (!uiauto::ClickButton(hwnd, id_, &how)) {
            session.Abort(kExitUi, ControlName(id_) + L" of " + Quoted(target_.caption) + L" could not be pressed");
        }
        JsonObject json = UiJson("click", target_);
        json.Int("id", id_).Ascii("how", MethodName(how));
        ReportUi(session, json, L"  pressed " + ControlName(id_) + L" of " + Quoted(target_.caption));
    }

    int id_;
};

class TickAction : public WindowAction {
public:
    TickAction(UiTarget target, int id) : WindowAction(std::move(target)), id_(id) {}

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        Control(session, hwnd, id_);
        JsonObject json = UiJson("tick", target_);
        json.Int("id", id_);
        if (uiauto::CheckState(hwnd, id_) == BST_CHECKED) {
            json.Ascii("how", "already");
            ReportUi(session, json,
                     L"  " + ControlName(id_) + L" of " + Quoted(target_.caption) + L" was ticked already");
            return;
        }
        uiauto::ClickMethod how = uiauto::ClickMethod::None;
        if (!uiauto::ClickButton(hwnd, id_, &how)) {
            session.Abort(kExitUi, ControlName(id_) + L" of " + Quoted(target_.caption) + L" could not be ticked");
        }
        const ULONGLONG deadline = GetTickCount64() + kTickSettleMs;
        while (uiauto::CheckState(hwnd, id_) != BST_CHECKED) {
            if (GetTickCount64() >= deadline) {
                session.Abort(kExitUi, ControlName(id_) + L" of " + Quoted(target_.caption) +
                                           L" was pressed but does not show ticked");
            }
            Sleep(20);
        }
        json.Ascii("how", MethodName(how));
        ReportUi(session, json, L"  ticked " + ControlName(id_) + L" of " + Quoted(target_.caption));
    }

    int id_;
};

struct KeySpec {
    std::wstring name;
    WORD vk;
    bool alt;
    bool shift;
};

struct NamedKey {
    const wchar_t* name;
    WORD vk;
    bool alt;
    bool shift;
};

constexpr NamedKey kKeys[] = {
    {L"enter", VK_RETURN, false, false}, {L"esc", VK_ESCAPE, false, false}, {L"f1", VK_F1, false, false},
    {L"alt+f4", VK_F4, true, false},     {L"tab", VK_TAB, false, false},    {L"shift+tab", VK_TAB, false, true},
    {L"space", VK_SPACE, false, false},
};
const wchar_t kKeyNames[] = L"enter|esc|f1|alt+f4|tab|shift+tab|space|alt+LETTER";

// A key by its name in a script: one of kKeys, or alt+ and one letter or
// digit (an access key).
std::optional<KeySpec> FindKey(const std::wstring& name) {
    for (const NamedKey& key : kKeys) {
        if (name == key.name) return KeySpec{key.name, key.vk, key.alt, key.shift};
    }
    if (name.size() == 5 && name.compare(0, 4, L"alt+") == 0 && iswalnum(name[4]) && name[4] < 0x80)
        return KeySpec{name, static_cast<WORD>(towupper(name[4])), true, false};
    return std::nullopt;
}

class KeyAction : public WindowAction {
public:
    KeyAction(UiTarget target, const KeySpec& key) : WindowAction(std::move(target)), key_(key) {}

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        if (!uiauto::PressKey(hwnd, key_.vk, key_.alt, key_.shift)) {
            session.Abort(kExitUi, std::wstring(L"key ") + key_.name + L" could not be pressed in " +
                                       Quoted(target_.caption) + L" (it did not come to the foreground)");
        }
        JsonObject json = UiJson("key", target_);
        json.Text("key", key_.name);
        ReportUi(session, json, std::wstring(L"  pressed ") + key_.name + L" in " + Quoted(target_.caption));
    }

    KeySpec key_;
};

class PngAction : public WindowAction {
public:
    PngAction(UiTarget target, std::wstring file) : WindowAction(std::move(target)), file_(std::move(file)) {}

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        uiauto::Image image;
        if (!uiauto::CaptureWindow(hwnd, image)) {
            session.Abort(kExitUi,
                          L"no picture of " + Quoted(target_.caption) + L": it is hidden, off the screen or covered");
        }
        if (!uiauto::SavePng(image, file_)) {
            session.Abort(kExitUi, L"the picture of " + Quoted(target_.caption) + L" could not be written to " + file_);
        }
        JsonObject json = UiJson("png", target_);
        json.Text("file", file_).Int("width", image.w).Int("height", image.h);
        ReportUi(session, json,
                 L"  saved " + Quoted(target_.caption) + L" as " + file_ + L" (" + std::to_wstring(image.w) + L"x" +
                     std::to_wstring(image.h) + L")");
    }

    std::wstring file_;
};

class SleepAction : public Action {
public:
    explicit SleepAction(DWORD ms) : ms_(ms) {}
    void Run(Session& session) override {
        if (!session.DryRun()) Sleep(ms_);
    }

private:
    DWORD ms_;
};

// `step`: a numbered progress line. The total is known once every line of
// the run has been prepared, which happens before the first one runs.
struct StepCount {
    int total = 0;
};

class StepAction : public Action {
public:
    StepAction(std::shared_ptr<const StepCount> count, int number, std::wstring text)
        : count_(std::move(count)), number_(number), text_(std::move(text)) {}
    void Run(Session& session) override {
        if (session.DryRun()) return;
        JsonObject json;
        json.Ascii("event", "step").Int("step", number_).Int("of", count_->total).Text("text", text_);
        session.Out().Json(json.Line());
        session.Out().Summary(L"[" + std::to_wstring(number_) + L"/" + std::to_wstring(count_->total) + L"] " + text_);
    }

private:
    std::shared_ptr<const StepCount> count_;
    int number_;
    std::wstring text_;
};

// The one bare word after the caption that a command takes; nothing else.
const std::wstring& OneValue(const std::wstring& command, const UiLine& ui, const wchar_t* what) {
    if (ui.values.size() != 1) throw LineError{command + L" takes CAPTION " + what};
    return ui.values.front();
}

void NoOptions(const std::wstring& command, const UiLine& ui) {
    if (!ui.options.empty()) throw LineError{command + L": unknown option " + ui.options.front().key + L"="};
}

std::unique_ptr<Action> PrepareWaitWindow(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"wait-window", line);
    NoOptions(L"wait-window", ui);
    if (!ui.values.empty()) throw LineError{L"wait-window takes CAPTION and timeout=MS only"};
    return std::make_unique<WaitWindowAction>(std::move(ui.target));
}

std::unique_ptr<Action> PrepareText(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"text", line);
    const int id = ParseControlId(L"text", OneValue(L"text", ui, L"ID [expect=TEXT]"));
    bool check = false;
    std::wstring expected;
    for (const Word& option : ui.options) {
        if (option.key != L"expect" || check) throw LineError{L"text: unknown or repeated option " + option.key + L"="};
        check = true;
        expected = option.value;
    }
    return std::make_unique<TextAction>(std::move(ui.target), id, check, std::move(expected));
}

std::unique_ptr<Action> PrepareClick(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"click", line);
    NoOptions(L"click", ui);
    const int id = ParseControlId(L"click", OneValue(L"click", ui, L"ID"));
    return std::make_unique<ClickAction>(std::move(ui.target), id);
}

std::unique_ptr<Action> PrepareTick(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"tick", line);
    NoOptions(L"tick", ui);
    const int id = ParseControlId(L"tick", OneValue(L"tick", ui, L"ID"));
    return std::make_unique<TickAction>(std::move(ui.target), id);
}

std::unique_ptr<Action> PrepareKey(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"key", line);
    NoOptions(L"key", ui);
    std::wstring name = OneValue(L"key", ui, kKeyNames);
    for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
    if (const std::optional<KeySpec> key = FindKey(name))
        return std::make_unique<KeyAction>(std::move(ui.target), *key);
    throw LineError{L"key: " + Quoted(name) + L" is not one of " + kKeyNames};
}

std::unique_ptr<Action> PreparePng(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"png", line);
    NoOptions(L"png", ui);
    std::wstring file = OneValue(L"png", ui, L"FILE");
    if (file.empty()) throw LineError{L"png: the file name is empty"};
    return std::make_unique<PngAction>(std::move(ui.target), std::move(file));
}

std::unique_ptr<Action> PrepareSleep(const ParsedLine& line, PrepareContext&) {
    int64_t ms = 0;
    if (line.words.size() != 1 || line.words.front().keyed || !ParseNumber(line.words.front().value, ms) || ms < 0 ||
        ms > 600000) {
        throw LineError{L"sleep takes MS, 0 to 600000"};
    }
    return std::make_unique<SleepAction>(static_cast<DWORD>(ms));
}

}  // namespace

void RegisterUiActions(CommandTable& table) {
    table.Add({L"wait-window", L"CAPTION [timeout=MS]", L"waits until a window with this caption is shown", kGroup,
               PrepareWaitWindow});
    table.Add({L"text", L"CAPTION ID [expect=TEXT]",
               L"reads the text of control ID; with expect=, a different text is a failed check", kGroup, PrepareText});
    table.Add({L"tick", L"CAPTION ID", L"ticks check box ID with the mouse (nothing when it is ticked already)", kGroup,
               PrepareTick});
    table.Add({L"click", L"CAPTION ID", L"presses button ID with the mouse, as a user would", kGroup, PrepareClick});
    table.Add({L"key", std::wstring(L"CAPTION ") + kKeyNames,
               L"brings the window to the front and presses the key (alt+LETTER: an access key)", kGroup, PrepareKey});
    table.Add({L"png", L"CAPTION FILE", L"saves the window as it looks on screen, caption and frame included", kGroup,
               PreparePng});
    table.Add({L"sleep", L"MS", L"pauses", kGroup, PrepareSleep});

    auto count = std::make_shared<StepCount>();
    table.Add({L"step", L"TEXT...", L"prints a numbered progress line: [n/N] TEXT (with --json FILE)", kGroup,
               [count](const ParsedLine& line, PrepareContext&) -> std::unique_ptr<Action> {
                   std::wstring text;
                   for (const Word& word : line.words) {
                       if (!text.empty()) text += L' ';
                       text += word.keyed ? word.key + L"=" + word.value : word.value;
                   }
                   if (text.empty()) throw LineError{L"step needs a text"};
                   return std::make_unique<StepAction>(count, ++count->total, std::move(text));
               }});
    RegisterUiChecks(table);
}
