// Start-up, registration and shutdown of the monitor, observed through the
// recording double of the server link.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/LinkTestSupport.h"
#include "tests/support/Process.h"
#include "tools/common/Text.h"

namespace {
// A folder holding the monitor beside the recording double, and a log.
class SpineRun {
public:
    SpineRun() {
        const std::wstring bin = ModuleDir();
        EXPECT_TRUE(::CopyFileW((bin + L"LabelMonitor.exe").c_str(), (m_dir + L"LabelMonitor.exe").c_str(), FALSE));
        EXPECT_TRUE(
            ::CopyFileW((bin + L"linkdouble\\ZEMOUSUP64.dll").c_str(), (m_dir + L"ZEMOUSUP64.dll").c_str(), FALSE));
        m_log = m_dir + L"calls.log";
    }
    // Runs the monitor with the command line and the double's script; its exit code.
    int Run(const std::wstring& commandLine, const wchar_t* handle, const wchar_t* reg, const wchar_t* requests = L"") {
        const ScopedEnv log(L"LM_LINKDOUBLE_LOG", m_log);
        const ScopedEnv handleSetting(L"LM_LINKDOUBLE_HANDLE", handle);
        const ScopedEnv registerSetting(L"LM_LINKDOUBLE_REGISTER", reg);
        const ScopedEnv requestsSetting(L"LM_LINKDOUBLE_REQUESTS", requests);
        ChildProcess child = StartWithCommandLine(m_dir + L"LabelMonitor.exe", commandLine);
        EXPECT_TRUE(child.process);
        return WaitExit(child, 15000);
    }
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::ifstream in{std::filesystem::path(m_log)};
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : Log()) n += l.rfind(prefix, 0) == 0;
        return n;
    }

private:
    const TempFolder m_folder{L"lmspine"};
    const std::wstring m_dir = m_folder.path();
    std::wstring m_log;
};

}  // namespace

TEST(Spine, EmptyCommandLineEndsAtOnceWithoutTheLink) {
    SpineRun run;
    EXPECT_EQ(run.Run(L"", L"0x1234", L"1"), 0);
    EXPECT_TRUE(run.Log().empty());
}

TEST(Spine, CommandLineIsTheServerNameUnchanged) {
    for (const std::wstring name : {L"   ", L"\"quoted name\" and more", L"lm-server"}) {
        SpineRun run;
        EXPECT_EQ(run.Run(name, L"0x1234", L"0"), 0);
        const std::vector<std::string> log = run.Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].rfind("RtouInitServerW \"" + ToUtf8(name) + "\"", 0), 0u) << log[0];
    }
}

TEST(Spine, FailedRegistrationEndsAndClosesTheConnectionOnce) {
    struct Case {
        const wchar_t* handle;
        const wchar_t* reg;
        int closes;
    } cases[] = {
        {L"0x1234", L"0", 1},
        {L"0x1234", L"2", 1},
        {L"0x1234", L"-1", 1},
        {L"0x0", L"0", 0},  // no connection: registration is still asked, close never called with 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "handle " << ToUtf8(c.handle) << " register " << ToUtf8(c.reg));
        SpineRun run;
        EXPECT_EQ(run.Run(L"srv", c.handle, c.reg), 0);
        EXPECT_EQ(run.Count("RtouSetWindowCallback " + ToUtf8(c.handle) + " "), 1);
        EXPECT_EQ(run.Count("RtouCloseServer"), c.closes);
        EXPECT_EQ(run.Count("RtouCloseServer 0x0"), 0);
    }
}

TEST(Spine, WindowHasBothIconsBeforeRegistering) {
    SpineRun run;
    EXPECT_EQ(run.Run(L"srv", L"0x1234", L"0"), 0);
    EXPECT_EQ(run.Count("icons big=1 small=1 big101=1 small101=1"), 1);
}

TEST(Spine, ExitIsAnsweredOneThenTheProcessEndsAfterTheLink) {
    SpineRun run;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run.Run(L"srv", L"0x1234", L"1", L"nop;exit"), 0);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 500);  // the pause after the answer
    const std::vector<std::string> log = run.Log();
    int answers = 0;
    size_t closeServerAt = 0, lastAnswerAt = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("RtouResponseMessage 0x1234 ", 0) == 0) {
            ++answers;
            lastAnswerAt = i;
            // nHandled 1, little-endian, at the start of the 1036 bytes.
            EXPECT_NE(log[i].find(" 1036 01000000"), std::string::npos) << log[i];
        }
        if (log[i].rfind("RtouCloseServer 0x1234", 0) == 0) closeServerAt = i;
    }
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(run.Count("RtouCloseMessage 0x1234 "), 2);
    EXPECT_GT(closeServerAt, lastAnswerAt);
    EXPECT_EQ(run.Count("RtouCloseServer"), 1);
}
