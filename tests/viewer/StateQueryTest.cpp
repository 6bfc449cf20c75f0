// Asking about the viewer: its status and whether it has finished.
#include "tests/viewer/ViewerFixture.h"

namespace {
// An INI file for one viewer, in the test's folder.
std::wstring WriteIni(const std::wstring& dir, const std::wstring& name, const std::wstring& key,
                      const std::wstring& value) {
    std::wstring path = dir + name;
    ::WritePrivateProfileStringW(L"StandIn", key.c_str(), value.c_str(), path.c_str());
    return path;
}
}  // namespace

TEST_F(ViewerTest, StatusBeforeTheAnnouncementIsTheStoredValue) {
    env.Set(L"Announce", L"0");
    env.Set(L"ExitAfterAnnounce", L"1");
    env.Set(L"ClosedOnExit", L"0");
    StartMonitor();
    ASSERT_EQ(Open(L"").handled, 1) << DescribeStandInStart();
    const DWORD pid = ViewerPid();
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(WaitProcessGone(pid, 10000));

    // Gone, but it never announced a window: 1 and the stored 0.
    EXPECT_EQ(Code(LMCMD_VIEWER_STATUS), (Reply{1, 0}));
    // Its end shows through the process.
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED), (Reply{1, 1}));
}

TEST_F(ViewerTest, AnnouncedViewerGoneWithoutStatus) {
    env.Set(L"ExitAfterAnnounce", L"1");
    env.Set(L"ClosedOnExit", L"0");
    StartMonitor();
    ASSERT_EQ(Open(L"").handled, 1) << DescribeStandInStart();
    const DWORD pid = ViewerPid();
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(WaitProcessGone(pid, 10000));
    ASSERT_EQ(log().ReadKind(L"announced").size(), 1u);

    EXPECT_EQ(Code(LMCMD_VIEWER_STATUS), (Reply{0, 0}));
    // A send to a window that no longer exists counts as done.
    EXPECT_EQ(Await(SendValues(1, 1)).handled, 1);
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED).value, 1);
}

TEST_F(ViewerTest, AReportedStatusIsKeptWhileAndAfterTheViewerRuns) {
    StartMonitor();
    struct Case {
        const wchar_t* reported;  // wParam of WM_VIEWER_STATUS
        int32_t stored;
    } cases[] = {{L"0x100000007", 7}, {L"5", 5}};
    DWORD last = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // One viewer per case, each told by its own INI file.
        const std::wstring ini =
            WriteIni(dir(), L"status" + std::to_wstring(i) + L".ini", L"StatusAfterAnnounce", cases[i].reported);
        ASSERT_EQ(Open(ini).handled, 1) << DescribeStandInStart();
        ASSERT_TRUE(log().WaitForCount(L"status", i + 1, 10000));
        EXPECT_EQ(log().ReadKind(L"status")[i].fields.at(L"ok"), L"1");
        Reply status = Code(LMCMD_VIEWER_STATUS);
        EXPECT_EQ(status.handled, 1);
        EXPECT_EQ(status.value, cases[i].stored);
        last = ViewerPid(i);
    }
    ASSERT_NE(last, 0u);
    EndStandIn(last);
    ASSERT_TRUE(WaitProcessGone(last, 5000));
    EXPECT_EQ(Code(LMCMD_VIEWER_STATUS), (Reply{1, 5}));
}

TEST_F(ViewerTest, ClosedBeforeAnyLaunchStaysSet) {
    env.Set(L"Announce", L"0");
    StartMonitor();
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED), (Reply{1, 1}));

    ASSERT_EQ(Open(L"").handled, 1) << DescribeStandInStart();
    const DWORD pid = ViewerPid();
    ASSERT_NE(pid, 0u);
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED), (Reply{1, 1}));

    // The monitor's end leaves the viewer running.
    StopMonitor();
    EXPECT_TRUE(IsProcessRunning(pid));
}

TEST_F(ViewerTest, TheViewersOwnReportOfItsEndCounts) {
    env.Set(L"AnnounceDelayMs", L"1500");
    env.Set(L"ClosedAfterAnnounce", L"1");
    StartMonitor();
    ASSERT_EQ(Open(L"").handled, 1) << DescribeStandInStart();
    const DWORD pid = ViewerPid();
    ASSERT_NE(pid, 0u);
    // Running, and not reported yet.
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED).value, 0);

    ASSERT_TRUE(log().WaitForCount(L"closed", 1, 10000));
    ASSERT_TRUE(IsProcessRunning(pid));
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED), (Reply{1, 1}));
}
