// Text that fits: each text of a dialog template measured as its control
// draws it, at a given DPI, against the room the control gives it.
//
// Nothing is shown. The dialog manager's own computation is repeated:
//  1. The font: the template's face, weight, italic and character set at
//     -MulDiv(point size, DPI, 72) pixels (a template without DS_SETFONT has
//     no font block and is reported as such).
//  2. The dialog base units from that font (GdiGetCharDimensions): the
//     average width of the 52 Latin letters, (width / 26 + 1) / 2, and the
//     font's height; a control at x, y, cx, cy dialog units stands at
//     MulDiv(x, bx, 4), MulDiv(y, by, 8) with the size MulDiv(cx, bx, 4) by
//     MulDiv(cy, by, 8).
//  3. The room for the text, by the control's kind: a static text, all of its
//     client area (less a border); a push button, less its frame
//     (kButtonInset pixels at 96 DPI each side, scaled); a check box or radio
//     button, less the box (SM_CXMENUCHECK at the DPI) and the gap after it
//     (half a '0').
//  4. The text through DrawText with the control's flags (DT_CALCRECT):
//     statics wrap (DT_WORDBREAK) unless SS_LEFTNOWORDWRAP or SS_SIMPLE;
//     buttons draw one line (DT_SINGLELINE) unless BS_MULTILINE.
// A text fits when what DrawText needs is no wider and no taller than the
// room: wider is cut off, taller has wrapped out of its control.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/DialogTemplate.h"

namespace textfit {

// The frame of a push button (its 3-D edge, and the default button's
// border), in pixels at 96 DPI on each side.
constexpr int kButtonInset = 3;

enum class TextKind { Static, PushButton, CheckBox, None };
TextKind KindOf(const DialogItemTemplate& item);

// One text in one control, measured.
struct Fit {
    UINT dialog = 0;   // template id
    size_t index = 0;  // the control's place in the template, from 1
    int32_t id = 0;    // its id
    TextKind kind = TextKind::None;
    std::wstring text;  // as shown
    UINT dpi = 0;
    SIZE room{};  // pixels the control gives the text
    SIZE need{};  // pixels DrawText needs for it
    bool Fits() const { return need.cx <= room.cx && need.cy <= room.cy; }
    // 1001 #9 check box 2003 "Do not…" at 120 DPI: needs 190 x 15 px, room 170 x 15 px
    // (line feeds in the text shown as \n)
    std::string Describe() const;
};

// The texts a control shows at run time in place of its template's text,
// each of which must fit.
struct RunTimeTexts {
    int32_t id;
    std::vector<std::wstring> texts;
};

// Every text of every static text, push button and check box of `tmpl` at
// `dpi`: the template's text, or for a control in `runTime` each of its
// run-time texts. `error` gets why nothing could be measured (no font).
std::vector<Fit> MeasureTemplate(UINT dialogId, const DialogTemplate& tmpl, UINT dpi,
                                 const std::vector<RunTimeTexts>& runTime, std::string* error = nullptr);

// The dialog base units of `tmpl` at `dpi` (x, y); {0, 0} without a font.
SIZE BaseUnits(const DialogTemplate& tmpl, UINT dpi);
// The size in pixels of a control made with base units `base`.
SIZE ControlSize(SIZE base, const DialogItemTemplate& item);

}  // namespace textfit
