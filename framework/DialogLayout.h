// A dialog's layout as the dialog manager made it, for a dialog that scales
// itself (DialogScaling::Own, framework/Dpi.h): the client size, every child's
// rectangle and the font, recorded at the DPI they were made for and applied
// at another, always from the record, so that moves back and forth do not
// drift.
#pragma once
#include <windows.h>

#include <utility>
#include <vector>

#include "framework/Handle.h"

class CDialogLayout {
public:
    CDialogLayout() = default;
    CDialogLayout(const CDialogLayout&) = delete;
    CDialogLayout& operator=(const CDialogLayout&) = delete;

    void Record(HWND hDlg, UINT dpi);
    bool Recorded() const noexcept { return m_dpi != 0; }
    // Scales the record to `dpi`: the children moved and given a font of the
    // scaled height, the window put at `windowRect` (WM_DPICHANGED's
    // suggestion) or, when null, resized about its centre.
    void Apply(HWND hDlg, UINT dpi, const RECT* windowRect);

private:
    UINT m_dpi = 0;
    SIZE m_client{};
    LOGFONTW m_font{};
    bool m_hasFont = false;
    std::vector<std::pair<HWND, RECT>> m_children;
    CFont m_scaledFont;  // given to the children
};
