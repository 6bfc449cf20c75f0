/*
 * Builds a five-control dialog template in memory, runs it modally and lets other threads observe
 * and end it. TestDialog's thread calls RunDialog, which hands a context on its own stack to
 * DialogProc; the procedure keeps that pointer in the window and reports through the atomics of
 * DialogObservations. OK, Cancel, the watchdog and the message posted by End() meet in Finish,
 * which records the check box and ends the dialog. The result is stored just before the thread
 * exits, so it is read only after waiting for the thread.
 */
#include "tests/lmdrive/uiauto/TestDialog.h"

#include <optional>
#include <vector>

#include "tests/support/Poll.h"
#include "tests/support/TestWindow.h"

namespace uitest {
namespace {

// Taken from the WM_APP range because the dialog manager uses WM_USER values itself: WM_USER + 1
// is DM_SETDEFID.
constexpr UINT WM_END_TEST = WM_APP + 1;
constexpr UINT_PTR kWatchdogTimer = 1;

// Builds a DLGTEMPLATE followed by its items in one WORD buffer, keeping the
// DWORD alignment the dialog manager needs before each item.
class TemplateWriter {
public:
    void Word(WORD w) { m_words.push_back(w); }
    void Dword(DWORD d) {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Text(const wchar_t* s) {
        for (; *s; ++s) Word(static_cast<WORD>(*s));
        Word(0);
    }
    // An odd word count means the buffer ends halfway through a DWORD. The 詳細 item starts at word
    // 72 and takes 15 words (11 fixed, 3 of text, 1 for creation data), ending at 87, so one zero
    // word goes in before OK.
    void AlignDword() {
        if (m_words.size() % 2) Word(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classAtom, const wchar_t* text) {
        AlignDword();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);  // extended style
        for (short v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
        Word(id);
        Word(0xFFFF);
        Word(classAtom);
        Text(text);
        Word(0);  // no creation data
    }
    // Points into the vector, so it holds only while this writer lives and no further word is
    // appended.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    std::vector<WORD> m_words;
};

constexpr WORD kButton = 0x0080, kStatic = 0x0082;

TemplateWriter BuildTemplate() {
    TemplateWriter t;
    // DS_SETFONT makes the dialog manager expect the point size and face name after the caption;
    // flag and fields must stay together, or the items are read from the wrong place.
    t.Dword(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.Dword(0);  // extended style
    t.Word(5);   // items
    for (WORD v : {WORD{0}, WORD{0}, WORD{200}, WORD{90}}) t.Word(v);
    t.Word(0);    // no menu
    t.Word(0);    // default class
    t.Text(L"");  // caption comes at run time
    t.Word(9);    // point size
    t.Text(L"MS Shell Dlg");
    t.Item(SS_LEFT, 10, 10, 180, 12, IDC_TEXT, kStatic, kStaticText);
    t.Item(BS_AUTOCHECKBOX | WS_TABSTOP, 10, 30, 180, 12, IDC_CHECK, kButton, L"次回から表示しない");
    t.Item(BS_PUSHBUTTON | WS_DISABLED | WS_TABSTOP, 10, 66, 50, 14, IDC_DISABLED, kButton, L"詳細");
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 84, 66, 50, 14, IDOK, kButton, L"OK");
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 140, 66, 50, 14, IDCANCEL, kButton, L"キャンセル");
    return t;
}

struct DialogContext {
    const DialogOptions* options;
    DialogObservations* seen;
};

void Finish(HWND hwnd, DialogContext* ctx, INT_PTR result) {
    if (ctx) ctx->seen->checkAtEnd = static_cast<int>(IsDlgButtonChecked(hwnd, IDC_CHECK));
    EndDialog(hwnd, result);
}

// Null until WM_INITDIALOG stores the pointer; messages such as WM_SETFONT arrive earlier, hence
// the null checks where it is used.
DialogContext* Context(HWND hwnd) { return reinterpret_cast<DialogContext*>(GetWindowLongPtrW(hwnd, DWLP_USER)); }

INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        switch (msg) {
        case WM_INITDIALOG: {
            auto* ctx = reinterpret_cast<DialogContext*>(lParam);
            SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
            SetWindowTextW(hwnd, ctx->options->caption.c_str());
            // Near the top-left corner, away from the centre of the shared
            // display where other programs' dialogs come up.
            SetWindowPos(hwnd, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (ctx->options->topmost) SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetTimer(hwnd, kWatchdogTimer, ctx->options->watchdogMs, nullptr);
            // Stored after the caption, position and timer are set, so a thread that sees the
            // handle finds the dialog set up.
            ctx->seen->hwnd = hwnd;
            return TRUE;
        }
        case WM_TIMER:
            if (wParam != kWatchdogTimer) return FALSE;
            Finish(hwnd, Context(hwnd), kWatchdogResult);
            return TRUE;
        case WM_END_TEST: Finish(hwnd, Context(hwnd), kWatchdogResult); return TRUE;
        case WM_HELP:
            if (DialogContext* ctx = Context(hwnd)) ctx->seen->helpSeen = true;
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                Finish(hwnd, Context(hwnd), LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
        }
    } catch (...) {
        EndDialog(hwnd, -1);
        return TRUE;
    }
}

}  // namespace

INT_PTR RunDialog(const DialogOptions& options, DialogObservations& seen) {
    const TemplateWriter tmpl = BuildTemplate();
    // Template, context and owner can be locals because the modal call below returns only once the
    // dialog has ended.
    DialogContext ctx{&options, &seen};
    // The hidden owner lives on this thread and goes with the dialog.
    std::optional<TestWindow> owner;
    if (options.hiddenOwner) {
        owner.emplace(TestWindow::Options{.style = WS_POPUP, .at = {0, 0, 0, 0}});
        if (!owner->Get()) return -1;
        seen.owner = owner->Get();
    }
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), tmpl.Get(), owner ? owner->Get() : nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(&ctx));
}

