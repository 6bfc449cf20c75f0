// How it works:
//   1. The environment block: this process's variables, with the test's own
//      set over them (each test gets its own block, so two tests that run at
//      once never see each other's settings).
//   2. Standard output and error go to one file in the scratch folder.
//   3. The program runs in a job object that ends every process in it when
//      it is closed: a monitor, viewer or helper the test started ends with
//      the test, also on a time-out.
//   4. The wait is bounded by the test's time-out; past it the job is ended.
//   5. Exit code 0 is a pass, or a skip when GoogleTest reports the test
//      skipped (with the reason it printed); anything else fails, and so
//      does a run in which no test ran.
#include "testkit/Run.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "framework/Handle.h"
#include "tools/common/Text.h"

namespace {

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Case-insensitive, as Windows compares variable names.
struct NoCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const { return _wcsicmp(a.c_str(), b.c_str()) < 0; }
};

std::wstring EnvironmentBlock(const KitTest& test) {
    std::map<std::wstring, std::wstring, NoCase> variables;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        for (const wchar_t* p = strings; *p; p += wcslen(p) + 1) {
            const std::wstring item(p);
            const size_t equals = item.find(L'=', 1);  // "=C:=C:\..." entries start with '='
            if (equals != std::wstring::npos) variables[item.substr(0, equals)] = item.substr(equals + 1);
        }
        ::FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : test.environment) variables[name] = value;
    std::wstring block;
    for (const auto& [name, value] : variables) {
        block += name;
        block += L'=';
        block += value;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// The line GoogleTest prints after "Skipped" (the test's own reason), if any.
std::wstring SkipReason(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    bool next = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (next) return Widen(line);
        next = line.size() >= 7 && line.compare(line.size() - 7, 7, "Skipped") == 0;
    }
    return L"skipped by the test";
}

}  // namespace

RunResult RunTest(const KitTest& test, const std::wstring& binDir, const std::wstring& scratchDir) {
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    const std::wstring program = binDir + test.program;
    std::wstring commandLine = QuoteArgument(program);
    for (const std::wstring& argument : test.arguments) commandLine += L" " + QuoteArgument(argument);

    static long counter = 0;
    const std::wstring outputPath =
        scratchDir + L"output-" + std::to_wstring(::InterlockedIncrement(&counter)) + L".txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    CHandle output(::CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    CHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!output || !job) {
        result.reason = L"cannot prepare the run (error " + std::to_wstring(::GetLastError()) + L")";
        return result;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output.Get();
    startup.hStdError = output.Get();
    std::wstring environment = EnvironmentBlock(test);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, environment.data(), binDir.c_str(), &startup,
                          &info)) {
        result.reason = L"cannot start " + program + L" (error " + std::to_wstring(::GetLastError()) + L")";
        return result;
    }
    CHandle process(info.hProcess);
    CHandle thread(info.hThread);
    ::AssignProcessToJobObject(job.Get(), process.Get());
    ::ResumeThread(thread.Get());
    output.Reset();

    const DWORD waited = ::WaitForSingleObject(process.Get(), test.timeoutSeconds * 1000);
    DWORD exitCode = 1;
    if (waited != WAIT_OBJECT_0) {
        ::TerminateJobObject(job.Get(), 1);
        ::WaitForSingleObject(process.Get(), 10000);
    } else {
        ::GetExitCodeProcess(process.Get(), &exitCode);
    }
    // What the test left running ends here with the job.
    job.Reset();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::ifstream saved(std::filesystem::path(outputPath), std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(saved), {});
    saved.close();
    ::DeleteFileW(outputPath.c_str());

    if (waited != WAIT_OBJECT_0) {
        result.reason = L"did not end within its " + std::to_wstring(test.timeoutSeconds) + L" s";
    } else if (exitCode != 0) {
        result.reason = L"exit code " + std::to_wstring(exitCode);
    } else if (result.output.find("[  SKIPPED ]") != std::string::npos) {
        result.outcome = RunResult::Outcome::Skipped;
        result.reason = SkipReason(result.output);
    } else if (result.output.find("[  PASSED  ] 0 tests") != std::string::npos) {
        result.reason = L"no test ran: the program has no test of this name";
    } else {
        result.outcome = RunResult::Outcome::Passed;
    }
    return result;
}
