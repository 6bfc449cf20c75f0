// The embossing-in-progress dialog (template 1007): stays up until the printer
// side ends it.
#pragma once
#include "dialogs/ProgressNotice.h"
#include "res/resource.h"

class CDakokuPrint : public CProgressNotice {
public:
    CDakokuPrint(const std::wstring& title, HWND parent) : CProgressNotice(title, IDD_DAKOKUPRINT, parent) {}
};
