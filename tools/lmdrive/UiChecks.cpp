#include "tools/lmdrive/UiChecks.h"

#include <cwctype>
#include <memory>

#include "tools/lmdrive/Answers.h"
#include "tools/lmdrive/Commands.h"
#include "tools/lmdrive/Json.h"
#include "tools/lmdrive/Output.h"
#include "tools/lmdrive/Requests.h"
#include "tools/lmdrive/Session.h"
#include "tools/lmdrive/Status.h"
#include "tools/lmdrive/Text.h"
#include "tools/lmdrive/UiTarget.h"
#include "tools/uiauto/UiAuto.h"

namespace {

const wchar_t kGroup[] = L"Checks (a check that does not hold sets exit status 10; the run goes on)";

// Every field an answer can carry (Answers.h), and whether it is a text.
struct KnownField {
    const wchar_t* name;
    bool isText;
};
constexpr KnownField kFields[] = {
    {L"nHandled", false}, {L"result", false}, {L"nResult", false}, {L"bNoDisplay", false}, {L"computerName", true},
    {L"userName", true},  {L"cancel", false}, {L"choice", false},  {L"status", false},     {L"closed", false},
};

bool SameName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

struct Expectation {
    std::wstring field;  // as the table spells it
    bool isText = false;
    int64_t number = 0;
    std::wstring text;
};

std::wstring Show(const Expectation& e) { return e.isText ? L"\"" + e.text + L"\"" : std::to_wstring(e.number); }

class ExpectAction : public Action {
public:
    explicit ExpectAction(std::vector<Expectation> expectations) : expectations_(std::move(expectations)) {}

    void Run(Session& session) override {
        if (session.DryRun()) return;
        std::wstring wanted;
        for (const Expectation& e : expectations_) wanted += L" " + e.field + L"=" + Show(e);
        JsonObject json;
        json.Ascii("event", "expect");
        const Session::Answer* answer = session.LastAnswer();
        std::vector<std::wstring> failures;
        if (answer == nullptr) {
            failures.push_back(L"no request has been answered yet");
        } else {
            json.Ascii("name", CodeName(answer->code));
            const std::vector<AnswerValue> values = AnswerValues(answer->code, answer->bytes);
            for (const Expectation& e : expectations_) {
                if (auto failure = Check(e, values)) failures.push_back(*failure);
            }
            if (!failures.empty() && CodeName(answer->code).empty()) {
                failures.front() += L" (code " + std::to_wstring(answer->code) + L")";
            }
        }
        json.Bool("ok", failures.empty());
        if (!failures.empty()) json.TextList("failed", failures);
        std::wstring joined;
        for (const std::wstring& f : failures) joined += (joined.empty() ? L"" : L"; ") + f;
        session.Out().Json(json.Line());
        session.Out().Summary(L"  expect" + wanted + (failures.empty() ? L": ok" : L": FAILED, " + joined));
        if (!failures.empty()) {
            const std::wstring what = answer ? Widen(CodeName(answer->code)) : std::wstring(L"expect");
            session.Fail(kExitExpect,
                         L"expect" + wanted + L" on " + (what.empty() ? L"the last answer" : what) + L": " + joined);
        }
    }

private:
    static std::optional<std::wstring> Check(const Expectation& e, const std::vector<AnswerValue>& values) {
        for (const AnswerValue& value : values) {
            if (Widen(value.name) != e.field) continue;
            if (e.isText && value.text != e.text) {
                return e.field + L" is \"" + value.text + L"\", expected \"" + e.text + L"\"";
            }
            if (!e.isText && value.number != e.number) {
                return e.field + L" is " + std::to_wstring(value.number) + L", expected " + std::to_wstring(e.number);
            }
            return std::nullopt;
        }
        std::wstring has;
        for (const AnswerValue& value : values) has += (has.empty() ? L"" : L", ") + Widen(value.name);
        return L"the answer has no field " + e.field + L" (it has: " + has + L")";
    }

