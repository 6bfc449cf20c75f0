#include "tools/lmdrive/Commands.h"

#include <stdexcept>

void CommandTable::Add(CommandDef command) {
    if (Find(command.name) != nullptr) throw std::logic_error("a command is registered twice");
    commands_.push_back(std::move(command));
}

const CommandDef* CommandTable::Find(std::wstring_view name) const {
    for (const CommandDef& command : commands_) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

std::unique_ptr<Action> CommandTable::Prepare(const ScriptLine& line, PrepareContext& context) const {
    const ParsedLine parsed = ParseLine(line.text);
    const CommandDef* command = Find(parsed.name);
    if (command == nullptr) throw LineError{L"unknown command '" + parsed.name + L"' (see --help)"};
    return command->prepare(parsed, context);
}

CommandTable BuildCommandTable() {
    CommandTable table;
    RegisterRequestCommands(table);
    RegisterUiActions(table);
    RegisterAccessChecks(table);
    return table;
}
