#include "EventLog.h"
#include "tools/common/Text.h"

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
    const std::string utf8 = ToUtf8(text);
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