// The thread gets a raw this, so it is started in the body, after the members it uses are
// constructed.
TestDialog::TestDialog(DialogOptions options) : m_options(std::move(options)) {
    m_thread.Reset(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr));
}

TestDialog::~TestDialog() {
    if (!m_thread) return;
    End();
    // The watchdog ends the dialog even if the message above was lost.
    WaitForSingleObject(m_thread.Get(), m_options.watchdogMs + 5000);
}

DWORD WINAPI TestDialog::ThreadMain(void* param) noexcept {
    auto* self = static_cast<TestDialog*>(param);
    try {
        self->m_result = RunDialog(self->m_options, self->m_seen);
    } catch (...) {
        self->m_result = -1;
    }
    return 0;
}

HWND TestDialog::WaitCreated(DWORD timeoutMs) const {
    // A thread that has ended will not create it any more.
    PollFor([this] { return m_seen.hwnd.load() || WaitForSingleObject(m_thread.Get(), 0) != WAIT_TIMEOUT; }, timeoutMs);
    return m_seen.hwnd.load();
}

// -2 also covers a thread that was never created; -1 stands for a dialog that failed to run.
INT_PTR TestDialog::WaitResult(DWORD timeoutMs) const {
    if (!m_thread || WaitForSingleObject(m_thread.Get(), timeoutMs) != WAIT_OBJECT_0) return -2;
    return m_result.load();
}

// Does nothing before WM_INITDIALOG has stored the handle. Posting keeps the caller from blocking
// and lets EndDialog run on the dialog's own thread.
void TestDialog::End() const {
    // Only while the dialog runs: afterwards its handle may name another window.
    HWND hwnd = m_seen.hwnd.load();
    if (hwnd && m_thread && WaitForSingleObject(m_thread.Get(), 0) == WAIT_TIMEOUT)
        PostMessageW(hwnd, WM_END_TEST, 0, 0);
}

}  // namespace uitest
