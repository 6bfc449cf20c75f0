// Bringing a dialog forward without ever joining the main thread's input: the
// rule every dialog thread follows, in one place.
//
// How it works:
// - The hook. Every dialog thread body holds a CDialogHook for its whole run:
//   a call-window hook on its own thread, recorded in the one slot the
//   application keeps (m_hHook). The hook recognises a dialog by its caption:
//   when it equals the main window's current title, the dialog is brought to
//   the foreground and made topmost. Every dialog of the system has an empty
//   template caption, sets its real caption in its initialisation and then
//   sends itself WM_LM_DIALOGSHOWN; the hook sees that message before the
//   dialog does, with the caption in place. A message box has its caption from
//   creation on, so WM_INITDIALOG suffices for it (MsgBoxHookProc). On the
//   thread of an asynchronous (progress) dialog the hook waits for
//   WM_LM_DIALOGSHOWN even when the caption matches at WM_INITDIALOG already
//   (an empty title): the main thread's wait for that dialog ends once the
//   window is published, in its initialisation, and a hand-off at
//   WM_INITDIALOG would come before that.
// - The slot is shared by every dialog thread without a lock: each step takes
//   the slot's content with one atomic operation, so every hook that was ever
//   stored is removed exactly once, by whichever thread takes it out. A thread
//   start removes whatever hook the slot holds, since a hook acts only while
//   its dialog comes up and the earlier dialog is up by then. A thread end
//   removes only its own hook: a thread that ends while a newer dialog thread
//   is starting (a tape feed dialog closed and the next one opened at once)
//   must not take away the newer thread's hook before its dialog has come up.
// - The main thread. It waits for a synchronous dialog thread without serving
//   messages. While the tape feed dialog is up it shows a message box itself,
//   and a request arriving meanwhile is served inside that box's loop; when it
//   starts a dialog thread and waits, the box is still in front. Disabling
//   the box as an owner, or joining its thread's input to take the foreground
//   from it, would make the dialog thread wait for the waiting main thread:
//   neither ever completes. So a dialog thread treats a window of the main
//   thread as if nothing were in front (ForegroundOwner, BringForward).
// - The hand-off. The process shows no window of its own, so the system may
//   refuse it the foreground. The way that works on Windows joins the input of
//   the thread that owns the foreground window (AttachThreadInput), takes the
//   foreground and detaches again. That way waits on the other thread: after
//   joining the input of a thread that has stopped pumping,
//   SetForegroundWindow returns only when that thread pumps again, and no call
//   of the hand-off has a time limit. So the input is joined only when the
//   foreground window's thread answers a WM_NULL within kForegroundProbeMs
//   (SMTO_ABORTIFHUNG); a thread that does not answer gets the plain way:
//   SetForegroundWindow alone. The plain way is also taken, with no probe, for
//   a message box, for the tape feed dialog (its thread is marked when it
//   takes the slot, before any message of the dialog can reach the hook), and
//   when the window in front belongs to the main thread. The window is made
//   topmost on every path, so even a refused foreground leaves it in front of
//   all other windows.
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
// kind and listener (null: none), removes whatever hook the slot holds (whichever thread installed it),
// installs `proc` for the current thread and records it in the slot (empty
// when installation failed). Remove(), or the destructor, removes the
// thread's own hook and empties the slot when the slot still holds it; a
// newer thread's hook stays.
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

// Brings a dialog forward (foreground, topmost) when it comes up with the
// caption of the main window's current title.
LRESULT CALLBACK DialogHookProc(int code, WPARAM wParam, LPARAM lParam);
// The same for a message box: reacts at WM_INITDIALOG only, plain way.
LRESULT CALLBACK MsgBoxHookProc(int code, WPARAM wParam, LPARAM lParam);

// True when `hWnd` belongs to the thread of the main window.
bool IsMainThreadWindow(const CMainWnd& wnd, HWND hWnd);
// The foreground window as an owner for a dialog; none when nothing is in
// front or the window in front belongs to the main thread.
HWND ForegroundOwner(const CMainWnd& wnd);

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
