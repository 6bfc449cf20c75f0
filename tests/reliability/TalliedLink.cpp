/*
 * Sends numbered requests to the monitor and later compares what came back with what was expected.
 * Start launches the monitor, then the reader thread. Send and SendRaw fill a request's table slot
 * before writing it, ReadLoop records replies in that slot, and the wait methods sleep until it
 * reports progress. Problems judges the slots as they stand, so wait first. m_lock covers slots
 * and m_waiting, but not m_nextId, which belongs to the sending thread.
 */
#include "tests/reliability/TalliedLink.h"

#include <algorithm>
#include <cstring>

#include "link/Records.h"

// Ids start at 1, so slot 0 stays unused: maxRequests 3 gives four slots, and a fourth send
// returns 0.
TalliedLink::TalliedLink(size_t maxRequests)
    : m_host(lmbench::UniqueServerName(L"lmrel")), m_entries(maxRequests + 1) {}

TalliedLink::~TalliedLink() {
    // The reader checks m_stop between reads that time out after 100 ms. It is joined here, while
    // m_host and the table still exist; after a failed Start there is no thread.
    m_stop = true;
    if (m_reader.joinable()) m_reader.join();
}

bool TalliedLink::Start() {
    if (!m_host.Ok() || !m_host.Start(lmbench::ProgramFolder() + L"LabelMonitor.exe", m_host.ServerName(), 15000)) {
        return false;
    }
    m_reader = std::thread([this] { ReadLoop(); });
    return true;
}

uint32_t TalliedLink::Send(const void* request, size_t length, bool guarded, Expect expect) {
    const std::vector<uint8_t> frame =
        lmlink::BuildFrame(lmlink::kFrameRequest, guarded ? lmlink::kFlagGuarded : 0, m_nextId, request, length);
    return SendRaw(frame, expect);
}

uint32_t TalliedLink::SendRaw(const std::vector<uint8_t>& message, Expect expect) {
    const uint32_t id = m_nextId;
    if (id >= m_entries.size()) return 0;
    {
        // Filed before the write, because the answer can arrive before Write returns. A failed
        // write still uses up the id.
        std::lock_guard lock(m_lock);
        m_entries[id].expect = expect;
        m_entries[id].sent = true;
        if (expect.answered) ++m_waiting;
    }
    ++m_nextId;
    if (!m_host.Write(message.data(), message.size(), 10000)) return 0;
    return id;
}

void TalliedLink::ReadLoop() {
    while (!m_stop) {
        lmbench::FrameView frame;
        const lmbench::LinkHost::Read read = m_host.ReadFrame(frame, 100);
        if (read == lmbench::LinkHost::Read::TimedOut) continue;
        if (read == lmbench::LinkHost::Read::Broken) break;
        if (read == lmbench::LinkHost::Read::Malformed) {
            ++m_malformed;
            continue;
        }
        std::lock_guard lock(m_lock);
        const uint32_t id = frame.header.id;
        if (id == 0 || id >= m_entries.size()) {
            ++m_malformed;
            continue;
        }
        Entry& e = m_entries[id];
        // Taken before the counts change, so a request leaves m_waiting once: answer, release,
        // second answer lowers it by one, at the release.
        const bool wasDone = Done(e);
        if (frame.header.kind == lmlink::kFrameResponse) {
            // Only the first answer fills the fields; a repeat just raises the count, which
            // Problems reports.
            if (e.responses++ == 0) {
                e.sizeOk = frame.length == LM_RESPONSE_SIZE;
                if (frame.length >= 8) {
                    std::memcpy(&e.handled, frame.payload, 4);
                    std::memcpy(&e.value, frame.payload + 4, 4);
                }
                e.payloadZero = frame.length < 4 || std::all_of(frame.payload + 4, frame.payload + frame.length,
                                                                [](uint8_t b) { return b == 0; });
            }
        } else if (frame.header.kind == lmlink::kFrameClosed) {
            ++e.releases;
        } else {
            ++m_malformed;
        }
        if (!wasDone && Done(e) && e.expect.answered && m_waiting > 0) --m_waiting;
        m_changed.notify_all();
    }
}

bool TalliedLink::WaitOutstandingBelow(size_t n, DWORD timeoutMs) {
    std::unique_lock lock(m_lock);
    // m_waiting moves only when a request has both answer and release, so n = 1 waits until every
    // expected one is complete.
    size_t last = m_waiting;
    while (m_waiting >= n) {
        // Bounded without progress: every answer that comes in restarts the wait.
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_waiting != last; }))
            return false;
        last = m_waiting;
    }
    return true;
}

bool TalliedLink::WaitDone(uint32_t id, DWORD timeoutMs) {
    if (id == 0 || id >= m_entries.size()) return false;
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return Done(m_entries[id]); });
}

// Also 0 for an unknown id or one not yet answered, so call WaitDone first.
int32_t TalliedLink::Handled(uint32_t id) {
    std::lock_guard lock(m_lock);
    return id < m_entries.size() ? m_entries[id].handled : 0;
}

int32_t TalliedLink::Value(uint32_t id) {
    std::lock_guard lock(m_lock);
    return id < m_entries.size() ? m_entries[id].value : 0;
}

std::vector<std::string> TalliedLink::Problems(size_t limit) {
    std::vector<std::string> out;
    size_t count = 0;
    std::lock_guard lock(m_lock);
    auto add = [&](uint32_t id, const std::string& what) {
        // Counting goes on past the limit: 23 problems with limit 20 give 20 lines and "... and 3
        // more".
        if (++count <= limit) out.push_back("request " + std::to_string(id) + ": " + what);
    };
    for (uint32_t id = 1; id < m_nextId; ++id) {
        const Entry& e = m_entries[id];
        if (!e.expect.answered) {
            if (e.responses || e.releases) add(id, "the link should have dropped it, yet it was answered or released");
            continue;
        }
        if (e.responses != 1) add(id, std::to_string(e.responses) + " answers");
        if (e.releases != 1) add(id, std::to_string(e.releases) + " releases");
        // Without an answer the other fields still hold their defaults and would say nothing about
        // the monitor.
        if (e.responses == 0) continue;
        if (!e.sizeOk) add(id, "an answer that is not 1036 bytes");
        if (e.expect.handled >= 0 && e.handled != e.expect.handled)
            add(id, "nHandled " + std::to_string(e.handled) + ", expected " + std::to_string(e.expect.handled));
        if (e.expect.zeroPayload && !e.payloadZero) add(id, "a payload that is not all zero");
    }
    if (count > limit) out.push_back("... and " + std::to_string(count - limit) + " more");
    return out;
}
