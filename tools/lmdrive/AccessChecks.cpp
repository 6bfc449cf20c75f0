// The checks of keyboard use and of what a screen reader reads: where the
// keyboard focus is, a box's state, the names, shortcuts and states the
// accessibility proxies (oleacc) give a dialog and its controls, the order in
// which a screen reader reads them, the name-change events a control raises,
// and whether a window keeps to the system's colours.
//
// Each is a check: one that does not hold is reported and sets kExitExpect,
// and the run goes on. A window that never comes ends the run (kExitUi), as
// for a UI action. States that move after a key (the focus, a box) are polled
// for a short, bounded time.
#include <objbase.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <memory>

#include "tools/lmdrive/Commands.h"
#include "tools/lmdrive/Json.h"
#include "tools/lmdrive/Output.h"
#include "tools/lmdrive/Session.h"
#include "tools/lmdrive/Status.h"
#include "tools/lmdrive/Text.h"
#include "tools/lmdrive/UiTarget.h"
#include "tools/uiauto/UiAuto.h"

namespace {

const wchar_t kGroup[] =
    L"Keyboard and screen-reader checks (CAPTION as for UI actions; a check that does not hold sets\n"
    L"  exit status 10; states a key changes are polled for up to 2000 ms)";

constexpr DWORD kSettleMs = 2000;
constexpr DWORD kPollMs = 20;
constexpr DWORD kNameChangeMs = 2000;
constexpr DWORD kOpenMs = 500;
// Room for rounding in a blend of two colours (per channel, 0..255).
constexpr int kSchemeTolerance = 2;

// Polls `holds` until it is true or kSettleMs have passed; its last answer.
template <class F>
bool Settles(F holds) {
    const ULONGLONG deadline = GetTickCount64() + kSettleMs;
    for (;;) {
        if (holds()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(kPollMs);
    }
}

// COM for the calling thread while it lives (the proxies are COM objects).
class ComScope {
public:
    ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (ok_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool ok_;
};

// One check's outcome, reported as a JSON line and a readable one.
void Report(Session& session, JsonObject& json, const std::wstring& what, const std::vector<std::wstring>& failures) {
    json.Bool("ok", failures.empty());
    if (!failures.empty()) json.TextList("failed", failures);
    std::wstring joined;
    for (const std::wstring& f : failures) joined += (joined.empty() ? L"" : L"; ") + f;
    session.Out().Json(json.Line());
    session.Out().Summary(L"  " + what + (failures.empty() ? L": ok" : L": FAILED, " + joined));
    if (!failures.empty()) session.Fail(kExitExpect, what + L": " + joined);
}

JsonObject CheckJson(const char* event, const UiTarget& target) {
    JsonObject json;
    json.Ascii("event", event).Text("caption", target.caption);
    return json;
}

// Six hex digits (a colour) or eight (a state).
std::wstring Hex(uint32_t value, int digits) {
    wchar_t text[12] = {};
    swprintf(text, 12, L"%0*X", digits, value);
    return text;
}

int IdOf(HWND dlg, HWND control) { return control && IsChild(dlg, control) ? GetDlgCtrlID(control) : 0; }

// expect-focus CAPTION ID, or CAPTION inside: the focus is the window
// itself or any of its controls.
class ExpectFocusAction : public WindowAction {
public:
    ExpectFocusAction(UiTarget target, int id, bool inside)
        : WindowAction(std::move(target)), id_(id), inside_(inside) {}

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        int seen = 0;
        bool within = false;
        const HWND dialog = hwnd;
        const bool ok = Settles([&] {
            const HWND focus = uiauto::FocusOfThread(dialog);
            seen = IdOf(dialog, focus);
            within = focus == dialog || (focus && IsChild(dialog, focus));
            return inside_ ? within : seen == id_;
        });
        DWORD_PTR def = 0;
        SendMessageTimeoutW(hwnd, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kSettleMs, &def);
        JsonObject json = CheckJson("expect-focus", target_);
        if (!inside_) json.Int("id", id_);
        json.Int("focus", seen).Bool("inside", within).Int("default", HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0);
        std::vector<std::wstring> failures;
        if (!ok) {
            failures.push_back(!within
                                   ? std::wstring(L"the focus is outside the window")
                                   : L"the focus is on " + (seen ? ControlName(seen) : std::wstring(L"the window")));
        }
        Report(
            session, json,
            L"expect-focus " + Quoted(target_.caption) + L" " + (inside_ ? std::wstring(L"inside") : ControlName(id_)),
            failures);
    }

    int id_;
    bool inside_;
};

class ExpectCheckAction : public WindowAction {
public:
    ExpectCheckAction(UiTarget target, int id, int state) : WindowAction(std::move(target)), id_(id), state_(state) {}

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        Control(session, hwnd, id_);
        int seen = -1;
        const bool ok = Settles([&] {
            seen = uiauto::CheckState(hwnd, id_);
            return seen == state_;
        });
        JsonObject json = CheckJson("expect-check", target_);
        json.Int("id", id_).Int("state", seen).Int("expected", state_);
        std::vector<std::wstring> failures;
        if (!ok) failures.push_back(L"its state is " + std::to_wstring(seen));
        Report(session, json,
               L"expect-check " + Quoted(target_.caption) + L" " + ControlName(id_) + L"=" + std::to_wstring(state_),
               failures);
    }

    int id_;
    int state_;
};

// expect-open CAPTION: the window is still up kOpenMs later (a key that
// would have closed it has had its time).
class ExpectOpenAction : public WindowAction {
public:
    using WindowAction::WindowAction;

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        const bool open = !uiauto::WaitForWindowGone(hwnd, kOpenMs);
        JsonObject json = CheckJson("expect-open", target_);
        std::vector<std::wstring> failures;
        if (!open) failures.push_back(L"it closed");
        Report(session, json, L"expect-open " + Quoted(target_.caption), failures);
    }
};

