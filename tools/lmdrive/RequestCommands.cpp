// The request commands (one per request of the table, and raw) and the two
// that make requests asynchronous: `send REQUEST...` and `await`.
#include <memory>

#include "tools/lmdrive/Commands.h"
#include "tools/lmdrive/Requests.h"
#include "tools/lmdrive/Session.h"

namespace {

// Holds a request that was encoded while its line was prepared, so a malformed line throws
// LineError before Run is reached. The id from Send is either awaited at once or remembered for a
// later `await`.
class RequestAction : public Action {
public:
    RequestAction(EncodedRequest request, bool wait) : request_(std::move(request)), wait_(wait) {}
    void Run(Session& session) override {
        const uint32_t id = session.Send(request_);
        if (wait_) {
            session.Await(id);
        } else {
            session.Remember(id);
        }
    }

private:
    EncodedRequest request_;
    bool wait_;
};

class AwaitAction : public Action {
public:
    void Run(Session& session) override { session.AwaitOldest(); }
};

bool IsRequest(std::wstring_view name) { return name == L"raw" || FindRequestSpec(name) != nullptr; }

// Peels off the first word and encodes the rest as a request line of its own: `send printing
// count=3` becomes the name `printing` with the single word count=3. The outer line's force mark
// carries over to the inner one.
std::unique_ptr<Action> PrepareSend(const ParsedLine& line, PrepareContext& context) {
    if (line.words.empty() || line.words.front().keyed)
        throw LineError{L"send takes a request line: send NAME FIELDS..."};
    ParsedLine inner;
    inner.force = line.force;
    inner.name = line.words.front().value;
    inner.words.assign(line.words.begin() + 1, line.words.end());
    if (!IsRequest(inner.name)) throw LineError{L"send: '" + inner.name + L"' is not a request"};
    auto action = std::make_unique<RequestAction>(EncodeRequest(inner, context.guard), false);
    // Counted only after EncodeRequest has succeeded, so a refused line leaves no request for
    // `await` to match.
    ++context.outstanding;
    return action;
}

// Checks the pairing during preparation, before anything runs: after one `send`, the first `await`
// takes the count from 1 to 0 and a second one is refused.
std::unique_ptr<Action> PrepareAwait(const ParsedLine& line, PrepareContext& context) {
    if (!line.words.empty()) throw LineError{L"await takes nothing"};
    if (context.outstanding == 0) throw LineError{L"await: no request was sent with send before it"};
    --context.outstanding;
    return std::make_unique<AwaitAction>();
}

// Widens the name character by character, which is enough because the names from CodeName are
// ASCII.
std::wstring Describe(const RequestSpec& spec) {
    const std::string_view name = CodeName(spec.code);
    return std::wstring(name.begin(), name.end()) + L" (" + std::to_wstring(spec.code) + L"), " +
           std::to_wstring(spec.size) + L" bytes";
}

}  // namespace

void RegisterRequestCommands(CommandTable& table) {
    // Serves table requests and raw alike, because EncodeRequest tells them apart by the line's
    // name.
    const auto prepareRequest = [](const ParsedLine& line, PrepareContext& context) -> std::unique_ptr<Action> {
        return std::make_unique<RequestAction>(EncodeRequest(line, context.guard), true);
    };
    // A new table row becomes a command without a change here, but its description lacks the
    // code's name until CodeName has a case for it.
    for (const RequestSpec& spec : RequestSpecs()) {
        table.Add({spec.name, FieldSynopsis(spec), Describe(spec), L"Requests (send one, wait for its answer)",
                   prepareRequest});
    }
    table.Add({L"raw", L"CODE [HEX]", L"any code (also negative or above 255) and any payload bytes, sent as given",
               L"Requests (send one, wait for its answer)", prepareRequest});
    table.Add({L"send", L"REQUEST [FIELDS...]", L"sends a request without waiting; its answer is reported at await",
               L"Flow", PrepareSend});
    table.Add({L"await", L"", L"waits for the oldest request sent with send and reports it", L"Flow", PrepareAwait});
}
