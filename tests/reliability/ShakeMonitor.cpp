// The monitor with its schedule shaken, for the tests only: the product's own
// objects plus this one, which pauses 0 to 20 ms at every named thread step
// when LM_SHAKE_SEED holds a seed (read once, at start). The pauses follow one
// sequence drawn from the seed, in the order the steps are taken. The shipped
// LabelMonitor.exe has neither this object nor any such setting.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwchar>

#include "dialogs/ThreadSteps.h"

namespace {

std::atomic<uint64_t> g_next{0};

// SplitMix64: one well-mixed number per call, from the seed and a counter.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

void Pause(ThreadStep) { ::Sleep(static_cast<DWORD>(Mix(g_next.fetch_add(1)) % 21)); }

struct InstallFromEnvironment {
    InstallFromEnvironment() {
        wchar_t text[32] = {};
        const DWORD n = ::GetEnvironmentVariableW(L"LM_SHAKE_SEED", text, 32);
        if (n == 0 || n >= 32) return;
        g_next = Mix(std::wcstoull(text, nullptr, 10)) << 16;
        SetThreadStepHook(&Pause);
    }
} g_install;

}  // namespace
