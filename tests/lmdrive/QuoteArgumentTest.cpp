// The quoting of one command-line argument (tools/common), by which the tests
// and the test kit start programs: each argument, quoted and split again by
// the system's own rules, comes back unchanged.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "tools/common/Text.h"

TEST(QuoteArgument, EveryArgumentComesBackFromTheSystemsSplitting) {
    const std::wstring args[] = {
        L"plain",      L"with blank", L"",       L"tab\there",       L"say \"hi\"",     L"C:\\Program Files\\x\\",
        L"trailing\\", L"a\\\\b",     L"a\\\"b", L"\\\\server\\s m", L"日本語 の 引数", L"\"",
    };
    std::wstring line = L"program.exe";
    for (const std::wstring& arg : args) line += L" " + QuoteArgument(arg);
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(argv, nullptr);
    std::vector<std::wstring> back(argv + 1, argv + count);
    ::LocalFree(argv);
    ASSERT_EQ(back.size(), std::size(args)) << Narrow(line);
    for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], args[i]) << "argument " << i << " in " << Narrow(line);
}
