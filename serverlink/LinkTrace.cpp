#include "serverlink/LinkTrace.h"

#include <mutex>

void LinkTrace::Start(std::wstring_view serverName, std::string_view delivery) {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LM_LINK_TRACE", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    const std::wstring path = std::wstring(folder, length) + L"\\" + std::to_wstring(::GetCurrentProcessId()) + L".log";
    file_.Reset(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) return;
    // The server name is safe (no control character), so it stays on its line.
    std::string name(serverName.size() * 3, '\0');  // UTF-8 takes at most 3 bytes a UTF-16 unit
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, serverName.data(), static_cast<int>(serverName.size()),
                                           name.data(), static_cast<int>(name.size()), nullptr, nullptr);
    name.resize(static_cast<size_t>(size > 0 ? size : 0));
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
    // One writer at a time in the process: under Wine an append is a seek to
    // the end and a write, so two threads appending at once overwrite each
    // other's line (measured: a respond line lost under a concurrent send's).
    static std::mutex appending;
    const std::lock_guard lock(appending);
    ::WriteFile(file_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