    std::vector<Expectation> expectations_;
};

std::unique_ptr<Action> PrepareExpect(const ParsedLine& line, PrepareContext&) {
    if (line.words.empty()) throw LineError{L"expect takes FIELD=VALUE..."};
    std::vector<Expectation> expectations;
    for (const Word& word : line.words) {
        if (!word.keyed) throw LineError{L"expect: " + Quoted(word.value) + L" is not FIELD=VALUE"};
        const KnownField* known = nullptr;
        for (const KnownField& field : kFields) {
            if (SameName(word.key, field.name)) known = &field;
        }
        if (known == nullptr) {
            std::wstring names;
            for (const KnownField& field : kFields) names += (names.empty() ? L"" : L", ") + std::wstring(field.name);
            throw LineError{L"expect: unknown field " + word.key + L" (fields: " + names + L")"};
        }
        Expectation e;
        e.field = known->name;
        e.isText = known->isText;
        if (e.isText) {
            e.text = word.value;
        } else if (!ParseNumber(word.value, e.number) || e.number < INT32_MIN || e.number > INT32_MAX) {
            throw LineError{L"expect: " + e.field + L"=" + word.value + L" is not a 32-bit number"};
        }
        expectations.push_back(std::move(e));
    }
    return std::make_unique<ExpectAction>(std::move(expectations));
}

class ExpectTopmostAction : public Action {
public:
    explicit ExpectTopmostAction(UiTarget target) : target_(std::move(target)) {}
    void Run(Session& session) override {
        if (session.DryRun()) return;
        // Bounded poll: the dialog's thread makes it topmost while it comes up.
        const ULONGLONG deadline = GetTickCount64() + target_.timeoutMs;
        bool seen = false;
        bool topmost = false;
        for (;;) {
            for (HWND hwnd : FindTargetWindows(session, target_)) {
                seen = true;
                topmost = topmost || uiauto::IsTopmost(hwnd);
            }
            if (topmost || GetTickCount64() >= deadline) break;
            Sleep(20);
        }
        JsonObject json;
        json.Ascii("event", "expect-topmost").Text("caption", target_.caption).Bool("found", seen).Bool("ok", topmost);
        const std::wstring problem = !seen ? L"no window " + Quoted(target_.caption) + L" is shown"
                                           : Quoted(target_.caption) + L" is not topmost";
        session.Out().Json(json.Line());
        session.Out().Summary(L"  expect-topmost " + Quoted(target_.caption) +
                              (topmost ? L": ok" : L": FAILED, " + problem));
        if (!topmost) session.Fail(kExitExpect, L"expect-topmost: " + problem);
    }

private:
    UiTarget target_;
};

class ExpectGoneAction : public Action {
public:
    explicit ExpectGoneAction(UiTarget target) : target_(std::move(target)) {}
    void Run(Session& session) override {
        if (session.DryRun()) return;
        const bool gone = WaitTargetGone(session, target_);
        JsonObject json;
        json.Ascii("event", "expect-gone").Text("caption", target_.caption).Bool("ok", gone);
        const std::wstring problem =
            Quoted(target_.caption) + L" is still shown after " + std::to_wstring(target_.timeoutMs) + L" ms";
        session.Out().Json(json.Line());
        session.Out().Summary(L"  expect-gone " + Quoted(target_.caption) + (gone ? L": ok" : L": FAILED, " + problem));
        if (!gone) session.Fail(kExitExpect, L"expect-gone: " + problem);
    }

private:
    UiTarget target_;
};

UiTarget WindowOnly(const wchar_t* command, const ParsedLine& line) {
    UiLine ui = ParseUiLine(command, line);
    if (!ui.values.empty() || !ui.options.empty()) {
        throw LineError{std::wstring(command) + L" takes CAPTION, timeout=MS and process=monitor|any only"};
    }
    return ui.target;
}

}  // namespace

void RegisterUiChecks(CommandTable& table) {
    table.Add({L"expect", L"FIELD=VALUE...",
               L"the last answer's fields (nHandled, result, nResult, bNoDisplay, computerName, userName, cancel,\n"
               L"      choice, status, closed) hold these values; numbers as in requests, texts exactly",
               kGroup, PrepareExpect});
    table.Add({L"expect-topmost", L"CAPTION [timeout=MS]", L"a window with this caption comes up topmost", kGroup,
               [](const ParsedLine& line, PrepareContext&) -> std::unique_ptr<Action> {
                   return std::make_unique<ExpectTopmostAction>(WindowOnly(L"expect-topmost", line));
               }});
    table.Add({L"expect-gone", L"CAPTION [timeout=MS]", L"no window with this caption is left within the time-out",
               kGroup, [](const ParsedLine& line, PrepareContext&) -> std::unique_ptr<Action> {
                   return std::make_unique<ExpectGoneAction>(WindowOnly(L"expect-gone", line));
               }});
}