// The dialog as a screen reader reads it.
struct Reading {
    uiauto::AccessibleItem self;
    std::vector<uiauto::AccessibleItem> children;
};

bool Read(HWND hwnd, Reading& reading) {
    const ComScope com;
    return uiauto::ReadAccessible(hwnd, reading.self, reading.children);
}

// "Alt+C" for a text whose access key is C; empty without one.
std::wstring ShortcutOf(const std::wstring& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&') continue;
        if (text[i + 1] == L'&') {
            ++i;
            continue;
        }
        return std::wstring(L"Alt+") + static_cast<wchar_t>(towupper(text[i + 1]));
    }
    return {};
}

std::wstring ItemText(const uiauto::AccessibleItem& item) {
    return L"\"" + item.name + L"\" role " + std::to_wstring(item.role) + L" state 0x" +
           Hex(static_cast<uint32_t>(item.state), 8);
}

// expect-access CAPTION: every name and shortcut; with ID, that control only,
// and with unavailable=, its unavailable state.
class ExpectAccessAction : public WindowAction {
public:
    ExpectAccessAction(UiTarget target, int id, int unavailable)
        : WindowAction(std::move(target)), id_(id), unavailable_(unavailable) {}

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        const HWND only = id_ ? Control(session, hwnd, id_) : nullptr;
        std::vector<std::wstring> failures;
        Reading reading;
        const auto problems = [&] {
            failures.clear();
            if (!Read(hwnd, reading)) {
                failures.push_back(L"the accessibility proxy of the window cannot be had");
                return false;
            }
            if (!only && reading.self.name != target_.caption)
                failures.push_back(L"the dialog's name is \"" + reading.self.name + L"\", not its caption");
            bool found = !only;
            for (const uiauto::AccessibleItem& item : reading.children) {
                if (!item.hwnd || (only && item.hwnd != only)) continue;
                found = true;
                const std::wstring text = uiauto::WindowText(item.hwnd);
                const std::wstring who = ControlName(GetDlgCtrlID(item.hwnd));
                if (item.name != uiauto::TextAsName(text)) {
                    std::wstring problem = who;
                    problem += L" is named \"" + item.name + L"\", its text is \"" + text + L"\"";
                    failures.push_back(problem);
                }
                if (item.shortcut != ShortcutOf(text)) {
                    std::wstring problem = who;
                    problem += L" has the shortcut \"" + item.shortcut + L"\", its text \"";
                    problem += text + L"\" makes \"" + ShortcutOf(text) + L"\"";
                    failures.push_back(problem);
                }
                if (unavailable_ >= 0 && ((item.state & STATE_SYSTEM_UNAVAILABLE) != 0) != (unavailable_ != 0))
                    failures.push_back(who + (unavailable_ ? L" is available" : L" is unavailable"));
            }
            if (!found) failures.push_back(ControlName(id_) + L" is not among what a screen reader reads");
            return failures.empty();
        };
        Settles(problems);
        JsonObject json = CheckJson("expect-access", target_);
        if (id_) json.Int("id", id_);
        json.Text("name", reading.self.name).Int("role", reading.self.role);
        std::vector<std::wstring> items;
        for (const uiauto::AccessibleItem& item : reading.children) items.push_back(ItemText(item));
        json.TextList("children", items);
        // Roles and the checked and default states are read and reported, not
        // checked: Wine's proxies give every control the client role (10) and
        // neither state (docs/accessibility.md).
        std::wstring what = L"expect-access " + Quoted(target_.caption);
        if (id_) what += L" " + ControlName(id_);
        if (unavailable_ >= 0) what += L" unavailable=" + std::to_wstring(unavailable_);
        Report(session, json, what, failures);
    }

    int id_;
    int unavailable_;  // -1: not checked
};

