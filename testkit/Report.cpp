#include "testkit/Report.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Text for an attribute or element: the five XML entities escaped, control
// characters other than tab and line breaks dropped (XML 1.0 has none).
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (byte >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
        }
    }
    return out;
}

// The program's name without folder and extension: the test suite's name.
std::string SuiteOf(const KitTest& test) {
    std::wstring name = std::filesystem::path(test.program).stem().wstring();
    for (const auto& [variable, value] : test.environment) {
        if (variable == L"LM_LINK_DELIVERY") name += L"." + value;
    }
    return Utf8(name);
}

}  // namespace

bool WriteJUnitReport(const std::wstring& path, const std::vector<KitTest>& tests,
                      const std::vector<RunResult>& results) {
    struct Suite {
        int tests = 0, failures = 0, skipped = 0;
        double seconds = 0;
        std::string cases;
    };
    std::map<std::string, Suite> suites;
    int failures = 0, skipped = 0;
    double seconds = 0;
    for (size_t i = 0; i < tests.size(); ++i) {
        const RunResult& r = results[i];
        Suite& suite = suites[SuiteOf(tests[i])];
        ++suite.tests;
        suite.seconds += r.seconds;
        seconds += r.seconds;
        std::ostringstream item;
        item << "    <testcase classname=\"" << Escaped(SuiteOf(tests[i])) << "\" name=\""
             << Escaped(Utf8(tests[i].name)) << "\" time=\"" << r.seconds << "\"";
        if (r.outcome == RunResult::Outcome::Passed) {
            item << "/>\n";
        } else if (r.outcome == RunResult::Outcome::Skipped) {
            ++suite.skipped;
            ++skipped;
            item << "><skipped message=\"" << Escaped(Utf8(r.reason)) << "\"/></testcase>\n";
        } else {
            ++suite.failures;
            ++failures;
            item << "><failure message=\"" << Escaped(Utf8(r.reason)) << "\">" << Escaped(r.output)
                 << "</failure></testcase>\n";
        }
        suite.cases += item.str();
    }
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"LabelMonitor test kit\" tests=\""
        << tests.size() << "\" failures=\"" << failures << "\" skipped=\"" << skipped << "\" time=\"" << seconds
        << "\">\n";
    for (const auto& [name, suite] : suites) {
        out << "  <testsuite name=\"" << Escaped(name) << "\" tests=\"" << suite.tests << "\" failures=\""
            << suite.failures << "\" skipped=\"" << suite.skipped << "\" time=\"" << suite.seconds << "\">\n"
            << suite.cases << "  </testsuite>\n";
    }
    out << "</testsuites>\n";
    return static_cast<bool>(out);
}
