// CDialog, its tables and its bound controls, each dialog run on a worker
// thread through ModalRunner (bounded: a dialog the test fails to end is ended
// by the runner's watchdog).
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <stdexcept>
#include <string>

#include "TestResources.h"
#include "TestSupport.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Handle.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/Poll.h"
#include "tests/support/Resources.h"
#include "tests/support/CaseName.h"

namespace {

constexpr UINT WM_TEST_END = WM_APP + 1;        // wParam: the end code
constexpr UINT WM_TEST_VALUE = WM_APP + 2;      // answers kTestValue
constexpr UINT WM_TEST_THROW = WM_APP + 3;      // its handler throws
constexpr UINT WM_TEST_UNHANDLED = WM_APP + 4;  // in no table
constexpr UINT WM_TEST_CONTROLS = WM_APP + 5;   // disables the action button, focuses the check box
constexpr UINT WM_TEST_DESTROY = WM_APP + 6;    // the dialog destroys its own window
constexpr LRESULT kTestValue = 0x12345678;

class CTestDialog : public CDialog {
public:
    explicit CTestDialog(UINT templateId, HWND owner = nullptr) : CDialog(templateId, owner) {}

    // Set before DoModal.
    bool m_bForceShowInInit = false;  // shows the window after a failed binding, as a foreground hook would
    bool m_bThrowInInit = false;

    // Written on the dialog thread, read by the test.
    CHandle m_initDone{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<HWND> m_published{nullptr};
    std::atomic<int> m_initResult{-1};
    std::atomic<bool> m_controlsBoundAtInit{false};
    std::atomic<int> m_actionClicks{0}, m_helpCalls{0}, m_okCalls{0}, m_cancelCalls{0};
    std::atomic<int> m_checkAtClose{-1};

    CButton m_check;
    CStatic m_label;
    CButton m_action;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_FW_CHECK, m_check);
        DDX_Control(pDX, IDC_FW_LABEL, m_label);
        DDX_Control(pDX, IDC_FW_ACTION, m_action);
    }
    BOOL OnInitDialog() override {
        if (m_bThrowInInit) throw std::runtime_error("initialisation failed");
        const BOOL ok = CDialog::OnInitDialog();
        m_initResult = ok;
        m_controlsBoundAtInit = m_check.m_hWnd == GetDlgItem(IDC_FW_CHECK) && m_check.m_hWnd &&
                                m_label.m_hWnd == GetDlgItem(IDC_FW_LABEL) && m_label.m_hWnd &&
                                m_action.m_hWnd == GetDlgItem(IDC_FW_ACTION) && m_action.m_hWnd;
        if (m_bForceShowInInit)
            ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
        m_published = m_hWnd;
        ::SetEvent(m_initDone.Get());
        return ok;
    }
    void OnOK() override {
        ++m_okCalls;
        m_checkAtClose = m_check.GetCheck();
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++m_cancelCalls;
        m_checkAtClose = m_check.GetCheck();
        CDialog::OnCancel();
    }
    bool OnDialogMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        static const MessageEntry<CTestDialog> kMessages[] = {
            {WM_TEST_END, &CTestDialog::OnTestEnd},         {WM_TEST_VALUE, &CTestDialog::OnTestValue},
            {WM_TEST_THROW, &CTestDialog::OnTestThrow},     {WM_TEST_CONTROLS, &CTestDialog::OnTestControls},
            {WM_TEST_DESTROY, &CTestDialog::OnTestDestroy}, {WM_HELP, &CTestDialog::OnHelpInfo},
        };
        static const CommandEntry<CTestDialog> kCommands[] = {
            {IDC_FW_ACTION, &CTestDialog::OnAction},
        };
        return DispatchTable(this, kMessages, message, wParam, lParam, pResult) ||
               DispatchCommands(this, kCommands, message, wParam, lParam, pResult) ||
               CDialog::OnDialogMsg(message, wParam, lParam, pResult);
    }

private:
    LRESULT OnTestEnd(WPARAM wParam, LPARAM) {
        EndDialog(static_cast<int>(wParam));
        return 0;
    }
    LRESULT OnTestValue(WPARAM, LPARAM) { return kTestValue; }
    LRESULT OnTestThrow(WPARAM, LPARAM) { throw std::runtime_error("handler failed"); }
    LRESULT OnTestControls(WPARAM, LPARAM) {
        m_action.EnableWindow(FALSE);
        m_check.SetFocus();
        return 1;
    }
    LRESULT OnTestDestroy(WPARAM, LPARAM) {
        ::DestroyWindow(m_hWnd);
        return 0;
    }
    LRESULT OnHelpInfo(WPARAM, LPARAM) {
        ++m_helpCalls;
        return TRUE;
    }
    void OnAction() { ++m_actionClicks; }
};

