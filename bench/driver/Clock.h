// Elapsed time from QueryPerformanceCounter, in microseconds.
#pragma once
#include <windows.h>

#include <cstdint>

namespace lmbench {

inline int64_t Ticks() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

inline double TicksToUs(int64_t ticks) {
    static const double perUs = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1e6;
    }();
    return static_cast<double>(ticks) / perUs;
}

inline double UsSince(int64_t start) { return TicksToUs(Ticks() - start); }

}  // namespace lmbench