// expect-read CAPTION TEXT...: the names come one right after the other.
class ExpectReadAction : public WindowAction {
public:
    ExpectReadAction(UiTarget target, std::vector<std::wstring> names)
        : WindowAction(std::move(target)), names_(std::move(names)) {}

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        Reading reading;
        const bool read = Read(hwnd, reading);
        std::vector<std::wstring> order;
        for (const uiauto::AccessibleItem& item : reading.children) order.push_back(item.name);
        bool found = false;
        for (size_t i = 0; !found && i + names_.size() <= order.size(); ++i) {
            found = std::equal(names_.begin(), names_.end(), order.begin() + static_cast<std::ptrdiff_t>(i));
        }
        JsonObject json = CheckJson("expect-read", target_);
        json.TextList("expected", names_).TextList("read", order);
        std::vector<std::wstring> failures;
        std::wstring wanted, seen;
        for (const std::wstring& n : names_) wanted += L" \"" + n + L"\"";
        for (const std::wstring& n : order) seen += (seen.empty() ? L"\"" : L", \"") + n + L"\"";
        if (!read)
            failures.push_back(L"the accessibility proxy of the window cannot be had");
        else if (!found)
            failures.push_back(L"a screen reader reads " + seen);
        Report(session, json, L"expect-read " + Quoted(target_.caption) + wanted, failures);
    }

    std::vector<std::wstring> names_;
};

// The watch that watch-names starts and expect-name-changed asks.
struct WatchHolder {
    bool declared = false;  // a watch-names line came before (checked while preparing)
    std::unique_ptr<uiauto::NameChangeWatch> watch;
};

class WatchNamesAction : public Action {
public:
    explicit WatchNamesAction(std::shared_ptr<WatchHolder> holder) : holder_(std::move(holder)) {}
    void Run(Session& session) override {
        if (session.DryRun()) return;
        if (holder_->watch) {
            holder_->watch->Clear();
        } else {
            holder_->watch = std::make_unique<uiauto::NameChangeWatch>();
        }
        JsonObject json;
        json.Ascii("event", "watch-names").Bool("ok", holder_->watch->Ok());
        session.Out().Json(json.Line());
        session.Out().Summary(holder_->watch->Ok() ? L"  watching name changes"
                                                   : L"  FAILED: no WinEvent hook for name changes");
        if (!holder_->watch->Ok()) session.Abort(kExitUi, L"watch-names: the WinEvent hook could not be set");
    }

private:
    std::shared_ptr<WatchHolder> holder_;
};

class ExpectNameChangedAction : public WindowAction {
public:
    ExpectNameChangedAction(UiTarget target, int id, std::shared_ptr<WatchHolder> holder)
        : WindowAction(std::move(target)), id_(id), holder_(std::move(holder)) {}

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        const HWND control = Control(session, hwnd, id_);
        const bool seen = holder_->watch && holder_->watch->WaitFor(control, kNameChangeMs);
        JsonObject json = CheckJson("expect-name-changed", target_);
        json.Int("id", id_);
        std::vector<std::wstring> failures;
        if (!seen)
            failures.push_back(L"no EVENT_OBJECT_NAMECHANGE came within " + std::to_wstring(kNameChangeMs) + L" ms");
        Report(session, json, L"expect-name-changed " + Quoted(target_.caption) + L" " + ControlName(id_), failures);
    }

    int id_;
    std::shared_ptr<WatchHolder> holder_;
};

