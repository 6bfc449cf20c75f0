// Start-up, registration and shutdown of the monitor, observed through the
// recording double of the server link.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace {
// A folder holding the monitor beside the recording double, and a log.
class SpineRun {
public:
    SpineRun() : m_dir(MakeTempDir(L"lmspine")) {
        const std::wstring bin = ModuleDir();
        EXPECT_TRUE(::CopyFileW((bin + L"LabelMonitor.exe").c_str(), (m_dir + L"LabelMonitor.exe").c_str(), FALSE));
        EXPECT_TRUE(
            ::CopyFileW((bin + L"linkdouble\\ZEMOUSUP64.dll").c_str(), (m_dir + L"ZEMOUSUP64.dll").c_str(), FALSE));
        m_log = m_dir + L"calls.log";
    }
    ~SpineRun() {
        for (const wchar_t* f : {L"LabelMonitor.exe", L"ZEMOUSUP64.dll", L"calls.log"})
            ::DeleteFileW((m_dir + f).c_str());
        ::RemoveDirectoryW(m_dir.c_str());
    }
    // Runs the monitor with the command line and the double's script; its exit code.
    int Run(const std::wstring& commandLine, const wchar_t* handle, const wchar_t* reg, const wchar_t* requests = L"") {
        ::SetEnvironmentVariableW(L"LM_LINKDOUBLE_LOG", m_log.c_str());
        ::SetEnvironmentVariableW(L"LM_LINKDOUBLE_HANDLE", handle);
        ::SetEnvironmentVariableW(L"LM_LINKDOUBLE_REGISTER", reg);
        ::SetEnvironmentVariableW(L"LM_LINKDOUBLE_REQUESTS", requests);
        ChildProcess child = StartWithCommandLine(m_dir + L"LabelMonitor.exe", commandLine);
        EXPECT_TRUE(child.process);
        return WaitExit(child, 15000);
    }
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::ifstream in(std::string(m_log.begin(), m_log.end()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : Log()) n += l.rfind(prefix, 0) == 0;
        return n;
    }

private:
    std::wstring m_dir, m_log;
};

std::string Utf8(const std::wstring& s) {
    std::string out(::WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.pop_back();
    return out;
}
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
        EXPECT_EQ(log[0].rfind("RtouInitServerW \"" + Utf8(name) + "\"", 0), 0u) << log[0];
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
        SCOPED_TRACE(testing::Message() << "handle " << Utf8(c.handle) << " register " << Utf8(c.reg));
        SpineRun run;
        EXPECT_EQ(run.Run(L"srv", c.handle, c.reg), 0);
        EXPECT_EQ(run.Count("RtouSetWindowCallback " + Utf8(c.handle) + " "), 1);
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
