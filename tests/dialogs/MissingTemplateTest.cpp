// A check dialog whose template is in no module at all: neither the selected
// resource module nor the executable holds it. This program's executable has
// no check templates (check_inprocess_test's has templates that cannot bind,
// which a selected module that lacks them would fall back to), so nothing is
// created: the dialog is tried five times, the answer -1 comes after the five
// pauses, and DoModalEx still reports the flag.
#include <gtest/gtest.h>

#include <chrono>

#include "InProcessSupport.h"
#include "dialogs/CheckDialog.h"
#include "link/RequestCodes.h"
#include "res/resource.h"

namespace {

// kernel32 stands for a selected module without the templates.
HMODULE WithoutTemplates() {
    const HMODULE without = ::GetModuleHandleW(L"kernel32.dll");
    for (HMODULE module : {without, ::GetModuleHandleW(nullptr)}) {
        for (UINT id : {IDD_TAPECHECK, IDD_DAKOKUCHECK, IDD_SUMIJICHECK}) {
            EXPECT_EQ(::FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG), nullptr) << "template " << id;
        }
    }
    return without;
}

}  // namespace

TEST(CheckRetry, MissingTemplateAnswersMinusOneAfterAboutTwoAndAHalfSeconds) {
    ResourceScope resources(WithoutTemplates());
    MainWndScope scope;
    LMRESPONSE resp;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ServeCheck(scope.wnd, LMCMD_TAPECHECK, L"テンプレートなし", resp), 1);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(resp.check.nResult, -1);
    EXPECT_EQ(resp.check.bNoDisplay, 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&resp);
    for (size_t i = 12; i < sizeof resp; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i << " of the answer";
    EXPECT_GE(ms, 5 * 500 - 20);
    EXPECT_LT(ms, 5000);
}

// DoModalEx reports the flag through the pointer also when the dialog could
// not be shown, and takes a null pointer.
TEST(CheckRetry, DoModalExStoresTheFlagWhenTheDialogFails) {
    ResourceScope resources(WithoutTemplates());
    CTapeCheck tape(L"t", 263, 264, FALSE, FALSE, nullptr);
    CDakokuCheck dakoku(L"t", nullptr);
    CSumijiCheck sumiji(L"t", nullptr);
    int flags[3] = {7, 7, 7};
    EXPECT_EQ(tape.DoModalEx(&flags[0]), -1);
    EXPECT_EQ(dakoku.DoModalEx(&flags[1]), -1);
    EXPECT_EQ(sumiji.DoModalEx(&flags[2]), -1);
    for (int flag : flags) EXPECT_EQ(flag, 0);
    EXPECT_EQ(tape.DoModalEx(nullptr), -1);
    EXPECT_EQ(dakoku.DoModalEx(nullptr), -1);
    EXPECT_EQ(sumiji.DoModalEx(nullptr), -1);
}
