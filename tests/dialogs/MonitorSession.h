// End-to-end support: the real monitor behind the in-process spooler, and the
// check dialogs' answer read from the answer bytes.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "link/RequestCodes.h"
#include "tests/support/Spooler.h"

namespace checktest {

constexpr DWORD kAppearMs = 10000;  // a dialog to come up
constexpr DWORD kAnswerMs = 10000;  // an answer after the dialog was closed

// A caption no other window on the shared display has.
inline std::wstring UniqueCaption(const wchar_t* what) {
    static int counter = 0;
    return std::wstring(what) + L" " + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(spooler.Start()); }
    void TearDown() override {
        EXPECT_TRUE(spooler.CallCode(LMCMD_EXIT).received);
        EXPECT_EQ(spooler.WaitMonitorExit(10000), 0);
    }
    DWORD Pid() const { return spooler.MonitorPid(); }

    // Sends a check request (tape width check with its four values, or the
    // embossing or ink-print check) without waiting for its answer.
    uint32_t SendCheck(int32_t code, const std::wstring& caption, int32_t setWidth = 0, int32_t loadedWidth = 0,
                       int32_t setMM = 0, int32_t loadedMM = 0) {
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

    Spooler spooler;
};

inline int32_t ResultOf(const SpoolerAnswer& a) {
    int32_t v = 0;
    std::memcpy(&v, a.bytes.data() + 4, 4);
    return v;
}
inline int32_t FlagOf(const SpoolerAnswer& a) {
    int32_t v = 0;
    std::memcpy(&v, a.bytes.data() + 8, 4);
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
inline bool ZeroFrom(const SpoolerAnswer& a, size_t offset) {
    for (size_t i = offset; i < a.bytes.size(); ++i)
        if (a.bytes[i] != 0) return false;
    return true;
}

}  // namespace checktest
