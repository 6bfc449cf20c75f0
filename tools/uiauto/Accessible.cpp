// What a screen reader reads: the system's accessibility proxies (oleacc) for
// a window and its children, and the name-change events they raise.
//
// How the name-change watch works:
//  1. A thread of its own sets an out-of-context WinEvent hook for
//     EVENT_OBJECT_NAMECHANGE in every process, then pumps messages: the
//     system calls such a hook from the hooking thread's message loop.
//  2. The hook records the window of each event under a lock; WaitFor polls
//     that record, bounded, and takes the event it finds.
//  3. The destructor posts WM_QUIT to the thread, which unhooks and ends.
#include <oleacc.h>

#include <mutex>
#include <thread>

#include "tools/uiauto/UiAuto.h"

namespace uiauto {
namespace {

// IID_IAccessible, defined here: the one in mingw-w64's liboleacc.a came out
// as garbage when linked statically, and every call through it failed.
constexpr IID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

constexpr DWORD kPollMs = 10;
constexpr DWORD kStartMs = 10000;  // for the hook's thread to set its hook

// A COM pointer that releases what it holds.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// A VARIANT cleared at the end.
struct Variant {
    VARIANT v;
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

std::wstring Take(BSTR text) {
    std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return out;
}

// Name, shortcut, role and state of `child` (CHILDID_SELF: the object itself).
AccessibleItem Describe(IAccessible* acc, long child) {
    AccessibleItem item;
    Variant id;
    id.v.vt = VT_I4;
    id.v.lVal = child;
    BSTR text = nullptr;
    if (SUCCEEDED(acc->get_accName(id.v, &text))) item.name = Take(text);
    text = nullptr;
    if (SUCCEEDED(acc->get_accKeyboardShortcut(id.v, &text))) item.shortcut = Take(text);
    Variant role, state;
    if (SUCCEEDED(acc->get_accRole(id.v, &role.v)) && role.v.vt == VT_I4) item.role = role.v.lVal;
    if (SUCCEEDED(acc->get_accState(id.v, &state.v)) && state.v.vt == VT_I4) item.state = state.v.lVal;
    return item;
}

bool ClientObject(HWND window, ComPtr<IAccessible>& out) {
    return SUCCEEDED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                                reinterpret_cast<void**>(out.Out()))) &&
           out.get() != nullptr;
}

}  // namespace

std::wstring TextAsName(const std::wstring& text) {
    std::wstring name;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        name += text[i];
    }
    return name;
}

bool ReadAccessible(HWND window, AccessibleItem& self, std::vector<AccessibleItem>& children) {
    children.clear();
    ComPtr<IAccessible> acc;
    if (!ClientObject(window, acc)) return false;
    self = Describe(acc.get(), CHILDID_SELF);
    self.hwnd = window;
    long count = 0;
    if (FAILED(acc->get_accChildCount(&count)) || count <= 0) return true;
    std::vector<VARIANT> kids(static_cast<size_t>(count));
    long got = 0;
    if (FAILED(AccessibleChildren(acc.get(), 0, count, kids.data(), &got))) return false;
    for (long i = 0; i < got; ++i) {
        VARIANT& kid = kids[static_cast<size_t>(i)];
        if (kid.vt == VT_DISPATCH && kid.pdispVal) {
            ComPtr<IAccessible> child;
            HWND hwnd = nullptr;
            if (SUCCEEDED(kid.pdispVal->QueryInterface(kIidAccessible, reinterpret_cast<void**>(child.Out()))) &&
                child.get()) {
                WindowFromAccessibleObject(child.get(), &hwnd);
                // A child window's proxy is its frame (OBJID_WINDOW); what it
                // reads is its client object.
                ComPtr<IAccessible> client;
                AccessibleItem item = (hwnd && ClientObject(hwnd, client)) ? Describe(client.get(), CHILDID_SELF)
                                                                           : Describe(child.get(), CHILDID_SELF);
                item.hwnd = hwnd;
                children.push_back(std::move(item));
            }
        } else if (kid.vt == VT_I4) {
            children.push_back(Describe(acc.get(), kid.lVal));
        }
        VariantClear(&kid);
    }
    return true;
}

struct NameChangeWatch::State {
    std::mutex lock;
    std::vector<HWND> seen;  // the windows of the events not yet taken
    std::thread thread;
    DWORD threadId = 0;
    HANDLE ready = nullptr;
    bool hooked = false;
};

namespace {
// The hook's thread's state: the hook procedure has no context argument.
thread_local NameChangeWatch::State* t_watch = nullptr;

void CALLBACK OnNameChange(HWINEVENTHOOK, DWORD, HWND hwnd, LONG, LONG, DWORD, DWORD) {
    if (t_watch == nullptr || hwnd == nullptr) return;
    const std::lock_guard<std::mutex> hold(t_watch->lock);
    t_watch->seen.push_back(hwnd);
}
}  // namespace

NameChangeWatch::NameChangeWatch() : state_(std::make_unique<State>()) {
    State* state = state_.get();
    state->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->ready == nullptr) return;
    state->thread = std::thread([state] {
        t_watch = state;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT
        state->threadId = GetCurrentThreadId();
        const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                                                   OnNameChange, 0, 0, WINEVENT_OUTOFCONTEXT);
        state->hooked = hook != nullptr;
        SetEvent(state->ready);
        while (hook && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        if (hook) UnhookWinEvent(hook);
        t_watch = nullptr;
    });
    // The thread sets it right after SetWinEventHook, hooked or not.
    ok_ = WaitForSingleObject(state->ready, kStartMs) == WAIT_OBJECT_0 && state->hooked;
}

NameChangeWatch::~NameChangeWatch() {
    if (state_->thread.joinable()) {
        if (WaitForSingleObject(state_->ready, kStartMs) == WAIT_OBJECT_0 && state_->hooked)
            PostThreadMessageW(state_->threadId, WM_QUIT, 0, 0);
        state_->thread.join();
    }
    if (state_->ready) CloseHandle(state_->ready);
}

bool NameChangeWatch::WaitFor(HWND hwnd, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(state_->lock);
            for (auto it = state_->seen.begin(); it != state_->seen.end(); ++it) {
                if (*it == hwnd) {
                    state_->seen.erase(state_->seen.begin(), it + 1);
                    return true;
                }
            }
        }
        if (GetTickCount64() >= deadline) return false;
        Sleep(kPollMs);
    }
}

void NameChangeWatch::Clear() {
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->seen.clear();
}

}  // namespace uiauto