// Waits until the dialog has initialised and is on screen; its window, or null.
HWND WaitShown(CTestDialog& dlg) {
    if (!WaitPumping(dlg.m_initDone.Get(), 10000)) return nullptr;
    HWND hWnd = dlg.m_published.load();
    if (!PollPumping([hWnd] { return ::IsWindowVisible(hWnd) != FALSE; }, 10000)) return nullptr;
    return hWnd;
}

ModalRunner RunModal(CTestDialog& dlg) {
    return ModalRunner([&dlg] { return dlg.DoModal(); });
}

// --- what the dialog manager does on the dialog thread, seen from outside ---

// A call-window-return hook on the dialog thread notes WM_INITDIALOG and any
// top-level window of that thread that is visible after a message.
std::atomic<bool> g_sawInitDialog{false};
std::atomic<bool> g_sawVisibleWindow{false};

LRESULT CALLBACK VisibilityHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0) {
        const auto* msg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (msg->message == WM_INITDIALOG) g_sawInitDialog = true;
        if (::IsWindow(msg->hwnd) && ::GetAncestor(msg->hwnd, GA_ROOT) == msg->hwnd && ::IsWindowVisible(msg->hwnd))
            g_sawVisibleWindow = true;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

class HookScope {
public:
    HookScope()
        : m_hook(::SetWindowsHookExW(WH_CALLWNDPROCRET, &VisibilityHookProc, nullptr, ::GetCurrentThreadId())) {}
    ~HookScope() {
        if (m_hook) ::UnhookWindowsHookEx(m_hook);
    }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
    bool Installed() const { return m_hook != nullptr; }

private:
    HHOOK m_hook;
};

TEST(CDialogTest, EndedByAMessageSentFromAnotherThread) {
    for (int code : {0, 7, IDOK, 0x7FFFFFFF}) {
        CTestDialog dlg(IDD_FW_BOUND);
        ModalRunner run = RunModal(dlg);
        HWND hWnd = WaitShown(dlg);
        ASSERT_NE(hWnd, nullptr);
        EXPECT_EQ(::SendMessageW(hWnd, WM_TEST_END, static_cast<WPARAM>(code), 0), 0);
        ASSERT_TRUE(run.WaitPumping(10000));
        EXPECT_EQ(run.Result(), code);
        EXPECT_EQ(dlg.m_okCalls + dlg.m_cancelCalls, 0);
        EXPECT_FALSE(::IsWindow(hWnd));
    }
}

TEST(CDialogTest, HandledMessagesReturnTheirResultToOtherThreads) {
    CTestDialog dlg(IDD_FW_BOUND);
    ModalRunner run = RunModal(dlg);
    HWND hWnd = WaitShown(dlg);
    ASSERT_NE(hWnd, nullptr);

    HELPINFO help{};
    help.cbSize = sizeof help;
    help.iContextType = HELPINFO_WINDOW;
    help.iCtrlId = IDC_FW_CHECK;
    help.hItemHandle = ::GetDlgItem(hWnd, IDC_FW_CHECK);
    struct Case {
        const char* name;
        UINT message;
        LPARAM lParam;
        LRESULT expected;
    };
    const Case cases[] = {
        {"WM_HELP", WM_HELP, reinterpret_cast<LPARAM>(&help), TRUE},
        {"private value", WM_TEST_VALUE, 0, kTestValue},
        {"WM_HELP again", WM_HELP, reinterpret_cast<LPARAM>(&help), TRUE},
        {"in no table", WM_TEST_UNHANDLED, 0, 0},
        {"handler throws", WM_TEST_THROW, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(::SendMessageW(hWnd, c.message, 0, c.lParam), c.expected) << c.name;
    EXPECT_EQ(dlg.m_helpCalls.load(), 2);

    // Still running after the throwing handler.
    EXPECT_TRUE(::IsWindowVisible(hWnd));
    ::PostMessageW(hWnd, WM_TEST_END, 3, 0);
    ASSERT_TRUE(run.WaitPumping(10000));
    EXPECT_EQ(run.Result(), 3);
}

TEST(CDialogTest, ButtonClicksReachTheCommandTable) {
    CTestDialog dlg(IDD_FW_BOUND);
    ModalRunner run = RunModal(dlg);
    HWND hWnd = WaitShown(dlg);
    ASSERT_NE(hWnd, nullptr);
    HWND action = ::GetDlgItem(hWnd, IDC_FW_ACTION);
    HWND other = ::GetDlgItem(hWnd, IDC_FW_OTHER);
    struct Case {
        const char* name;
        HWND target;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int clicksAfter;
    };
    const Case cases[] = {
        {"BN_CLICKED of the action button", hWnd, WM_COMMAND, MAKEWPARAM(IDC_FW_ACTION, BN_CLICKED),
         reinterpret_cast<LPARAM>(action), 1},
        {"other notification of the same button", hWnd, WM_COMMAND, MAKEWPARAM(IDC_FW_ACTION, BN_SETFOCUS),
         reinterpret_cast<LPARAM>(action), 1},
        {"BN_CLICKED of a button not in the table", hWnd, WM_COMMAND, MAKEWPARAM(IDC_FW_OTHER, BN_CLICKED),
         reinterpret_cast<LPARAM>(other), 1},
        {"a real click on the action button", action, BM_CLICK, 0, 0, 2},
    };
    for (const Case& c : cases) {
        ::SendMessageW(c.target, c.message, c.wParam, c.lParam);
        EXPECT_EQ(dlg.m_actionClicks.load(), c.clicksAfter) << c.name;
    }
    EXPECT_TRUE(::IsWindowVisible(hWnd)) << "a routed click must not end the dialog";
    EXPECT_EQ(dlg.m_okCalls + dlg.m_cancelCalls, 0);
    ::PostMessageW(hWnd, WM_TEST_END, 4, 0);
    ASSERT_TRUE(run.WaitPumping(10000));
    EXPECT_EQ(run.Result(), 4);
}

TEST(CDialogTest, OkAndCancelInEveryWayTheDialogManagerRaisesThem) {
    enum How { Post, Send, ClickButton };
    struct Case {
        const char* name;
        How how;
        UINT message;
        WPARAM wParam;
        int buttonId;
        INT_PTR expected;
    };
    const Case cases[] = {
        {"WM_COMMAND IDOK", Post, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, IDOK},
        {"WM_COMMAND IDCANCEL", Post, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0, IDCANCEL},
        {"close box (WM_CLOSE)", Post, WM_CLOSE, 0, 0, IDCANCEL},
        {"Esc key", Post, WM_KEYDOWN, VK_ESCAPE, 0, IDCANCEL},
        {"Enter key on the default button", Post, WM_KEYDOWN, VK_RETURN, 0, IDOK},
        {"click on OK", ClickButton, BM_CLICK, 0, IDOK, IDOK},
        {"click on Cancel", ClickButton, BM_CLICK, 0, IDCANCEL, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestDialog dlg(IDD_FW_BOUND);
        ModalRunner run = RunModal(dlg);
        HWND hWnd = WaitShown(dlg);
        ASSERT_NE(hWnd, nullptr);
        if (c.how == ClickButton)
            ::SendMessageW(::GetDlgItem(hWnd, c.buttonId), c.message, c.wParam, 0);
        else
            ::PostMessageW(hWnd, c.message, c.wParam, 0);
        ASSERT_TRUE(run.WaitPumping(10000));
        EXPECT_EQ(run.Result(), c.expected);
        EXPECT_EQ(dlg.m_okCalls.load(), c.expected == IDOK ? 1 : 0);
        EXPECT_EQ(dlg.m_cancelCalls.load(), c.expected == IDCANCEL ? 1 : 0);
    }
}

TEST(CDialogTest, BoundControlsWorkWhileUpAndAreDetachedAfter) {
    for (int clicks : {0, 1, 2}) {
        SCOPED_TRACE(clicks);
        CTestDialog dlg(IDD_FW_BOUND);
        ModalRunner run = RunModal(dlg);
        HWND hWnd = WaitShown(dlg);
        ASSERT_NE(hWnd, nullptr);
        EXPECT_TRUE(dlg.m_controlsBoundAtInit.load());
        HWND check = ::GetDlgItem(hWnd, IDC_FW_CHECK);
        for (int i = 0; i < clicks; ++i) ::SendMessageW(check, BM_CLICK, 0, 0);
        ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ASSERT_TRUE(run.WaitPumping(10000));
        EXPECT_EQ(run.Result(), IDOK);
        EXPECT_EQ(dlg.m_checkAtClose.load(), clicks % 2 ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_EQ(dlg.m_check.m_hWnd, nullptr);
        EXPECT_EQ(dlg.m_label.m_hWnd, nullptr);
        EXPECT_EQ(dlg.m_action.m_hWnd, nullptr);
    }
}

TEST(CDialogTest, TheWindowIsGoneWhenTheRunEndsHoweverItEnds) {
    enum How { PostToDialog, QuitTheThread };
    struct Case {
        const char* name;
        How how;
        UINT message;
    };
    const Case cases[] = {
        {"EndDialog", PostToDialog, WM_TEST_END},
        {"WM_QUIT on the dialog's thread", QuitTheThread, WM_QUIT},
        {"the window destroyed by its own thread", PostToDialog, WM_TEST_DESTROY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestDialog dlg(IDD_FW_BOUND);
        ModalRunner run = RunModal(dlg);
        HWND hWnd = WaitShown(dlg);
        ASSERT_NE(hWnd, nullptr);
        if (c.how == QuitTheThread)
            ::PostThreadMessageW(run.ThreadId(), c.message, 0, 0);
        else
            ::PostMessageW(hWnd, c.message, 0, 0);
        ASSERT_TRUE(run.WaitPumping(10000));
        EXPECT_FALSE(::IsWindow(hWnd));
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_EQ(dlg.m_check.m_hWnd, nullptr);
    }
}

TEST(CDialogTest, ButtonObjectEnablesAndFocusesItsControl) {
    CTestDialog dlg(IDD_FW_BOUND);
    ModalRunner run = RunModal(dlg);
    HWND hWnd = WaitShown(dlg);
    ASSERT_NE(hWnd, nullptr);
    HWND action = ::GetDlgItem(hWnd, IDC_FW_ACTION);
    HWND check = ::GetDlgItem(hWnd, IDC_FW_CHECK);
    ASSERT_TRUE(::IsWindowEnabled(action));
    EXPECT_EQ(::SendMessageW(hWnd, WM_TEST_CONTROLS, 0, 0), 1);
    EXPECT_FALSE(::IsWindowEnabled(action));
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetGUIThreadInfo(run.ThreadId(), &info));
    EXPECT_EQ(info.hwndFocus, check);
    ::PostMessageW(hWnd, WM_TEST_END, 1, 0);
    ASSERT_TRUE(run.WaitPumping(10000));
}

// A window of the test thread that owns the dialog of the worker thread.
class OwnerWindow {
public:
    OwnerWindow()
        : m_hWnd(::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr)) {}
    ~OwnerWindow() {
        if (m_hWnd) ::DestroyWindow(m_hWnd);
    }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND Get() const { return m_hWnd; }

private:
    HWND m_hWnd;
};

TEST(CDialogTest, OwnerOnAnotherThreadIsDisabledWhileTheDialogIsUp) {
    OwnerWindow owner;
    ASSERT_NE(owner.Get(), nullptr);
    ASSERT_TRUE(::IsWindowEnabled(owner.Get()));
    CTestDialog dlg(IDD_FW_BOUND, owner.Get());
    ModalRunner run = RunModal(dlg);  // the test thread keeps pumping while it waits
    HWND hWnd = WaitShown(dlg);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(::GetWindow(hWnd, GW_OWNER), owner.Get());
    EXPECT_FALSE(::IsWindowEnabled(owner.Get()));
    ::PostMessageW(hWnd, WM_TEST_END, 9, 0);
    ASSERT_TRUE(run.WaitPumping(10000));
    EXPECT_EQ(run.Result(), 9);
    EXPECT_TRUE(::IsWindowEnabled(owner.Get()));
}

// Dialogs that are never shown: each ends with -1, no window of its thread is
// ever visible, neither OK nor Cancel runs, and the object keeps no window.
// The last row shows the dialog: the hook does see a dialog that is shown.
struct NeverShownCase {
    const char* name;
    UINT templateId;
    bool forceShow;    // shown from initialisation, as a foreground hook would
    bool throwInInit;  // initialisation throws
    bool ownerGone;    // owned by a window that has been destroyed
    bool initialised;  // WM_INITDIALOG reaches it
    int initResult;    // what initialisation returned (-1: it never returned)
    bool shown;
};
void PrintTo(const NeverShownCase& c, std::ostream* os) { *os << c.name; }

// A table laid out by hand.
// clang-format off
const NeverShownCase kNeverShownCases[] = {
    {"template missing",                             IDD_FW_MISSING,         false, false, false, false, -1,    false},
    {"control missing, template visible",            IDD_FW_UNBOUND_VISIBLE, false, false, false, true,  FALSE, false},
    {"control missing, template hidden",             IDD_FW_UNBOUND_HIDDEN,  false, false, false, true,  FALSE, false},
    {"control missing, shown from initialisation",   IDD_FW_UNBOUND_VISIBLE, true,  false, false, true,  FALSE, false},
    {"initialisation throws",                        IDD_FW_BOUND,           false, true,  false, true,  -1,    false},
    {"owner no longer a window",                     IDD_FW_BOUND,           false, false, true,  false, -1,    false},
    {"all controls present (shown)",                 IDD_FW_BOUND,           false, false, false, true,  TRUE,  true},
};
// clang-format on

class CDialogNeverShown : public ::testing::TestWithParam<NeverShownCase> {};

TEST_P(CDialogNeverShown, EndsWithMinusOneAndShowsNothing) {
    const NeverShownCase& c = GetParam();
    HWND owner = nullptr;
    if (c.ownerGone) {
        {
            const OwnerWindow gone;
            owner = gone.Get();
        }
        ASSERT_FALSE(::IsWindow(owner));
    }
    g_sawInitDialog = false;
    g_sawVisibleWindow = false;
    CTestDialog dlg(c.templateId, owner);
    dlg.m_bForceShowInInit = c.forceShow;
    dlg.m_bThrowInInit = c.throwInInit;
    std::atomic<bool> hooked{false};
    ModalRunner run([&] {
        HookScope hook;
        hooked = hook.Installed();
        return dlg.DoModal();
    });
    if (c.shown) {
        HWND hWnd = WaitShown(dlg);
        ASSERT_NE(hWnd, nullptr);
        ::PostMessageW(hWnd, WM_TEST_END, 7, 0);
    }
    ASSERT_TRUE(run.WaitPumping(10000));
    ASSERT_TRUE(hooked.load());
    EXPECT_EQ(g_sawInitDialog.load(), c.initialised);
    EXPECT_EQ(g_sawVisibleWindow.load(), c.shown);
    EXPECT_EQ(run.Result(), c.shown ? 7 : -1);
    EXPECT_EQ(dlg.m_initResult.load(), c.initResult);
    EXPECT_EQ(dlg.m_published.load() != nullptr, c.initResult != -1);  // initialisation ran to its end
    EXPECT_EQ(dlg.m_okCalls + dlg.m_cancelCalls, 0);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Never, CDialogNeverShown, ::testing::ValuesIn(kNeverShownCases), CaseName());

TEST(CDialogTest, TemplateComesFromTheSelectedResourceModuleElseTheExecutable) {
    fwtest::TestLanguageLibrary library;
    ASSERT_NE(library.Get(), nullptr) << "lmfwtestlang.dll beside the test executable";
    {
        CTestDialog dlg(IDD_FW_LIBRARY_ONLY);
        ModalRunner run = RunModal(dlg);
        ASSERT_TRUE(run.WaitPumping(10000));
        EXPECT_EQ(run.Result(), -1) << "the executable has no such template";
    }
    ResourceScope scope(library.Get());
    CTestDialog dlg(IDD_FW_LIBRARY_ONLY);
    ModalRunner run = RunModal(dlg);
    HWND hWnd = WaitShown(dlg);
    ASSERT_NE(hWnd, nullptr);
    wchar_t caption[64] = {};
    ::GetWindowTextW(hWnd, caption, 64);
    EXPECT_STREQ(caption, L"from the library");
    ::PostMessageW(hWnd, WM_TEST_END, 6, 0);
    ASSERT_TRUE(run.WaitPumping(10000));
    EXPECT_EQ(run.Result(), 6);

    // A template the library lacks comes from the executable.
    CTestDialog own(IDD_FW_BOUND);
    ModalRunner ownRun = RunModal(own);
    hWnd = WaitShown(own);
    ASSERT_NE(hWnd, nullptr) << "the executable's template was not used";
    ::GetWindowTextW(hWnd, caption, 64);
    EXPECT_STREQ(caption, L"bound");
    ::PostMessageW(hWnd, WM_TEST_END, 5, 0);
    ASSERT_TRUE(ownRun.WaitPumping(10000));
    EXPECT_EQ(ownRun.Result(), 5);
}

}  // namespace
