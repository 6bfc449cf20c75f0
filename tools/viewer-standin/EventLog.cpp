/*
 * Turns each line into UTF-8 and appends it with a single WriteFile, keeping no buffer of its own;
 * a log that could not be opened silently drops its lines.
 */
#include "EventLog.h"

CEventLog::CEventLog(const std::wstring& path) {
    if (path.empty()) return;
    // Append access alone puts every write at the current end of the file, so a launcher and its
    // copy can share one log.
    m_file.Reset(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void CEventLog::Write(const std::wstring& line) {
    if (!m_file) return;
    const std::wstring text = line + L"\n";
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr,
                          nullptr);
    DWORD written = 0;
    ::WriteFile(m_file.Get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

long long CEventLog::NowMicros() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    // Whole seconds and remainder are scaled separately, since ticks * 1000000 could overflow:
    // 25000000 ticks at 10 MHz give 2000000 + 500000.
    return static_cast<long long>(now.QuadPart / frequency.QuadPart * 1000000 +
                                  now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
}
