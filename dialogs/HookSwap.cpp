// The hook slot m_hHook is shared by every dialog thread without a lock: each
// step takes the slot's content with one atomic operation, so every hook that
// was ever stored is removed exactly once, by whichever thread takes it out.
//
// A thread start removes whatever hook the slot holds, since a hook acts only
// while its dialog comes up and the earlier dialog is up by then. A thread end
// removes only its own hook: a thread that ends while a newer dialog thread is
// starting (a tape feed dialog closed and the next one opened at once) must
// not take away the newer thread's hook before its dialog has come up. Its
// own hook, when displaced, was removed by the thread that displaced it.
#include "dialogs/HookSwap.h"

#include "app/LabelMonitorApp.h"

namespace {
// The hook the current thread installed and has not removed yet.
thread_local HHOOK t_ownHook = nullptr;
// The kind of dialog the current thread runs.
thread_local DialogThreadKind t_kind = DialogThreadKind::Other;

void Unhook(HHOOK hook) {
    if (hook) ::UnhookWindowsHookEx(hook);
}
}  // namespace

void HookPrologue(HOOKPROC proc, DialogThreadKind kind) {
    t_kind = kind;
    Unhook(ZIVAVEvu.m_hHook.exchange(nullptr));
    const HHOOK mine = ::SetWindowsHookExW(WH_CALLWNDPROC, proc, nullptr, ::GetCurrentThreadId());
    t_ownHook = mine;
    // Another thread may have stored its hook since the slot was emptied; the
    // slot holds one hook only, so that one is removed rather than forgotten.
    Unhook(ZIVAVEvu.m_hHook.exchange(mine));
}

void HookEpilogue() {
    HHOOK mine = t_ownHook;
    t_ownHook = nullptr;
    if (mine && ZIVAVEvu.m_hHook.compare_exchange_strong(mine, nullptr)) Unhook(mine);
}

DialogThreadKind CurrentDialogThreadKind() { return t_kind; }
