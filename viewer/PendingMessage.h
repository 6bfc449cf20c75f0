// One window message held for the viewer until it announces its window.
#pragma once
#include <windows.h>

struct tagLMMSG {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
