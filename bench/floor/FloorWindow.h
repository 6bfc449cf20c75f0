// The floor program's window mode: a reader thread hands each request to a
// hidden window on the main thread (PostMessage), which serves and answers it.
//
// How it works: the reader thread reads one message at a time from the link,
// moves it into a heap block and posts the block to the window; the window
// owns the block from then on. When the pipe breaks the reader posts
// kLinkLost and ends. The main thread writes every answer itself.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/floor/FloorDialogs.h"
#include "bench/floor/FloorLink.h"

class CFloorWindow {
public:
    // `designSteps`: the window is a hidden child of the desktop with the
    // application icon, each answer is followed by a CLOSED frame, as the
    // link sends when a request is released, and dialogs take the foreground
    // joined to the foreground window's input, as the design's hook does.
    CFloorWindow(CFloorLink& link, bool designSteps) : m_link(link), m_bRelease(designSteps), m_dialogs(designSteps) {}
    CFloorWindow(const CFloorWindow&) = delete;
    CFloorWindow& operator=(const CFloorWindow&) = delete;
    ~CFloorWindow();

    // Creates the window and starts the reader; false when either fails.
    bool Create();
    // The message loop; returns when the window has been told to end.
    int Run();

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static DWORD WINAPI ReaderMain(void* param) noexcept;
    void OnRequest(std::unique_ptr<std::vector<uint8_t>> message);

    CFloorLink& m_link;
    bool m_bRelease;
    HWND m_hWnd = nullptr;
    CHandle m_reader;
    CFloorDialogs m_dialogs;
};
