// The floor: the least program the design asks for, to measure the monitor
// against side by side. Command line: "window NAME", "design NAME" or
// "echo NAME", NAME being the server name (the link pipe
// \\.\pipe\ZemLabelLink.NAME).
//
// window: a reader thread hands each request to a message-only window on the main
//         thread, which answers it (NOP 1, anything unknown 0); it also
//         shows the monitor's check template 1001 (code 2), its tape feed
//         template 1002 (code 3, open and close) and its printing template
//         1004 (code 5; code 14 sends the sheet count to it) from threads of
//         their own.
// design: window, plus three steps the design adds that cost time on their
//         own: the window is a hidden child of the desktop with the
//         application icon (the design's main window), each answer is
//         followed by a CLOSED frame (the frame the link writes when the
//         monitor releases a request), and a dialog takes the foreground
//         joined to the input of the foreground window's thread.
// echo:   the reader thread answers every request itself: the raw pipe.
// Code 255 is answered, then the program ends at once. Exit code 0; 2 when
// the command line is wrong; 3 when the pipe cannot be opened.
#include <windows.h>

#include <cstring>
#include <string>

#include "bench/floor/FloorLink.h"
#include "bench/floor/FloorWindow.h"
#include "link/Records.h"
#include "link/RequestCodes.h"
#include "serverlink/LinkFrame.h"

namespace {

int RunEcho(CFloorLink& link) {
    std::vector<uint8_t> message;
    LMRESPONSE response;
    std::memset(&response, 0, sizeof response);
    while (link.ReadMessage(message)) {
        lmlink::FrameHeader header{};
        if (!lmlink::ReadHeader(message.data(), message.size(), header) || header.length < lmlink::kMinRequest) {
            continue;
        }
        int32_t code = 0;
        std::memcpy(&code, message.data() + lmlink::kHeaderSize, sizeof code);
        response.nHandled = code == LMCMD_NOP || code == LMCMD_EXIT ? 1 : 0;
        link.WriteResponse(header.id, &response, sizeof response);
        if (code == LMCMD_EXIT) break;
    }
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        // The whole command line, as the monitor takes it: it holds no program name.
        const wchar_t* commandLine = ::GetCommandLineW();
        const std::wstring line = commandLine ? commandLine : L"";
        const size_t blank = line.find(L' ');
        if (blank == std::wstring::npos) return 2;
        const std::wstring mode = line.substr(0, blank);
        const std::wstring serverName = line.substr(blank + 1);
        CFloorLink link;
        if (!link.Connect(serverName)) return 3;
        if (mode == L"echo") return RunEcho(link);
        if (mode != L"window" && mode != L"design") return 2;
        CFloorWindow window(link, mode == L"design");
        if (!window.Create()) return 3;
        return window.Run();
    } catch (...) {
        return 1;
    }
}
