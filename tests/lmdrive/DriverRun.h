// One run of lmdrive.exe against the real monitor, as a printer-side script
// would run it: the lines go on its command line, its JSON lines to a file.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/LinkTestSupport.h"
#include "tests/support/TestWindow.h"

namespace drivertest {

struct DriveResult {
    ProcessResult process;          // exit status, stdout (summaries), stderr (messages)
    std::vector<std::string> json;  // the JSON lines, in order
    // The JSON lines whose "event" is `kind`, or the requests whose "name" is.
    std::vector<std::string> Of(const std::string& kind) const;
    bool ErrorsMention(const std::string& text) const { return process.err.find(text) != std::string::npos; }
};

// Runs lmdrive with the given lines (each one argument); bounded.
DriveResult Drive(const std::vector<std::wstring>& lines, DWORD timeoutMs = 60000);

// Puts the stand-in viewer (built beside this program) where the monitor
// starts it, the system directory, unless a viewer is there already. False
// when there is none and it cannot be put there.
bool InstallStandInViewer();

}  // namespace drivertest
