#include "tools/lmdrive/Output.h"

#include "tools/lmdrive/Status.h"
#include "tools/common/Text.h"

namespace {

void WriteBytes(HANDLE handle, const std::string& bytes) {
    size_t done = 0;
    // WriteFile may accept fewer bytes than asked, so each pass resumes at done. Empty input
    // writes nothing.
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
            written == 0) {
            return;  // a closed stdout is not lmdrive's failure
        }
        done += written;
    }
}

}  // namespace

void WriteLine(DWORD stdHandle, const std::wstring& text) {
    const HANDLE handle = GetStdHandle(stdHandle);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // The line end differs by target: CR LF on a console, a bare LF in the redirected case
        // below.
        const std::wstring line = text + L"\r\n";
        DWORD written = 0;
        WriteConsoleW(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    WriteBytes(handle, ToUtf8(text) + "\n");
}

Output::Output(const std::wstring& jsonFile, bool quiet) : quiet_(quiet) {
    if (jsonFile.empty()) return;
    jsonFile_.Reset(CreateFileW(jsonFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!jsonFile_) {
        throw Failure{kExitInternal,
                      L"cannot create " + jsonFile + L": system error " + std::to_wstring(GetLastError())};
    }
}

void Output::Json(const std::string& line) {
    if (jsonFile_) {
        WriteBytes(jsonFile_.Get(), line + "\n");
        return;
    }
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        std::wstring wide;
        if (FromUtf8(line, wide)) WriteLine(STD_OUTPUT_HANDLE, wide);
        return;
    }
    WriteBytes(handle, line + "\n");
}

void Output::Summary(const std::wstring& text) {
    if (jsonFile_ && !quiet_) WriteLine(STD_OUTPUT_HANDLE, text);
}

void Output::Info(const std::wstring& text) {
    if (!quiet_) WriteLine(STD_ERROR_HANDLE, L"lmdrive: " + text);
}

void Output::Error(const std::wstring& text) { WriteLine(STD_ERROR_HANDLE, L"lmdrive: " + text); }
