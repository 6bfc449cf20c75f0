/*
 * Keeps a private copy of one request, either in a zeroed vector or in pages of its own that end
 * at an inaccessible one. Fill chooses between them and points data() at the copy; the destructor
 * releases the pages, while the vector frees itself.
 */
#include "serverlink/RequestMemory.h"

#include <algorithm>
#include <cstring>

#include "serverlink/LinkFrame.h"

RequestMemory::~RequestMemory() {
    if (region_ != nullptr) VirtualFree(region_, 0, MEM_RELEASE);
}

bool RequestMemory::Fill(const uint8_t* bytes, size_t size, bool guarded) {
    if (!guarded) {
        plain_.assign(std::max(size, lmlink::kPlainRequestBlock), 0);
        std::memcpy(plain_.data(), bytes, size);
        data_ = plain_.data();
        return true;
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    const size_t dataPages = (size + page - 1) / page;
    const size_t total = (dataPages + 1) * page;
    region_ = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (region_ == nullptr) return false;
    auto* base = static_cast<uint8_t*>(region_);
    // With 4096-byte pages, 100 bytes give one data page and start at offset 3996.
    uint8_t* start = base + dataPages * page - size;
    std::memcpy(start, bytes, size);
    DWORD old = 0;
    if (!VirtualProtect(base + dataPages * page, page, PAGE_NOACCESS, &old) ||
        !VirtualProtect(base, dataPages * page, PAGE_READONLY, &old)) {
        return false;
    }
    data_ = start;
    return true;
}
