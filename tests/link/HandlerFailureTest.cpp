// A request whose handler fails is still answered, with nHandled 0, and
// released, and the window goes on serving. The monitor's window runs in this
// process over the recording double of the link: this program is built into
// the double's folder, so the ZEMOUSUP64.dll it loads is the double. The
// double delivers the planned requests from a thread of its own; this thread
// pumps them into the dispatcher and reads the double's log afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "link/Identity.h"
#include "mainwnd/MainWnd.h"
#include "tests/support/LinkTestSupport.h"
#include "tests/support/Poll.h"
#include "tests/support/Process.h"

namespace {

// Which identity query fails, and how.
enum class Failing { Computer, Session, Account };
Failing g_failing = Failing::Computer;

BOOL Computer(LPWSTR buffer, LPDWORD size) {
    if (g_failing == Failing::Computer) throw std::bad_alloc();
    ::lstrcpynW(buffer, L"PRINTHOST", static_cast<int>(*size));
    return TRUE;
}
BOOL Session(LPWSTR* text, DWORD* bytes) {
    if (g_failing == Failing::Session) throw 42;  // not a standard exception either
    *text = nullptr;                              // no session user: the account name is asked for
    *bytes = 0;
    return FALSE;
}
void Free(PVOID) {}
BOOL Account(LPWSTR buffer, LPDWORD size) {
    if (g_failing == Failing::Account) throw std::bad_alloc();
    ::lstrcpynW(buffer, L"bob", static_cast<int>(*size));
    return TRUE;
}
const IdentityQueries kThrowing = {&Computer, &Session, &Free, &Account};

std::vector<std::string> ReadLines(const std::wstring& path) {
    std::vector<std::string> lines;
    std::ifstream in{std::filesystem::path(path)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// The double's log after the planned requests were served: the main window
// is created, messages are pumped until the last planned request has been
// released (requests are served in order) or 10 s have passed, and the
// window and connection are closed.
std::vector<std::string> Serve(const std::wstring& log, const wchar_t* plan, const std::string& lastHandle) {
    ::DeleteFileW(log.c_str());
    const ScopedEnv logSetting(L"LM_LINKDOUBLE_LOG", log);
    const ScopedEnv handleSetting(L"LM_LINKDOUBLE_HANDLE", L"0x1234");
    const ScopedEnv registerSetting(L"LM_LINKDOUBLE_REGISTER", L"1");
    const ScopedEnv requestsSetting(L"LM_LINKDOUBLE_REQUESTS", plan);
    {
        CMainWnd wnd(L"srv");
        const RECT none{};
        EXPECT_EQ(wnd.Create(nullptr, 0, none, ::GetDesktopWindow(), 0), TRUE);
        // The last request's release is logged once the window has served everything.
        PollPumping(
            [&] {
                for (const std::string& line : ReadLines(log))
                    if (StartsWith(line, "RtouCloseMessage 0x1234 " + lastHandle + " ")) return true;
                return false;
            },
            10000);
        wnd.DestroyWindow();
    }  // closes the connection, which stops the double's delivery thread
    return ReadLines(log);
}

class HandlerFailure : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.path().empty());
        m_log = m_folder.path() + L"calls.log";
        SetIdentityQueries(&kThrowing);
    }
    void TearDown() override { SetIdentityQueries(nullptr); }
    const TempFolder m_folder{L"lmfail"};
    std::wstring m_log;
};

}  // namespace

TEST_F(HandlerFailure, ThrowingHandlerIsAnsweredZeroAndReleasedOnce) {
    // The first request's handler throws; the NOP behind it shows that the
    // window still serves.
    const std::string first = "0x4d53470000000001", second = "0x4d53470000000002";
    const struct Case {
        const char* what;
        Failing failing;
    } cases[] = {
        {"computer name query throws std::bad_alloc", Failing::Computer},
        {"session query throws an int", Failing::Session},
        {"account name query throws std::bad_alloc", Failing::Account},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_failing = c.failing;
        const std::vector<std::string> log = Serve(m_log, L"getuser;nop", second);
        int answersFirst = 0, releasesFirst = 0, answersSecond = 0, releasesSecond = 0;
        size_t answeredAt = 0, releasedAt = 0;
        for (size_t i = 0; i < log.size(); ++i) {
            const std::string& line = log[i];
            EXPECT_EQ(line.find("unknown"), std::string::npos) << line;
            EXPECT_EQ(line.find("offthread"), std::string::npos) << line;
            if (StartsWith(line, "RtouResponseMessage 0x1234 " + first + " ")) {
                ++answersFirst;
                answeredAt = i;
                // nHandled 0, little-endian, at the start of the 1036 bytes.
                EXPECT_TRUE(StartsWith(line, "RtouResponseMessage 0x1234 " + first + " 1036 00000000")) << line;
            }
            if (StartsWith(line, "RtouResponseMessage 0x1234 " + second + " ")) {
                ++answersSecond;
                EXPECT_TRUE(StartsWith(line, "RtouResponseMessage 0x1234 " + second + " 1036 01000000")) << line;
            }
            if (line == "RtouCloseMessage 0x1234 " + first + " -> 1") {
                ++releasesFirst;
                releasedAt = i;
            }
            releasesSecond += line == "RtouCloseMessage 0x1234 " + second + " -> 1";
        }
        EXPECT_EQ(answersFirst, 1);
        EXPECT_EQ(releasesFirst, 1);
        EXPECT_LT(answeredAt, releasedAt);  // answered, then released
        EXPECT_EQ(answersSecond, 1);
        EXPECT_EQ(releasesSecond, 1);
    }
}
