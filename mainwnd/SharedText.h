// A string that one thread assigns while others read it. The lock is held only
// for the copy, never across a send or any other call that could wait.
#pragma once
#include <mutex>
#include <string>

class CSharedText {
public:
    void Set(std::wstring text) {
        std::lock_guard lock(m_lock);
        m_text.swap(text);
    }
    std::wstring Get() const {
        std::lock_guard lock(m_lock);
        return m_text;
    }
    bool Equals(const wchar_t* text) const {
        std::lock_guard lock(m_lock);
        return m_text == text;
    }

private:
    mutable std::mutex m_lock;
    std::wstring m_text;
};
