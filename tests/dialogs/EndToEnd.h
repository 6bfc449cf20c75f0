// End-to-end support of the dialog tests (the monitor session itself is
// tests/support/Session.h): a check request sent from the spooler side, the
// check answers read byte by byte, and what a dialog on screen shows.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "link/RequestCodes.h"
#include "tests/support/Spooler.h"
#include "tools/uiauto/UiAuto.h"

// Sends a check request (the tape width check with its four values, or the
// embossing or ink-print check) without waiting for its answer.
inline uint32_t SendCheck(Spooler& spooler, int32_t code, const std::wstring& caption, int32_t setWidth = 0,
                          int32_t loadedWidth = 0, int32_t setMM = 0, int32_t loadedMM = 0) {
    if (code == LMCMD_TAPECHECK) {
        auto req = MakeRequest<LMREQ_TAPECHECK>(code);
        SetSlot(req.szCaption, caption);
        req.nSetWidth = setWidth;
        req.nLoadedWidth = loadedWidth;
        req.bSetWidthMM = setMM;
        req.bLoadedWidthMM = loadedMM;
        return spooler.Send(req);
    }
    auto req = MakeRequest<LMREQ_CAPTION>(code);
    SetSlot(req.szText, caption);
    return spooler.Send(req);
}

// The check answer's end code (offset 4) and flag (offset 8).
inline int32_t ResultOf(const SpoolerAnswer& a) {
    int32_t v = 0;
    if (a.bytes.size() >= 8) std::memcpy(&v, a.bytes.data() + 4, 4);
    return v;
}
inline int32_t FlagOf(const SpoolerAnswer& a) {
    int32_t v = 0;
    if (a.bytes.size() >= 12) std::memcpy(&v, a.bytes.data() + 8, 4);
    return v;
}
// The UTF-16 text at `offset` of the answer, up to its terminator within 256 units.
inline std::wstring TextAt(const SpoolerAnswer& a, size_t offset) {
    std::wstring text;
    for (size_t i = 0; i < 256 && offset + 2 * i + 1 < a.bytes.size(); ++i) {
        const wchar_t ch = static_cast<wchar_t>(a.bytes[offset + 2 * i] | (a.bytes[offset + 2 * i + 1] << 8));
        if (ch == L'\0') break;
        text.push_back(ch);
    }
    return text;
}

// The text of the dialog's one static control that has no id of its own.
inline std::wstring FixedText(HWND dlg) {
    for (HWND child = ::GetWindow(dlg, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        ::GetClassNameW(child, cls, 32);
        const int id = ::GetDlgCtrlID(child);
        if (::lstrcmpiW(cls, L"Static") == 0 && (id == -1 || id == 0xFFFF)) return uiauto::WindowText(child);
    }
    return {};
}

// The window that has the keyboard focus on the thread that runs `dlg`.
inline HWND FocusOf(HWND dlg) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(dlg, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}
