// Random and malformed requests for the long fuzz run: valid codes with
// random payloads and extreme numbers, captions without a terminator, codes
// that are not ours, and messages that are not well-formed frames at all.
// Requests that would open a dialog are not made here; the test makes those
// itself and answers them.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/Spooler.h"

struct FuzzItem {
    std::vector<uint8_t> bytes;  // a request record, or (raw) a whole pipe message
    bool raw = false;
    bool guarded = false;
    Expect expect;
};

class FuzzGenerator {
public:
    explicit FuzzGenerator(uint32_t seed) : m_rng(seed) {}

    // The next few items: usually one; a tape feed open and its close come
    // as a pair. `nextId` is the id the first item will get (raw frames carry it).
    std::vector<FuzzItem> Next(uint32_t nextId);

    // Exactly `units` random printable characters (ASCII, kana, a few kanji)
    // after `prefix`, cut to `units` in all.
    std::wstring Text(const std::wstring& prefix, size_t units);
    // One of the numbers that break careless code, or a random one.
    int32_t Number();
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(m_rng() % n); }
    std::mt19937& Rng() { return m_rng; }

private:
    FuzzItem Direct();
    FuzzItem Unknown();
    FuzzItem TapeFeedClose();
    std::vector<FuzzItem> TapeFeedPair();
    FuzzItem Malformed(uint32_t id);

    std::mt19937 m_rng;
    int64_t m_viewerSends = 0;  // viewer commands made so far (none is ever delivered)
};

// Fills a text slot of N units with `text` and no terminator when the text
// fills it (the slot is then unterminated).
template <size_t N>
void FillSlot(wchar_t (&slot)[N], const std::wstring& text) {
    for (size_t i = 0; i < N; ++i) slot[i] = i < text.size() ? text[i] : L'\0';
}

// A request record's bytes.
template <class T>
std::vector<uint8_t> Bytes(const T& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(p, p + sizeof record);
}
