// The checks that make a script a test: `expect` on the last answer's
// decoded fields, `expect-topmost` and `expect-gone` on windows. A check that
// does not hold is reported, sets kExitExpect and lets the run go on.
#pragma once

class CommandTable;

void RegisterUiChecks(CommandTable& table);
