// Where the link keeps the bytes of one request until the monitor releases it.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class RequestMemory {
public:
    RequestMemory() = default;
    ~RequestMemory();
    RequestMemory(const RequestMemory&) = delete;
    RequestMemory& operator=(const RequestMemory&) = delete;

    // Copies `size` bytes in. Plain: at the start of a zeroed block of at
    // least kPlainRequestBlock bytes, so a reader that runs past a short
    // request sees zeros. Guarded: flush against the end of the last readable
    // page, followed by a PAGE_NOACCESS page, with the readable pages made
    // read-only; reading past the bytes or writing to them faults at once.
    // False when the memory could not be had.
    bool Fill(const uint8_t* bytes, size_t size, bool guarded);

    const void* data() const noexcept { return data_; }

private:
    std::vector<uint8_t> plain_;
    void* region_ = nullptr;  // VirtualAlloc'ed pages of a guarded request
    const void* data_ = nullptr;
};
