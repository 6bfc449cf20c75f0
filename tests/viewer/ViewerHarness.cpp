#include "tests/viewer/ViewerHarness.h"

#include <cwchar>
#include <cwctype>

#include "framework/Handle.h"
#include "tests/support/Poll.h"
#include "tests/support/Process.h"
#include "tools/common/Text.h"

namespace {
constexpr wchar_t kStandInName[] = L"ZemBmpViewer.exe";

bool ReadWholeFile(const std::wstring& path, std::string& out) {
    CHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    out.clear();
    char buffer[64 * 1024];
    DWORD n = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    return true;
}

StandInEvent ParseLine(const std::wstring& line) {
    StandInEvent e;
    size_t space = line.find(L' ');
    e.kind = line.substr(0, space);
    while (space != std::wstring::npos) {
        const size_t from = space + 1;
        const size_t eq = line.find(L'=', from);
        if (eq == std::wstring::npos) break;
        const std::wstring key = line.substr(from, eq - from);
        if (key == L"cmdline") {
            e.cmdline = line.substr(eq + 1);
            break;
        }
        space = line.find(L' ', eq);
        e.fields[key] = line.substr(eq + 1, space == std::wstring::npos ? std::wstring::npos : space - eq - 1);
    }
    return e;
}

bool EndsWithNoCase(const std::wstring& s, const std::wstring& tail) {
    if (s.size() < tail.size()) return false;
    return ::lstrcmpiW(s.c_str() + (s.size() - tail.size()), tail.c_str()) == 0;
}
}  // namespace

std::wstring SystemStandInPath() {
    wchar_t dir[MAX_PATH] = {};
    ::GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir) + L"\\" + kStandInName;
}

bool InstallStandIn() {
    const std::wstring source = ModuleDir() + kStandInName;
    const std::wstring target = SystemStandInPath();
    std::string built, installed;
    if (!ReadWholeFile(source, built)) return false;
    if (ReadWholeFile(target, installed) && installed == built) return true;
    return ::CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

std::string DescribeStandInStart() {
    const std::wstring path = SystemStandInPath();
    std::string text = "the stand-in in the system directory: ";
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        text += "missing (error " + std::to_string(::GetLastError()) + ")";
    } else {
        text += "present";
    }
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                         &startup, &info)) {
        const CHandle process(info.hProcess);
        const CHandle thread(info.hThread);
        ::TerminateProcess(process.Get(), 99);
        ::WaitForSingleObject(process.Get(), 5000);
        text += "; the test's own start of it, just now: succeeded";
    } else {
        text += "; the test's own start of it, just now: failed with error " + std::to_string(::GetLastError());
    }
    return text;
}

long long StandInEvent::Number(const std::wstring& key) const {
    auto it = fields.find(key);
    if (it == fields.end()) return 0;
    const std::wstring& v = it->second;
    if (!v.empty() && v[0] == L'-') return std::wcstoll(v.c_str(), nullptr, 0);
    return static_cast<long long>(std::wcstoull(v.c_str(), nullptr, 0));
}

std::vector<StandInEvent> StandInLog::Read() const {
    std::vector<StandInEvent> events;
    std::string bytes;
    if (!ReadWholeFile(m_path, bytes)) return events;
    const std::wstring text = FromUtf8(bytes);
    size_t from = 0;
    for (;;) {
        const size_t end = text.find(L'\n', from);
        if (end == std::wstring::npos) break;  // a line not finished yet
        events.push_back(ParseLine(text.substr(from, end - from)));
        from = end + 1;
    }
    return events;
}

std::vector<StandInEvent> StandInLog::ReadKind(const std::wstring& kind) const {
    std::vector<StandInEvent> of;
    for (StandInEvent& e : Read())
        if (e.kind == kind) of.push_back(std::move(e));
    return of;
}

bool StandInLog::WaitFor(const std::function<bool(const std::vector<StandInEvent>&)>& pred, DWORD timeoutMs) const {
    return PollFor([&] { return pred(Read()); }, timeoutMs);
}

bool StandInLog::WaitForCount(const std::wstring& kind, size_t count, DWORD timeoutMs) const {
    return WaitFor(
        [&](const std::vector<StandInEvent>& events) {
            size_t n = 0;
            for (const StandInEvent& e : events) n += e.kind == kind ? 1 : 0;
            return n >= count;
        },
        timeoutMs);
}

StandInEnvironment::~StandInEnvironment() {
    while (!m_settings.empty()) m_settings.pop_back();
}

void StandInEnvironment::Set(const std::wstring& key, const std::wstring& value) {
    const std::wstring name = L"STANDIN_" + key;
    m_settings.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
}

bool IsProcessRunning(DWORD pid) {
    CHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    return process && ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

bool WaitProcessGone(DWORD pid, DWORD timeoutMs) {
    CHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    return !process || ::WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0;
}

void EndStandIn(DWORD pid) {
    CHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return;
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    // A stand-in that ended long ago may have passed its id on.
    if (!::QueryFullProcessImageNameW(process.Get(), 0, image, &size) || !EndsWithNoCase(image, kStandInName)) return;
    if (::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process.Get(), 99);
        ::WaitForSingleObject(process.Get(), 5000);
    }
}

void EndStandIns(const StandInLog& log) {
    for (const StandInEvent& e : log.ReadKind(L"start")) EndStandIn(static_cast<DWORD>(e.Number(L"pid")));
}

StandInRemoved::StandInRemoved() {
    const std::wstring path = SystemStandInPath();
    m_aside = path + L".aside-" + std::to_wstring(::GetCurrentProcessId());
    m_ok = ::MoveFileExW(path.c_str(), m_aside.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

StandInRemoved::~StandInRemoved() {
    if (m_ok) ::MoveFileExW(m_aside.c_str(), SystemStandInPath().c_str(), MOVEFILE_REPLACE_EXISTING);
}
