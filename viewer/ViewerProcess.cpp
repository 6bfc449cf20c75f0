#include "viewer/ViewerProcess.h"

#include <initializer_list>
#include <utility>

bool ViewerProcessEnded(HANDLE hProcess) {
    return hProcess == nullptr || ::WaitForSingleObject(hProcess, kViewerProcessWaitMs) != WAIT_TIMEOUT;
}

bool IsWindowOfProcess(HWND hWnd, HANDLE hProcess) {
    if (hWnd == nullptr || hProcess == nullptr) return false;
    // The id stays with the process while we hold its handle, even after it
    // has ended, so it cannot name another process meanwhile.
    const DWORD processId = ::GetProcessId(hProcess);
    DWORD windowProcessId = 0;
    if (processId == 0 || ::GetWindowThreadProcessId(hWnd, &windowProcessId) == 0) return false;
    return windowProcessId == processId;
}

namespace {
// The full Win32 path of the program that the process runs; empty when it
// cannot be read.
std::wstring ProcessImagePath(HANDLE hProcess) {
    // A long path exceeds MAX_PATH; the call does not say how much room it
    // needs, so the second try takes the most a path can hold.
    for (const DWORD room : {DWORD{MAX_PATH}, DWORD{32768}}) {
        std::wstring path(room, L'\0');
        DWORD size = room;
        if (::QueryFullProcessImageNameW(hProcess, 0, path.data(), &size)) {
            path.resize(size);
            return path;
        }
    }
    return {};
}
}  // namespace

ViewerAnnouncer CheckViewerAnnouncer(HWND hWnd, HANDLE hStarted, const std::wstring& startedImage) {
    ViewerAnnouncer result;
    if (IsWindowOfProcess(hWnd, hStarted)) {
        result.accepted = true;
        return result;
    }
    DWORD processId = 0;
    if (hWnd == nullptr || startedImage.empty() || ::GetWindowThreadProcessId(hWnd, &processId) == 0) return result;
    CHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    // Asked again with the handle held: had the window's process ended and
    // its id passed to another process in between, the window would be gone.
    if (!process || !IsWindowOfProcess(hWnd, process.Get())) return result;
    const std::wstring image = ProcessImagePath(process.Get());
    if (image.empty() || ::CompareStringOrdinal(image.c_str(), static_cast<int>(image.size()), startedImage.c_str(),
                                                static_cast<int>(startedImage.size()), TRUE) != CSTR_EQUAL)
        return result;
    result.accepted = true;
    result.otherProcess = std::move(process);
    return result;
}
