#include "testkit/Manifest.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::wstring FromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> out{L""};
    for (wchar_t c : text) {
        if (c == separator)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

}  // namespace

std::vector<KitTest> ReadManifest(const std::wstring& path, std::wstring& error) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file) {
        error = L"cannot read " + path;
        return {};
    }
    std::vector<KitTest> tests;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::wstring> fields = Split(FromUtf8(line), L'\t');
        if (fields.size() < 6) {
            error = L"a line of " + path + L" has fewer than 6 fields";
            return {};
        }
        KitTest test;
        test.name = fields[0];
        test.timeoutSeconds = static_cast<unsigned>(std::wcstoul(fields[1].c_str(), nullptr, 10));
        test.desktop = fields[2] == L"1";
        if (!fields[3].empty()) {
            for (const std::wstring& item : Split(fields[3], L';')) {
                const size_t equals = item.find(L'=');
                if (equals != std::wstring::npos)
                    test.environment.emplace_back(item.substr(0, equals), item.substr(equals + 1));
            }
        }
        test.skipReason = fields[4];
        test.program = fields[5];
        test.arguments.assign(fields.begin() + 6, fields.end());
        tests.push_back(std::move(test));
    }
    return tests;
}