// expect-scheme CAPTION: the window, caption and frame included, drawn in
// the system's colours only, apart from its icons.
class ExpectSchemeAction : public WindowAction {
public:
    using WindowAction::WindowAction;

private:
    void Act(Session& session, HWND hwnd, ULONGLONG) override {
        uiauto::Image image;
        if (!uiauto::CaptureWindow(hwnd, image)) {
            session.Abort(kExitUi,
                          L"no picture of " + Quoted(target_.caption) + L": hidden, off the screen or covered");
        }
        // The focus rectangle is drawn inverted (DrawFocusRect): the inverse
        // of each colour counts too, on its own.
        std::vector<COLORREF> scheme, inverted;
        for (int index = COLOR_SCROLLBAR; index <= COLOR_MENUBAR; ++index) {
            scheme.push_back(GetSysColor(index));
            inverted.push_back(scheme.back() ^ 0xFFFFFF);
        }
        const std::vector<RECT> icons = IconRects(hwnd);
        const uiauto::ForeignPixels foreign =
            uiauto::FindForeignPixels(image, scheme, inverted, icons, kSchemeTolerance);
        JsonObject json = CheckJson("expect-scheme", target_);
        json.Int("looked", static_cast<int64_t>(foreign.looked)).Int("foreign", static_cast<int64_t>(foreign.count));
        std::vector<std::wstring> failures;
        if (foreign.count) {
            json.Int("x", foreign.first.x).Int("y", foreign.first.y);
            failures.push_back(std::to_wstring(foreign.count) + L" of " + std::to_wstring(foreign.looked) +
                               L" pixels are not in the scheme's colours, the first at " +
                               std::to_wstring(foreign.first.x) + L"," + std::to_wstring(foreign.first.y) + L" (#" +
                               Hex(foreign.colour & 0xFFFFFF, 6) + L")");
        }
        Report(session, json, L"expect-scheme " + Quoted(target_.caption), failures);
    }

    // The icons, in the picture's coordinates (the window's rectangle): every
    // icon static, and the caption's small icon at the caption's left end.
    static std::vector<RECT> IconRects(HWND hwnd) {
        const uiauto::PhysicalPixels physical;
        std::vector<RECT> rects;
        RECT window{};
        GetWindowRect(hwnd, &window);
        for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t cls[16] = {};
            GetClassNameW(child, cls, 16);
            if (lstrcmpiW(cls, L"Static") != 0 || (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
                continue;
            RECT rc{};
            GetWindowRect(child, &rc);
            OffsetRect(&rc, -window.left, -window.top);
            rects.push_back(rc);
        }
        RECT client{};
        POINT origin{0, 0};
        GetClientRect(hwnd, &client);
        ClientToScreen(hwnd, &origin);
        const int top = origin.y - window.top;  // frame and caption
        rects.push_back(RECT{0, 0, top + GetSystemMetrics(SM_CXSMICON), top});
        return rects;
    }
};

std::unique_ptr<Action> PrepareFocus(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"expect-focus", line);
    if (ui.values.size() != 1 || !ui.options.empty()) throw LineError{L"expect-focus takes CAPTION ID|inside"};
    if (ui.values[0] == L"inside") return std::make_unique<ExpectFocusAction>(std::move(ui.target), 0, true);
    return std::make_unique<ExpectFocusAction>(std::move(ui.target), ParseControlId(L"expect-focus", ui.values[0]),
                                               false);
}

std::unique_ptr<Action> PrepareCheck(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"expect-check", line);
    if (ui.values.size() != 2 || !ui.options.empty() || (ui.values[1] != L"0" && ui.values[1] != L"1"))
        throw LineError{L"expect-check takes CAPTION ID 0|1"};
    return std::make_unique<ExpectCheckAction>(std::move(ui.target), ParseControlId(L"expect-check", ui.values[0]),
                                               ui.values[1] == L"1" ? BST_CHECKED : BST_UNCHECKED);
}

