// Bringing a dialog forward without ever joining the main thread's input: the
// rule every dialog thread follows, in one place. docs/architecture.md, "The
// way to the front", says why.
//
// How it works:
// 1. Every dialog thread body holds a CDialogHook for its run: a call-window
//    hook on its own thread, kept in the application's one hook slot. A new
//    thread removes the hook the slot held before it claimed the slot, if
//    the slot still holds it; a thread's end removes only its own (each by
//    one compare-exchange). While a dialog whose start the main thread gave
//    up on is still coming up (a late dialog), no thread removes another's
//    hook. A hook goes into the slot only when the slot is empty; one that
//    finds it taken stays its thread's own, removed by that thread.
// 2. The hook matches a dialog's caption against the main window's title at
//    WM_LM_DIALOGSHOWN, which each dialog sends itself once its caption is
//    set (also at WM_INITDIALOG for a synchronous dialog; a message box at
//    WM_INITDIALOG only, MsgBoxHookProc).
// 3. BringForward: the plain way (SetForegroundWindow alone) for a message
//    box, the tape feed dialog, a window of the main thread in front, or a
//    program in front that does not answer within kForegroundProbeMs; else
//    the input of the window in front is joined for SetForegroundWindow.
//    Topmost on every path. Nothing for a dialog asked to end meanwhile.
// 4. An asynchronous dialog's hook then tells its listener, which lets the
//    waiting main thread go on. One that no hook matched brings itself
//    forward under the same caption rule (BringForwardIfCurrent).
// 5. An owner is never a window that does not answer within
//    kForegroundProbeMs (ForegroundOwner): making a dialog modal disables its
//    owner, which waits on the owner's thread.
#pragma once
#include <windows.h>

class CMainWnd;

// What an asynchronous dialog's thread tells its hook: whether the dialog has
// been asked to end (then it is not brought forward), and where the hook
// reports that the dialog is in front.
class HandOffListener {
public:
    virtual bool EndRequested() const = 0;
    virtual void HandedOff() = 0;
    // Before the hook is installed: false when the main thread has given up
    // waiting for this dialog (it is late), true when it still waits.
    virtual bool ClaimHookSlot() = 0;

protected:
    ~HandOffListener() = default;
};

// What the hook of the current thread must know of the dialog it runs. Given
// to the hook's scope, so it is in place before any message of the dialog can
// reach the hook.
enum class DialogThreadKind {
    Other,     // brought forward with the input joined, at WM_INITDIALOG and WM_LM_DIALOGSHOWN
    Progress,  // an asynchronous dialog: brought forward only at WM_LM_DIALOGSHOWN
    TapeFeed,  // a Progress dialog that always takes the plain way to the front
};

// The hook of the current dialog thread. Construction records the thread's
// kind and listener (null: none), removes the hook the slot held before the
// claim (whichever thread installed it) if the slot still holds it, installs
// `proc` for the current thread and records it in the slot when the slot is
// empty. A late dialog's thread, and any thread while a late dialog is coming
// up, removes nothing. Remove(), or the destructor, removes the thread's own
// hook (and empties the slot when the slot still holds it); another thread's
// hook stays.
class CDialogHook {
public:
    explicit CDialogHook(HOOKPROC proc, DialogThreadKind kind = DialogThreadKind::Other,
                         HandOffListener* listener = nullptr);
    ~CDialogHook() { Remove(); }
    CDialogHook(const CDialogHook&) = delete;
    CDialogHook& operator=(const CDialogHook&) = delete;
    void Remove() noexcept;
};

// Removes the current thread's own hook ahead of its scope's end, for a dialog
// that is in front and needs the hook no more; the scope's end then finds
// nothing left to remove.
void RemoveOwnHook() noexcept;
// The kind the current thread gave its hook (Other on any other thread).
DialogThreadKind CurrentDialogThreadKind();

// A late dialog starts (+1) or is up or gone (-1): main thread and dialog
// threads, each late dialog once each way.
void CountLateDialog(int delta) noexcept;

// Brings a dialog forward (foreground, topmost) when it comes up with the
// caption of the main window's current title.
LRESULT CALLBACK DialogHookProc(int code, WPARAM wParam, LPARAM lParam);
// The same for a message box: reacts at WM_INITDIALOG only, plain way.
LRESULT CALLBACK MsgBoxHookProc(int code, WPARAM wParam, LPARAM lParam);
// What DialogHookProc does on a match, for an asynchronous dialog that
// announced itself while no hook matched it: brings hWnd forward when its
// caption is the main window's current title. True when it did.
bool BringForwardIfCurrent(HWND hWnd);

// True when `hWnd` belongs to the thread of the main window.
bool IsMainThreadWindow(const CMainWnd& wnd, HWND hWnd);
// The foreground window as an owner for a dialog; none when nothing is in
// front, the window in front belongs to the main thread, or its thread does
// not answer within kForegroundProbeMs.
HWND ForegroundOwner(const CMainWnd& wnd);
// Main thread: true when hWnd's thread answers within kForegroundProbeMs.
// Nothing sent to the main thread is handled meanwhile, so no request is
// served inside the probe.
bool Answers(HWND hWnd);

// How long the foreground window's thread may take to answer before it counts
// as not responding.
constexpr UINT kForegroundProbeMs = 200;

// The platform calls of the hand-off. Tests replace them to record which way a
// dialog was brought forward (Wine shows both ways alike on screen) and to
// hold a hand-off while they look at what the main thread does meanwhile.
struct ForegroundCalls {
    HWND (*getForegroundWindow)();
    // SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout, ...):
    // non-zero when the window's thread answered in time.
    LRESULT (*probe)(HWND hWnd, UINT timeoutMs);
    BOOL (*attachThreadInput)(DWORD idAttach, DWORD idAttachTo, BOOL attach);
    BOOL (*setForegroundWindow)(HWND hWnd);
    BOOL (*setWindowPos)(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
};
const ForegroundCalls& PlatformForegroundCalls();
// Replaces the calls (null restores the platform's). Not for use while a
// dialog thread may be in a hand-off.
void SetForegroundCalls(const ForegroundCalls* calls);

// Brings hWnd forward by the way its thread and the foreground call for.
// `plain`: the caller has decided on SetForegroundWindow alone. Nothing is
// done for a dialog whose thread's listener says it has been asked to end.
void BringForward(HWND hWnd, const CMainWnd& wnd, bool plain);
