// What a screen reader reads, through the accessibility proxies (oleacc)
// under Wine, by lmdrive's checks: each dialog named by its caption, each
// control by its text (with its access key as shortcut), each value read
// right after its label, Cancel's unavailable state following the printer
// side, and the name-change event of a new sheet count. Roles and the checked
// and default states are read and printed, not asserted: Wine's proxies give
// every control the client role and neither state (docs/accessibility.md).
#include <gtest/gtest.h>

#include <oleacc.h>

#include <cstdlib>
#include <iostream>

#include "tests/access/AccessRun.h"

namespace accesstest {
namespace {

TEST(ScreenReader, NamesAndReadingOrderOfEveryDialog) {
    const Language& l = Desktop();
    const Row rows[] = {
        {"1001: names; each width read right after its label",
         {L"send tapecheck title=%C set=263 loaded=264", L"expect-access %C",
          L"expect-read %C " + Q(l.setLabel) + L" 24mm", L"expect-read %C " + Q(l.loadedLabel) + L" 36mm",
          L"expect-access %C 2003", L"key %C esc", L"await"}},
        {"1005: names", {L"send dakokucheck title=%C", L"expect-access %C", L"key %C esc", L"await"}},
        {"1006: names", {L"send sumijicheck title=%C", L"expect-access %C", L"key %C esc", L"await"}},
        {"1002: names", {L"tapefeed title=%C mode=0", L"wait-window %C", L"expect-access %C"}},
        {"1003: names", {L"tapefeed title=%C mode=1", L"wait-window %C", L"expect-access %C"}},
        {"1007: names", {L"tapefeed title=%C close=1", L"dakokuprint", L"wait-window %C", L"expect-access %C"}},
        // The page line carries its own label ("... page N"): it is read
        // whole, after the two buttons, as the template orders it.
        {"1009: names; the page line read whole after the buttons",
         {L"send reprint title=%C page=3", L"expect-access %C",
          L"expect-read %C " + Q(l.resume) + L" " + Q(l.cancel) + L" " + Q(l.page3), L"key %C esc", L"await"}},
        {"message box: names",
         {L"send msgbox title=%C text=Hello type=0x21", L"expect-access %C", L"key %C esc", L"await"}},
    };
    for (const Row& row : rows) RunRow(row, L"読み上げ");
}

// Cancel unavailable at start and after the printer side disables it again,
// available once enabled; every new count raises the name-change event for
// 2012 and is read right after the printing state.
TEST(ScreenReader, PrintingCancelStateAndCountUpdates) {
    const Language& l = Desktop();
    for (const wchar_t* open : {L"printing title=%C count=3", L"printing2 title=%C"}) {
        const Row row{std::string("printing dialog opened by ") + (open[8] == L'2' ? "printing2" : "printing"),
                      {open, L"wait-window %C", L"printcount count=3", L"expect-access %C",
                       L"expect-read %C " + Q(l.printing) + L" " + Q(l.count3), L"expect-access %C 2 unavailable=1",
                       L"enablecancel value=1", L"expect-access %C 2 unavailable=0", L"enablecancel value=0",
                       L"expect-access %C 2 unavailable=1", L"watch-names", L"printcount count=4",
                       L"expect-name-changed %C 2012", L"expect-read %C " + Q(l.printing) + L" " + Q(l.count4),
                       L"printcount count=3", L"expect-name-changed %C 2012"}};
        RunRow(row, L"印刷");
    }
}

// Roles and the checked and default states, read and printed: Windows' proxies
// give a push button 43, a check box 44, the default button DEFAULT (0x100)
// and a ticked box CHECKED (0x10); Wine's give every control the client role
// (10) and neither state. Where a control has a role of its own, its states
// must match it; the client role is reported as not given by the platform.
TEST(ScreenReader, RolesAndStatesAreReadAndReported) {
    const std::wstring c = Q(UniqueCaption(L"役割"));
    const drivertest::DriveResult run =
        drivertest::Drive({L"send tapecheck title=" + c + L" set=263 loaded=264", L"tick " + c + L" 2003",
                           L"expect-access " + c, L"key " + c + L" esc", L"await", L"exit"});
    ASSERT_EQ(run.process.exitCode, 0u) << run.process.err;
    const std::vector<std::string> read = run.Of("expect-access");
    ASSERT_EQ(read.size(), 1u);
    const std::string& line = read.front();
    size_t at = line.find("\"children\":[");
    ASSERT_NE(at, std::string::npos);
    // Every child: "NAME" role R state 0xS.
    int clientRoles = 0, own = 0;
    for (size_t r = line.find(" role ", at); r != std::string::npos; r = line.find(" role ", r + 1)) {
        const long role = std::strtol(line.c_str() + r + 6, nullptr, 10);
        const size_t st = line.find(" state 0x", r);
        const long state = std::strtol(line.c_str() + st + 9, nullptr, 16);
        if (role == ROLE_SYSTEM_CLIENT) {
            ++clientRoles;
            continue;
        }
        ++own;
        if (role == ROLE_SYSTEM_CHECKBUTTON) {
            EXPECT_NE(state & STATE_SYSTEM_CHECKED, 0) << "the ticked box";
        }
    }
    std::cout << "roles: " << own << " controls with a role of their own, " << clientRoles
              << " with the client role (10): the platform's proxies give no role or checked/default state to "
              << "those; not claimed here\n";
}

}  // namespace
}  // namespace accesstest
