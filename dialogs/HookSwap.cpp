// The hook slot m_hHook is shared by every dialog thread without a lock: each
// step takes the slot's content with one atomic exchange, so every hook that
// was ever stored is removed exactly once, by whichever thread took it out.
#include "dialogs/HookSwap.h"

#include "app/LabelMonitorApp.h"

namespace {
void Unhook(HHOOK hook) {
    if (hook) ::UnhookWindowsHookEx(hook);
}
}  // namespace

void HookPrologue(HOOKPROC proc) {
    Unhook(ZIVAVEvu.m_hHook.exchange(nullptr));
    const HHOOK mine = ::SetWindowsHookExW(WH_CALLWNDPROC, proc, nullptr, ::GetCurrentThreadId());
    // Another thread may have stored its hook since the slot was emptied; the
    // slot holds one hook only, so that one is removed rather than forgotten.
    Unhook(ZIVAVEvu.m_hHook.exchange(mine));
}

void HookEpilogue() { Unhook(ZIVAVEvu.m_hHook.exchange(nullptr)); }
