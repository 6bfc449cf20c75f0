#include "serverlink/LinkTrace.h"

void LinkTrace::Start(std::wstring_view serverName, std::string_view delivery) {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LM_LINK_TRACE", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    const std::wstring path =
        std::wstring(folder, length) + L"\\" + std::to_wstring(::GetCurrentProcessId()) + L".log";
    file_.Reset(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) return;
    // The server name is safe (no control character), so it stays on its line.
    std::string name;
    if (!serverName.empty()) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, serverName.data(), static_cast<int>(serverName.size()),
                                               nullptr, 0, nullptr, nullptr);
        name.resize(static_cast<size_t>(size > 0 ? size : 0));
        if (size > 0) {
            ::WideCharToMultiByte(CP_UTF8, 0, serverName.data(), static_cast<int>(serverName.size()), name.data(),
                                  size, nullptr, nullptr);
        }
    }
    Write("open server=" + name + " delivery=" + std::string(delivery));
}

void LinkTrace::Step(std::string_view step, uint32_t id, bool ok, DWORD error) const {
    if (!file_) return;
    std::string line(step);
    line += " id=" + std::to_string(id) + " ok=" + (ok ? "1" : "0");
    if (!ok) line += " error=" + std::to_string(error);
    Write(std::move(line));
}

void LinkTrace::Write(std::string line) const {
    if (!file_) return;
    line = std::to_string(::GetTickCount64()) + " t" + std::to_string(::GetCurrentThreadId()) + " " + line + "\n";
    DWORD written = 0;
    ::WriteFile(file_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
