// Runs one test of the kit: its program from bin\ with its arguments and
// environment, its output kept, bounded by its time-out.
#pragma once
#include <string>

#include "testkit/Manifest.h"

struct RunResult {
    enum class Outcome { Passed, Failed, Skipped } outcome = Outcome::Failed;
    std::wstring reason;  // for a failure or a skip: one line
    std::string output;   // the program's output (standard output and error)
    double seconds = 0;
};

RunResult RunTest(const KitTest& test, const std::wstring& binDir, const std::wstring& scratchDir);
