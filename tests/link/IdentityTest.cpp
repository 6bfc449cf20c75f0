// The user-name fall-backs and the identity part of the answers, with the
// platform queries replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/Identity.h"
#include "mainwnd/MainWnd.h"

namespace {
// The tests install kFake through SetIdentityQueries and then call GetSessionUserName or the
// answer functions of CMainWnd, which draw their names from it. The four fakes take their outcome
// from the shared global g and count their calls there. Each case therefore starts from a fresh
// Fake and sets what it needs before the call. The counts are checked along with the names,
// because they show whether a fall-back was tried and whether the session string was released.
struct Fake {
    bool computerOk = true;
    bool sessionOk = true;
    bool sessionText = true;  // the query hands out a string (also when it fails)
    std::wstring session = L"alice";
    bool accountOk = true;
    std::wstring account = L"bob";
    int sessionCalls = 0, frees = 0, accountCalls = 0;
    DWORD accountCapacity = 0;
} g;

// Holds the string that FakeSession hands out. It must outlive that call, because the caller reads
// the text after the return, and FakeFree only counts and releases nothing.
std::wstring g_sessionBuffer;

BOOL FakeComputer(LPWSTR buffer, LPDWORD size) {
    if (!g.computerOk) return FALSE;
    ::lstrcpynW(buffer, L"PRINTHOST", static_cast<int>(*size));
    *size = 9;
    return TRUE;
}
// Text and result are set independently, so a failing query can still hand out a string that has
// to be freed. The byte count includes the terminator: "alice" gives (5 + 1) * 2 = 12.
BOOL FakeSession(LPWSTR* text, DWORD* bytes) {
    ++g.sessionCalls;
    *text = nullptr;
    if (g.sessionText) {
        g_sessionBuffer = g.session;
        *text = g_sessionBuffer.data();
        *bytes = static_cast<DWORD>((g.session.size() + 1) * 2);
    }
    return g.sessionOk;
}
void FakeFree(PVOID) { ++g.frees; }
BOOL FakeAccount(LPWSTR buffer, LPDWORD size) {
    ++g.accountCalls;
    // Recorded before the outcome is chosen, so the capacity can be checked for a failing query
    // too.
    g.accountCapacity = *size;
    if (!g.accountOk) return FALSE;
    ::lstrcpynW(buffer, g.account.c_str(), static_cast<int>(*size));
    return TRUE;
}
const IdentityQueries kFake = {&FakeComputer, &FakeSession, &FakeFree, &FakeAccount};

class IdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        g = Fake{};
        SetIdentityQueries(&kFake);
    }
    // Takes the fakes out again, so that tests running later in the same program do not depend on
    // g.
    void TearDown() override { SetIdentityQueries(nullptr); }
};
}  // namespace

