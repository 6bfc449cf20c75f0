// The frames that carry requests and answers over the link's named pipe.
// One frame is one pipe message: a 16-byte little-endian header, then
// `length` payload bytes. docs/link-frames.md describes the protocol.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace lmlink {

constexpr uint32_t kFrameMagic = 0x4B4C4D4C;  // bytes "LMLK"

enum FrameKind : uint16_t {
    kFrameRequest = 1,   // driver -> monitor: the request record
    kFrameResponse = 2,  // monitor -> driver: the answer bytes
    kFrameClosed = 3,    // monitor -> driver: the request was released
    kFrameFault = 4,     // monitor -> driver: a release of a handle the link does not hold (payload: the handle)
};

// Request flag: the link places the request flush against an inaccessible page.
constexpr uint16_t kFlagGuarded = 0x0001;

struct FrameHeader {
    uint32_t magic;
    uint16_t kind;
    uint16_t flags;
    uint32_t id;
    uint32_t length;
};
static_assert(sizeof(FrameHeader) == 16);

constexpr size_t kHeaderSize = sizeof(FrameHeader);
constexpr uint32_t kMinRequest = 4;      // the code alone
constexpr uint32_t kMaxRequest = 8192;   // longest request payload the link takes
constexpr uint32_t kMaxResponse = 8192;  // longest answer the link sends
// An unguarded request sits at the start of a zeroed block at least this big
// (the longest request layout is 1544 bytes).
constexpr size_t kPlainRequestBlock = 2048;

// The longest message the spooler side reads: a frame of the longest answer.
constexpr size_t kMaxResponseFrame = kHeaderSize + kMaxResponse;

// LM_LINK_SHAKE_SEED: 1 to 10 decimal digits, at most kMaxShakeSeed.
constexpr uint32_t kMaxShakeSeed = 0xFFFFFFFFu;
inline bool ParseShakeSeed(std::wstring_view text, uint32_t& seed) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + static_cast<uint64_t>(c - L'0');
    }
    if (value > kMaxShakeSeed) return false;
    seed = static_cast<uint32_t>(value);
    return true;
}

constexpr std::wstring_view kPipePrefix = L"\\\\.\\pipe\\ZemLabelLink.";
constexpr size_t kMaxServerName = 200;

// A server name forms a pipe name only when it is 1 to 200 UTF-16 units long
// and holds no backslash and no control character (below 0x20, or 0x7F).
inline bool IsSafeServerName(std::wstring_view name) {
    if (name.empty() || name.size() > kMaxServerName) return false;
    for (wchar_t c : name) {
        if (c == L'\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

inline std::wstring PipeNameFor(std::wstring_view serverName) {
    std::wstring name(kPipePrefix);
    name += serverName;
    return name;
}

inline std::vector<uint8_t> BuildFrame(uint16_t kind, uint16_t flags, uint32_t id, const void* payload, size_t length) {
    std::vector<uint8_t> frame(kHeaderSize + length);
    const FrameHeader header{kFrameMagic, kind, flags, id, static_cast<uint32_t>(length)};
    std::memcpy(frame.data(), &header, kHeaderSize);
    if (length != 0) std::memcpy(frame.data() + kHeaderSize, payload, length);
    return frame;
}

// Reads the header of a received message of `size` bytes. True when the magic
// is right and the length field matches the bytes that follow the header.
inline bool ReadHeader(const uint8_t* message, size_t size, FrameHeader& header) {
    if (size < kHeaderSize) return false;
    std::memcpy(&header, message, kHeaderSize);
    return header.magic == kFrameMagic && header.length == size - kHeaderSize;
}

}  // namespace lmlink
