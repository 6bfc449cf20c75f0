// Driving a dialog in another process, as the driver does with the monitor:
// reading text across the process boundary, a real click and a real key.
#include <gtest/gtest.h>

#include "tests/support/Process.h"
#include "tests/lmdrive/uiauto/Common.h"
#include "tests/lmdrive/uiauto/TestDialog.h"
#include "tests/support/TestWindow.h"
#include "uiauto/UiAuto.h"

using namespace uitest;

namespace {

// uiauto_target.exe showing the test dialog under a fresh caption; a child
// still running when the test ends (a failed step) is ended then.
class Child {
public:
    explicit Child(const wchar_t* what) : caption(UniqueCaption(what)) {
        const std::wstring exe = ModuleDir() + L"uiauto_target.exe";
        proc = StartWithCommandLine(exe, L"\"" + exe + L"\" \"" + caption + L"\"");
    }
    ~Child() {
        if (proc.process && WaitForSingleObject(proc.process.Get(), 0) == WAIT_TIMEOUT) WaitExit(proc, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    ChildProcess proc;
    const std::wstring caption;
};

TEST(UiAutoCrossProcess, ReadsTicksAndConfirmsADialogOfAnotherProcess) {
    Child child(L"別プロセス");
    ASSERT_TRUE(child.proc.process);
    const HWND hwnd = uiauto::WaitForWindow(child.caption, kAppearMs, child.proc.pid);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(uiauto::FindWindows(child.caption, GetCurrentProcessId()).empty());
    EXPECT_EQ(uiauto::ControlText(hwnd, IDC_TEXT), kStaticText);
    EXPECT_EQ(uiauto::WindowText(hwnd), child.caption);

    uiauto::ClickMethod how = uiauto::ClickMethod::None;
    EXPECT_TRUE(uiauto::ClickButton(hwnd, IDC_CHECK, &how));
    EXPECT_EQ(how, uiauto::ClickMethod::MouseInput);
    EXPECT_EQ(uiauto::CheckState(hwnd, IDC_CHECK), BST_CHECKED);
    EXPECT_TRUE(uiauto::PressKey(hwnd, VK_RETURN));
    EXPECT_TRUE(uiauto::WaitForWindowGone(hwnd, kEndMs));
    // IDOK with the box ticked.
    EXPECT_EQ(WaitExit(child.proc, kEndMs), IDOK + 100);
}

TEST(UiAutoCrossProcess, EscapeCancelsADialogOfAnotherProcess) {
    Child child(L"取消");
    ASSERT_TRUE(child.proc.process);
    const HWND hwnd = uiauto::WaitForWindow(child.caption, kAppearMs, child.proc.pid);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(uiauto::PressKey(hwnd, VK_ESCAPE));
    EXPECT_EQ(WaitExit(child.proc, kEndMs), IDCANCEL);
}

}  // namespace
