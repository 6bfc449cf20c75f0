// lmbenchwarm.exe: run by scripts/bench.sh up, once the bench's display and
// wineserver are up. It shows one dialog in the monitor's dialog font with
// Japanese text, draws it whole (caption, frame, every control) and closes it,
// so the first drawing of a prefix (Wine building its font list and font
// cache, fontconfig its own) is paid here and not inside a test's bound.
// It prints how long the dialog took to come up and be drawn; exit status 0
// when it was, 1 when the dialog could not be shown.
#include <windows.h>

#include <cstdio>

namespace {

constexpr UINT kDrawn = WM_APP + 1;

INT_PTR CALLBACK WarmProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        ::ShowWindow(dialog, SW_SHOW);
        ::RedrawWindow(dialog, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        ::PostMessageW(dialog, kDrawn, 0, 0);
        return TRUE;
    case kDrawn: ::EndDialog(dialog, IDOK); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

int main() {
    const ULONGLONG start = ::GetTickCount64();
    const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), nullptr, &WarmProc, 0);
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    if (result != IDOK) {
        std::printf("lmbenchwarm: the dialog could not be shown (error %lu)\n", ::GetLastError());
        return 1;
    }
    std::printf("lmbenchwarm: a dialog in the monitor's font came up, drawn, in %llu ms\n", elapsed);
    return 0;
}
