// Owning wrappers for kernel handles: one owner, closed exactly once, not copyable.
#pragma once
#include <windows.h>
#include <utility>

class CHandle {
public:
    CHandle() noexcept = default;
    explicit CHandle(HANDLE h) noexcept : m_h(Valid(h) ? h : nullptr) {}
    CHandle(CHandle&& other) noexcept : m_h(std::exchange(other.m_h, nullptr)) {}
    CHandle& operator=(CHandle&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_h, nullptr));
        return *this;
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    ~CHandle() { Reset(); }

    HANDLE Get() const noexcept { return m_h; }
    explicit operator bool() const noexcept { return m_h != nullptr; }
    void Reset(HANDLE h = nullptr) noexcept {
        if (m_h) ::CloseHandle(m_h);
        m_h = Valid(h) ? h : nullptr;
    }
    HANDLE Release() noexcept { return std::exchange(m_h, nullptr); }

private:
    static bool Valid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    HANDLE m_h = nullptr;
};
