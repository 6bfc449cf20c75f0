// What some tests need of the machine beyond Windows itself, and why they are
// skipped where it is missing (the test kit runs the suite on a plain Windows
// machine as well as on the Wine bench):
//   - the bench's fonts: the Wine bench substitutes Debian's IPA fonts for the
//     dialog fonts, and the golden pictures were drawn with them;
//   - the stand-in viewer in the system directory, where the monitor looks
//     for the viewer. On the bench the tests put it there themselves; on any
//     other machine only the test kit's runner does (elevated, when no viewer
//     is installed), and a test never replaces a viewer that is there.
#pragma once
#include <gtest/gtest.h>

#include <string>

enum class MachineNeed { BenchFonts, StandInViewer };

// Empty when the machine has what `need` names, else the reason it has not.
std::string MissingOnThisMachine(MachineNeed need);

// Skips the test (from its body or SetUp) where the machine lacks `need`.
#define LM_SKIP_WITHOUT(need)                                     \
    do {                                                          \
        const std::string lmMissing = MissingOnThisMachine(need); \
        if (!lmMissing.empty()) GTEST_SKIP() << lmMissing;        \
    } while (false)
