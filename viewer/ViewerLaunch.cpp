// LMCMD_VIEWER_OPEN: starts the viewer program from the system directory with
// the main window's handle on its command line. Nothing else changes: the
// viewer makes itself known later with WM_VIEWER_ATTACH.
#include <utility>

#include "framework/Handle.h"
#include "framework/Strings.h"
#include "mainwnd/MainWnd.h"
#include "res/resource.h"

namespace {
constexpr size_t kCommandLineUnits = 520;
// The fixed part of the command line with 16 digits, plus the terminator.
static_assert(LM_TEXT_SLOT + 40 < kCommandLineUnits, "the longest path must fit the command line");

// The path goes between double quotes on the viewer's command line: a quote
// would end the argument early, and a control character has no place in a
// path. Either could make the viewer read arguments we never meant to give.
bool IsAcceptablePath(const std::wstring& path) {
    for (const wchar_t c : path) {
        if (c == L'"' || c < L' ' || c == 0x7F) return false;
    }
    return true;
}
}  // namespace

int CMainWnd::DoViewerOpenRequest(const LMREQ_CAPTION& req, LMRESPONSE&) {
    const std::wstring path = SlotText(req.szText);
    if (!IsAcceptablePath(path)) return 0;

    wchar_t systemDir[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(systemDir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    const std::wstring exeName = LoadResString(IDS_VIEWER_EXE);
    const std::wstring appPath = FormatString(L"%s\\%s", systemDir, exeName.c_str());

    // %x takes 32 bits: the viewer gets the handle's low 32 bits, zero-filled
    // to 16 digits, so the first eight digits are always 0. Window handles
    // carry 32 significant bits.
    wchar_t commandLine[kCommandLineUnits] = {};
    const UINT handleLow = static_cast<UINT>(reinterpret_cast<UINT_PTR>(m_hWnd));
    ::wsprintfW(commandLine, L" /INI=\"%s\" /HWND=0x%016x", path.c_str(), handleLow);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(appPath.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info))
        return 0;  // all state stays as it was

    ::CloseHandle(info.hThread);
    // The handle of an earlier viewer is closed; that viewer runs on.
    m_hViewerProcess.Reset(info.hProcess);
    // Another process running this program may announce the viewer's window.
    m_strViewerImage = appPath;
    return 1;
}
