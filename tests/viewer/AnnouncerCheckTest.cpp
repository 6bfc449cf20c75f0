// The decision on an announced window, in-process, against a real stand-in
// viewer: which launched paths its image counts as. Wine reports a process's
// image path in exactly the form it was started by, so a copy started from
// the monitor cannot show the comparison's blindness to case; here the
// launched path is given in another case instead (on Windows the system
// directory's case may differ between the two calls that give the paths).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/MachineNeeds.h"
#include "tests/support/Process.h"
#include "tests/viewer/ViewerHarness.h"
#include "viewer/ViewerProcess.h"

namespace {
std::wstring Cased(std::wstring text, bool upper) {
    if (upper)
        ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    else
        ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}
}  // namespace

TEST(ViewerAnnouncer, AWindowOfTheLaunchedProgramCountsByItsFullPath) {
    LM_SKIP_WITHOUT(MachineNeed::StandInViewer);
    ASSERT_TRUE(InstallStandIn());
    const TempFolder folder(L"lmannouncer");
    const std::wstring& dir = folder.path();
    ASSERT_FALSE(dir.empty());
    StandInLog log(dir + L"events.log");
    StandInEnvironment env;
    env.Set(L"Log", log.Path());
    env.Set(L"Announce", L"0");
    env.Set(L"ExitAfterMs", L"60000");
    const std::wstring launched = SystemStandInPath();
    ChildProcess viewer = StartWithCommandLine(launched, L" /INI=\"\"");
    ASSERT_TRUE(viewer.process);
    ASSERT_TRUE(log.WaitForCount(L"window", 1, 10000));
    const HWND window = reinterpret_cast<HWND>(log.ReadKind(L"window")[0].Number(L"hwnd"));

    const std::wstring launchedFolder = launched.substr(0, launched.rfind(L'\\') + 1);
    struct Case {
        const char* name;
        std::wstring image;  // the path the monitor launched
        bool accepted;
    } cases[] = {
        {"the same path", launched, true},
        {"the same path in upper case", Cased(launched, true), true},
        {"the same path in lower case", Cased(launched, false), true},
        {"another file in the same folder", launchedFolder + L"OtherZemBmpViewer.exe", false},
        {"the same name in another folder", dir + L"ZemBmpViewer.exe", false},
        {"a longer path", launched + L".exe", false},
        {"nothing launched", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The process started is another one (none here): only the image counts.
        ViewerAnnouncer a = CheckViewerAnnouncer(window, nullptr, c.image);
        EXPECT_EQ(a.accepted, c.accepted);
        // Taken: the announcing process is the one to watch from now on.
        EXPECT_EQ(::GetProcessId(a.otherProcess.Get()), c.accepted ? viewer.pid : 0u);
    }

    // The window of the process started itself: taken, and nothing to swap.
    ViewerAnnouncer own = CheckViewerAnnouncer(window, viewer.process.Get(), L"");
    EXPECT_TRUE(own.accepted);
    EXPECT_FALSE(own.otherProcess);
    // No window at all.
    EXPECT_FALSE(CheckViewerAnnouncer(nullptr, viewer.process.Get(), launched).accepted);

    ::TerminateProcess(viewer.process.Get(), 99);
    ::WaitForSingleObject(viewer.process.Get(), 5000);
}
