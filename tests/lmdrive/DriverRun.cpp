#include "tests/lmdrive/DriverRun.h"

#include "tests/support/Process.h"

namespace drivertest {

std::vector<std::string> DriveResult::Of(const std::string& kind) const {
    std::vector<std::string> found;
    for (const std::string& line : json) {
        // Without this test, an event line that also had a matching "name" would be counted as a
        // request.
        const bool request = !JsonField(line, "id").empty();  // event lines carry no id
        if (JsonField(line, "event") == kind || (request && JsonField(line, "name") == kind)) found.push_back(line);
    }
    return found;
}

DriveResult Drive(const std::vector<std::wstring>& lines, DWORD timeoutMs) {
    const TempFile json(L"lmdrive-json");
    std::vector<std::wstring> args{L"--json", json.path()};
    args.insert(args.end(), lines.begin(), lines.end());
    DriveResult result;
    result.process = RunProgram(ModuleDir() + L"lmdrive.exe", args, timeoutMs);
    result.json = Lines(json.Read());
    return result;
}

// CopyFileW fails on an existing target because of TRUE; the attribute check then turns that case
// into success.
bool InstallStandInViewer() {
    wchar_t system[MAX_PATH] = {};
    if (GetSystemDirectoryW(system, MAX_PATH) == 0) return false;
    const std::wstring target = std::wstring(system) + L"\\ZemBmpViewer.exe";
    const std::wstring source = ModuleDir() + L"ZemBmpViewer.exe";
    // A viewer that is there already stays: on a Windows machine it may be
    // the maker's (the bench installs the stand-in itself).
    return CopyFileW(source.c_str(), target.c_str(), TRUE) ||
           GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace drivertest
