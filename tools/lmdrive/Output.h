// Where lmdrive writes: JSON lines (stdout, or the --json file), a short
// readable summary per request on stdout when the JSON goes to a file, and
// messages on stderr. Text goes out as UTF-8, or as UTF-16 to a console.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Handle.h"

class Output {
public:
    // Opens jsonFile when it is not empty; throws Failure(kExitInternal) when
    // it cannot be created.
    Output(const std::wstring& jsonFile, bool quiet);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Json(const std::string& line);
    void Summary(const std::wstring& text);  // only with --json FILE, not with -q
    void Info(const std::wstring& text);     // stderr, not with -q
    void Error(const std::wstring& text);    // stderr, always

private:
    CHandle jsonFile_;
    bool quiet_;
};

// Writes text plus a line end to a standard handle.
void WriteLine(DWORD stdHandle, const std::wstring& text);
