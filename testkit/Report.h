// The kit's report in JUnit's XML form (read by CI servers and test report
// viewers): one test suite per program, one test case per test.
#pragma once
#include <string>
#include <vector>

#include "testkit/Manifest.h"
#include "testkit/Run.h"

// Writes the report to `path`; false when it cannot be written.
bool WriteJUnitReport(const std::wstring& path, const std::vector<KitTest>& tests,
                      const std::vector<RunResult>& results);