TEST_F(IdentityTest, SessionUserNameFallBacks) {
    // The two length cases sit on either side of the limit of 256 characters with terminator: 255
    // + 1 fits and is used, while 256 + 1 does not and leads to the account name instead of a cut
    // one.
    struct Case {
        const char* what;
        bool sessionOk, sessionText;
        std::wstring session;
        bool accountOk;
        std::wstring expected;
        BOOL result;
        int accountCalls;
    } cases[] = {
        {"session user first", true, true, L"alice", true, L"alice", TRUE, 0},
        {"session query fails", false, false, L"", true, L"bob", TRUE, 1},
        {"failed query's string still released", false, true, L"alice", true, L"bob", TRUE, 1},
        {"session without a user", true, true, L"", true, L"bob", TRUE, 1},
        {"both fail", false, false, L"", false, L"", FALSE, 1},
        {"session name too long for the field", true, true, std::wstring(256, L'x'), true, L"bob", TRUE, 1},
        {"longest name that fits", true, true, std::wstring(255, L'y'), true, std::wstring(255, L'y'), TRUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g = Fake{};
        g.sessionOk = c.sessionOk;
        g.sessionText = c.sessionText;
        g.session = c.session;
        g.accountOk = c.accountOk;
        wchar_t buffer[256];
        // Leaves no terminator in the buffer beforehand, so the empty result expected when both
        // queries fail has to be written by the call itself.
        std::memset(buffer, 0x55, sizeof buffer);
        EXPECT_EQ(GetSessionUserName(buffer, 256), c.result);
        EXPECT_EQ(std::wstring(buffer), c.expected);
        EXPECT_EQ(g.accountCalls, c.accountCalls);
        // One release for each string handed out, even by a failed query, and none when there was
        // no string.
        EXPECT_EQ(g.frees, c.sessionText ? 1 : 0);
        if (c.accountCalls) {
            EXPECT_EQ(g.accountCapacity, 256u);
        }
    }
}

TEST_F(IdentityTest, GetUserHandledOnlyWithBothNames) {
    CMainWnd wnd(L"");  // no connection: the name forms no pipe
    struct Case {
        bool computerOk, sessionOk, accountOk;
        int handled;
        const wchar_t* computer;
        const wchar_t* user;
        int sessionCalls;
    } cases[] = {
        {true, true, true, 1, L"PRINTHOST", L"alice", 1},
        {false, true, true, 0, L"", L"", 0},  // the user is not asked for
        {true, false, false, 0, L"PRINTHOST", L"", 1},
    };
    for (const Case& c : cases) {
        g = Fake{};
        g.computerOk = c.computerOk;
        g.sessionOk = c.sessionOk;
        // A failing session query hands out no string here; the mixed combination is covered by
        // the fall-back test.
        g.sessionText = c.sessionOk;
        g.accountOk = c.accountOk;
        LMRESPONSE resp;
        // The answer starts zeroed, so an expected empty name means that nothing was put there. In
        // the last case the computer name stays in the answer although it counts as not handled.
        std::memset(&resp, 0, sizeof resp);
        EXPECT_EQ(wnd.DoGetUserRequest(resp), c.handled);
        EXPECT_STREQ(resp.user.szComputerName, c.computer);
        EXPECT_STREQ(resp.user.szUserName, c.user);
        EXPECT_EQ(g.sessionCalls, c.sessionCalls);
        EXPECT_EQ(resp.user.nReserved, 0u);
    }
}

TEST_F(IdentityTest, CheckResultCarriesNamesOnlyWhenTicked) {
    CMainWnd wnd(L"");
    // Looks at the whole slot, not just its first character, so text left behind a terminator
    // would be noticed.
    const auto all_zero = [](const wchar_t* p) {
        for (size_t i = 0; i < LM_TEXT_SLOT; ++i)
            if (p[i]) return false;
        return true;
    };
    // A null name means that the slot must still be all zero. With the flag set and the computer
    // query failing, that slot stays zero while the user name is still filled in.
    struct Case {
        int result, noDisplay;
        bool computerOk;
        int flag;
        const wchar_t* computer;
        const wchar_t* user;
    } cases[] = {
        {IDOK, 0, true, 0, nullptr, nullptr},
        {IDCANCEL, 1, true, 1, L"PRINTHOST", L"alice"},
        {-1, 0, true, 0, nullptr, nullptr},
        {IDOK, 1, false, 1, nullptr, L"alice"},  // a failed computer query goes unnoticed
    };
    for (const Case& c : cases) {
        g = Fake{};
        g.computerOk = c.computerOk;
        // The dialog's outcome is put straight into the members that FillCheckResult reads, so no
        // dialog has to be shown.
        wnd.m_nDlgResult = c.result;
        wnd.m_bNoDisplay = c.noDisplay;
        LMRESPONSE resp;
        std::memset(&resp, 0, sizeof resp);
        wnd.FillCheckResult(resp);
        const LMCHECKRESULT& r = resp.check;
        EXPECT_EQ(r.nResult, c.result);
        EXPECT_EQ(r.bNoDisplay, c.flag);
        if (c.computer) {
            EXPECT_STREQ(r.szComputerName, c.computer);
        } else {
            EXPECT_TRUE(all_zero(r.szComputerName));
        }
        if (c.user) {
            EXPECT_STREQ(r.szUserName, c.user);
        } else {
            EXPECT_TRUE(all_zero(r.szUserName));
        }
    }
}
