// The table of script commands. Every line of a script (or word of the
// command line) names one command; its `prepare` checks the line before
// anything starts and returns the Action that later runs it against the
// Session. All lines are prepared first, so a bad line refuses the whole run
// with nothing sent.
//
// Adding commands: write a file with a RegisterXxxCommands(CommandTable&)
// that Add()s CommandDefs (and their Action classes), declare it below, and
// call it from BuildCommandTable() in Commands.cpp. --help lists every
// command by its group.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lmdrive/LineParser.h"

class Session;

class Action {
public:
    virtual ~Action() = default;
    // Throws Failure or Session's abort when the run cannot go on.
    virtual void Run(Session& session) = 0;
};

// What carries from line to line while the lines are checked.
struct PrepareContext {
    bool guard = false;   // --guard: every request goes GUARDED unless guard=0
    int outstanding = 0;  // requests sent with `send` and not awaited yet
};

struct CommandDef {
    std::wstring name;      // lower case
    std::wstring synopsis;  // what follows the name, for --help
    std::wstring help;      // one line for --help
    std::wstring group;     // --help heading
    std::function<std::unique_ptr<Action>(const ParsedLine&, PrepareContext&)> prepare;
};

class CommandTable {
public:
    void Add(CommandDef command);
    const CommandDef* Find(std::wstring_view name) const;
    const std::vector<CommandDef>& all() const { return commands_; }
    // Parses and checks one line; throws LineError.
    std::unique_ptr<Action> Prepare(const ScriptLine& line, PrepareContext& context) const;

private:
    std::vector<CommandDef> commands_;
};

CommandTable BuildCommandTable();

// RequestCommands.cpp: every request, raw, send and await.
void RegisterRequestCommands(CommandTable& table);
// UiActions.cpp: windows, controls, keys, pictures, steps and the checks.
void RegisterUiActions(CommandTable& table);
// AccessChecks.cpp: the keyboard focus, a box's state, what a screen reader
// reads, name-change events, the colour scheme.
void RegisterAccessChecks(CommandTable& table);
