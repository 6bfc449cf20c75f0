// lmdrive's command line: options first, then one request line per argument.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tools/lmdrive/Commands.h"
#include "tools/lmdrive/LineParser.h"

struct Options {
    std::wstring monitor;           // --monitor PATH
    std::wstring server;            // --server NAME; empty: a fresh name per run
    std::wstring jsonFile;          // --json FILE
    std::wstring scriptFile;        // --script FILE
    std::wstring delivery;          // --deliver post|send|concurrent; empty: the monitor inherits lmdrive's setting
    std::wstring shakeSeed;         // --link-shake-seed N; empty: as inherited
    DWORD timeoutMs = 10000;        // --timeout MS
    DWORD connectTimeoutMs = 0;     // --connect-timeout MS; 0: timeoutMs
    bool guard = false;             // --guard
    bool keep = false;              // --keep
    bool quiet = false;             // -q
    bool dryRun = false;            // --dry-run
    bool help = false;              // --help
    std::vector<ScriptLine> lines;  // the arguments after the options
};

// Throws Failure(kExitUsage).
Options ParseOptions(int argc, wchar_t** argv);
// The lines of a UTF-8 script: `#` comment lines and blank lines skipped.
// Throws Failure(kExitUsage).
std::vector<ScriptLine> ReadScript(const std::wstring& path);
std::wstring HelpText(const CommandTable& table);
