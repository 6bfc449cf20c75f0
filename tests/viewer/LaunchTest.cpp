// Starting the viewer: its exact command line, paths that are refused, and a
// viewer missing from the system directory.
#include <cstdio>

#include "tests/viewer/ViewerFixture.h"

namespace {
// " /HWND=0x" + eight zeros + the window's low 32 bits as eight lower-case digits.
std::wstring HandleArgument(HWND window) {
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%08x", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)));
    return L" /HWND=0x00000000" + std::wstring(digits);
}
}  // namespace

TEST_F(ViewerTest, CommandLineCarriesThePathAndTheMonitorWindow) {
    env.Set(L"Announce", L"0");
    env.Set(L"ExitAfterAnnounce", L"1");
    StartMonitor();

    const std::wstring fullSlot(LM_TEXT_SLOT, L'a');
    const std::wstring paths[] = {L"", L"C:\\ラベル\\preview 1.ini", fullSlot};
    for (size_t i = 0; i < std::size(paths); ++i) {
        SCOPED_TRACE(i);
        auto request = MakeRequest<LMREQ_CAPTION>(LMCMD_VIEWER_OPEN);
        // Every unit of the slot is path: no terminator inside the slot. The
        // request lies against an inaccessible page, so reading past the slot
        // would end the monitor.
        for (size_t u = 0; u < paths[i].size(); ++u) request.szText[u] = paths[i][u];
        Reply a = Await(spooler.Send(request, true));
        EXPECT_EQ(a.handled, 1);
        ASSERT_TRUE(log().WaitForCount(L"start", i + 1, 10000));
        const StandInEvent start = log().ReadKind(L"start")[i];
        // Nothing before the first argument: the program's name is not repeated.
        EXPECT_EQ(start.cmdline, L" /INI=\"" + paths[i] + L"\"" + HandleArgument(monitor));
    }
}

TEST_F(ViewerTest, PathsThatCouldAddArgumentsAreRefused) {
    env.Set(L"Announce", L"0");
    StartMonitor();

    const std::wstring refused[] = {
        L"a\"b.ini", L"\"", L"C:\\x.ini\" /HWND=0x0000000000000001", L"a\tb.ini", L"a\nb.ini", L"\x1f", L"\x7f",
    };
    for (const std::wstring& path : refused) {
        SCOPED_TRACE(testing::PrintToString(path));
        Reply a = Open(path);
        EXPECT_EQ(a.handled, 0);
    }
    // No viewer process is held: a running one (it never announces and runs
    // on) would make this 0.
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED), (Reply{1, 1}));

    // The launcher itself works: an ordinary path starts the one viewer.
    EXPECT_EQ(Open(L"C:\\labels\\ok.ini").handled, 1) << DescribeStandInStart();
    ASSERT_TRUE(log().WaitForCount(L"start", 1, 10000));
    for (const StandInEvent& start : log().ReadKind(L"start"))
        EXPECT_EQ(start.cmdline.find(L"/INI=\"C:\\labels\\ok.ini\""), 1u) << start.cmdline;
}

TEST_F(ViewerTest, MissingViewerFailsAndKeepsTheEarlierOne) {
    StartMonitor();
    OpenAnnounced();
    const DWORD first = ViewerPid();
    ASSERT_NE(first, 0u);
    {
        StandInRemoved removed;
        ASSERT_TRUE(removed.Ok());
        Reply a = Open(L"");
        EXPECT_EQ(a.handled, 0);
    }
    // The first viewer's handle is still the one asked: it runs.
    EXPECT_EQ(Code(LMCMD_VIEWER_STATUS), (Reply{1, 0}));
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED).value, 0);

    EndStandIn(first);
    ASSERT_TRUE(WaitProcessGone(first, 5000));
    EXPECT_EQ(Code(LMCMD_VIEWER_STATUS).handled, 0);
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED).value, 1);
    EXPECT_EQ(log().ReadKind(L"start").size(), 1u);
}
