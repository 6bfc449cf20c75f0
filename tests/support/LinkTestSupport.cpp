#include "tests/support/LinkTestSupport.h"

#include <atomic>

#include "framework/Handle.h"
#include "tools/common/Text.h"

std::wstring UniqueServerName(const wchar_t* tag) {
    static int counter = 0;
    return std::wstring(L"linktest.") + tag + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
           std::to_wstring(++counter);
}

RecordingWindow::RecordingWindow(UINT message) : message_(message) {
    static const ATOM atom = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &RecordingWindow::Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"LinkTestRecordingWindow";
        return RegisterClassW(&windowClass);
    }();
    hwnd_ = CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                            this);
}

RecordingWindow::~RecordingWindow() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

LRESULT CALLBACK RecordingWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr && message == self->message_) {
            LARGE_INTEGER now{};
            QueryPerformanceCounter(&now);
            const Received got{wParam, reinterpret_cast<const LMCALLBACKDATA*>(lParam), InSendMessage() != FALSE,
                               now.QuadPart};
            self->received.push_back(got);
            if (self->onRequest) self->onRequest(got);
            return 0;
        }
    } catch (...) {
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TempFile::TempFile(const wchar_t* tag) {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    static std::atomic<int> counter{0};  // temp files are made from many threads at once
    path_ = std::wstring(folder) + L"linktest-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter) + L".tmp";
    DeleteFileW(path_.c_str());
}

TempFile::~TempFile() { DeleteFileW(path_.c_str()); }

void TempFile::Write(const std::string& bytes) const {
    const CHandle file(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string TempFile::Read() const { return ReadFileBytes(path_); }

std::string ReadFileBytes(const std::wstring& path) {
    const CHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    if (!file) return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got != 0) bytes.append(chunk, got);
    return bytes;
}

bool TempFile::Exists() const { return GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

ScopedEnv::ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name, old, 1024);
    had_ = length > 0 && length < 1024;
    if (had_) old_.assign(old, length);
    SetEnvironmentVariableW(name, value.c_str());
}

ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }

namespace {

CHandle InheritableTempFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
}

}  // namespace

ProcessResult RunProgram(const std::wstring& program, const std::vector<std::wstring>& args, DWORD timeoutMs) {
    std::wstring commandLine = QuoteArgument(program);
    for (const std::wstring& arg : args) commandLine += L" " + QuoteArgument(arg);
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');

    const TempFile outFile(L"out");
    const TempFile errFile(L"err");
    ProcessResult result;
    {
        const CHandle out = InheritableTempFile(outFile.path());
        const CHandle err = InheritableTempFile(errFile.path());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = out.Get();
        startup.hStdError = err.Get();
        PROCESS_INFORMATION info{};
        const ULONGLONG start = GetTickCount64();
        if (!CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                            &info)) {
            result.exitCode = 0xFFFFFFFF;
            result.err = "CreateProcessW failed";
            return result;
        }
        const CHandle process(info.hProcess);
        const CHandle thread(info.hThread);
        if (WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) {
            result.timedOut = true;
            TerminateProcess(process.Get(), 99);
            WaitForSingleObject(process.Get(), 5000);
        }
        result.ms = static_cast<DWORD>(GetTickCount64() - start);
        GetExitCodeProcess(process.Get(), &result.exitCode);
    }
    result.out = outFile.Read();
    result.err = errFile.Read();
    return result;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string JsonField(const std::string& line, const std::string& key) {
    const std::string needle = "\"" + key + "\":";
    const size_t at = line.find(needle);
    if (at == std::string::npos) return {};
    size_t pos = at + needle.size();
    if (pos < line.size() && line[pos] == '"') {
        std::string value;
        for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
            if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
            value += line[pos];
        }
        return value;
    }
    const size_t end = line.find_first_of(",}", pos);
    return line.substr(pos, end - pos);
}
