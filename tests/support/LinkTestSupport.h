// Helpers of the link and lmdrive tests: a window that records the requests
// posted to it, pipe names, temporary files and variables, child processes
// with captured output. The bounded message pump is PollPumping
// (tests/support/Poll.h), the program's folder ModuleDir
// (tests/support/Process.h).
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/Records.h"

// A fresh server name for this process.
std::wstring UniqueServerName(const wchar_t* tag);

// A hidden message-only window; every message `message` that reaches it is
// recorded with its parameters, whether it came in a send from another thread,
// and when (QueryPerformanceCounter). onRequest, when set, then runs inside
// the handler.
class RecordingWindow {
public:
    struct Received {
        WPARAM wParam;
        const LMCALLBACKDATA* data;
        bool inSend;
        LONGLONG at;
    };
    explicit RecordingWindow(UINT message = 1125);
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    std::vector<Received> received;
    std::function<void(const Received&)> onRequest;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM) noexcept;
    HWND hwnd_ = nullptr;
    UINT message_;
};

// A file in the temporary folder, deleted when the object goes.
class TempFile {
public:
    explicit TempFile(const wchar_t* tag);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::wstring& path() const { return path_; }
    void Write(const std::string& bytes) const;
    std::string Read() const;  // empty when missing
    bool Exists() const;

private:
    std::wstring path_;
};

// A whole file's bytes; empty when it is missing.
std::string ReadFileBytes(const std::wstring& path);

// Sets an environment variable for this process (and so its children) and
// restores the old value.
class ScopedEnv {
public:
    ScopedEnv(const wchar_t* name, const std::wstring& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::wstring name_;
    std::wstring old_;
    bool had_;
};

struct ProcessResult {
    DWORD exitCode = 0;
    bool timedOut = false;
    DWORD ms = 0;
    std::string out;  // stdout bytes
    std::string err;  // stderr bytes
};

// Runs program (a path) with arguments, each quoted as the C runtime splits
// them, waits at most timeoutMs (then ends it) and returns what it wrote.
ProcessResult RunProgram(const std::wstring& program, const std::vector<std::wstring>& args, DWORD timeoutMs);

// The non-empty lines of text.
std::vector<std::string> Lines(const std::string& text);
// The value of a string or number field of a one-line JSON object, or "".
std::string JsonField(const std::string& line, const std::string& key);