std::unique_ptr<Action> PrepareAccess(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"expect-access", line);
    if (ui.values.size() > 1) throw LineError{L"expect-access takes CAPTION [ID [unavailable=0|1]]"};
    const int id = ui.values.empty() ? 0 : ParseControlId(L"expect-access", ui.values[0]);
    int unavailable = -1;
    for (const Word& option : ui.options) {
        if (option.key != L"unavailable" || unavailable >= 0 || !id || (option.value != L"0" && option.value != L"1"))
            throw LineError{L"expect-access: unavailable=0|1 goes once, after an ID"};
        unavailable = option.value == L"1" ? 1 : 0;
    }
    return std::make_unique<ExpectAccessAction>(std::move(ui.target), id, unavailable);
}

std::unique_ptr<Action> PrepareRead(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"expect-read", line);
    if (ui.values.empty() || !ui.options.empty()) throw LineError{L"expect-read takes CAPTION TEXT..."};
    return std::make_unique<ExpectReadAction>(std::move(ui.target), std::move(ui.values));
}

std::unique_ptr<Action> PrepareScheme(const ParsedLine& line, PrepareContext&) {
    UiLine ui = ParseUiLine(L"expect-scheme", line);
    if (!ui.values.empty() || !ui.options.empty()) throw LineError{L"expect-scheme takes CAPTION"};
    return std::make_unique<ExpectSchemeAction>(std::move(ui.target));
}

}  // namespace

void RegisterAccessChecks(CommandTable& table) {
    table.Add({L"expect-focus", L"CAPTION ID|inside",
               L"the keyboard focus is on control ID of the window (inside: on the window or any control)", kGroup,
               PrepareFocus});
    table.Add({L"expect-open", L"CAPTION", L"the window is still up 500 ms later (no key closed it)", kGroup,
               [](const ParsedLine& line, PrepareContext&) -> std::unique_ptr<Action> {
                   UiLine ui = ParseUiLine(L"expect-open", line);
                   if (!ui.values.empty() || !ui.options.empty()) throw LineError{L"expect-open takes CAPTION"};
                   return std::make_unique<ExpectOpenAction>(std::move(ui.target));
               }});
    table.Add({L"expect-check", L"CAPTION ID 0|1", L"check box ID is clear (0) or ticked (1)", kGroup, PrepareCheck});
    table.Add({L"expect-access", L"CAPTION [ID [unavailable=0|1]]",
               L"through oleacc: the window is named by its caption and each control (or ID) by its text,\n"
               L"      with its access key as shortcut; unavailable= checks the control's unavailable state",
               kGroup, PrepareAccess});
    table.Add({L"expect-read", L"CAPTION TEXT...", L"a screen reader reads these names one right after the other",
               kGroup, PrepareRead});
    auto holder = std::make_shared<WatchHolder>();
    table.Add({L"watch-names", L"", L"starts recording name-change events (EVENT_OBJECT_NAMECHANGE), anew each time",
               kGroup, [holder](const ParsedLine& line, PrepareContext&) -> std::unique_ptr<Action> {
                   if (!line.words.empty()) throw LineError{L"watch-names takes nothing"};
                   holder->declared = true;
                   return std::make_unique<WatchNamesAction>(holder);
               }});
    table.Add({L"expect-name-changed", L"CAPTION ID",
               L"control ID raised a name-change event since watch-names (or the last such check)", kGroup,
               [holder](const ParsedLine& line, PrepareContext&) -> std::unique_ptr<Action> {
                   UiLine ui = ParseUiLine(L"expect-name-changed", line);
                   if (ui.values.size() != 1 || !ui.options.empty())
                       throw LineError{L"expect-name-changed takes CAPTION ID"};
                   if (!holder->declared) throw LineError{L"expect-name-changed needs a watch-names line before it"};
                   return std::make_unique<ExpectNameChangedAction>(
                       std::move(ui.target), ParseControlId(L"expect-name-changed", ui.values[0]), holder);
               }});
    table.Add({L"expect-scheme", L"CAPTION",
               L"the window is drawn in the system's colours (each pixel one of them, a blend of two, or\n"
               L"      one inverted, as a focus rectangle is drawn), its icons apart",
               kGroup, PrepareScheme});
}
