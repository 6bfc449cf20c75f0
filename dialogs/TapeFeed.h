// The tape feed dialog: shows that the tape is being fed (template 1002) or fed
// and cut (1003) until the printer side ends it.
#pragma once
#include "dialogs/ProgressNotice.h"

class CTapeFeed : public CProgressNotice {
public:
    CTapeFeed(const std::wstring& title, UINT templateId, HWND parent)
        : CProgressNotice(title, templateId, parent) {}
};
