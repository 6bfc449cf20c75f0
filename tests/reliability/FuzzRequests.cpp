#include "tests/reliability/FuzzRequests.h"

#include <climits>
#include <cstring>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "serverlink/LinkFrame.h"
#include "viewer/ViewerRequests.h"

namespace {
// Request codes the monitor does not serve, the edges of the table first.
const int32_t kUnknownCodes[] = {0, 9, 16, 22, 23, 100, 254, 256, 511, -1, -255, INT_MIN, INT_MAX, 0x10008, 0x100FF};
}  // namespace

std::wstring FuzzGenerator::Text(const std::wstring& prefix, size_t units) {
    // A bounded alphabet: the font caches of the dialogs that show these texts
    // fill up early and then stay, so memory readings show leaks, not new glyphs.
    static const wchar_t kKanji[] = L"印刷中止確認送実行表示再開装着幅設定値続済枚数用紙機械名前";
    std::wstring text = prefix.substr(0, units);
    while (text.size() < units) {
        switch (Below(4)) {
        case 0: text += static_cast<wchar_t>(0x3041 + Below(0x56)); break;  // hiragana
        case 1: text += kKanji[Below(std::size(kKanji) - 1)]; break;
        case 2: text += static_cast<wchar_t>(0xFF66 + Below(0x38)); break;  // half-width katakana
        default: text += static_cast<wchar_t>(0x21 + Below(0x5E)); break;   // printable ASCII
        }
    }
    return text;
}

int32_t FuzzGenerator::Number() {
    static const int32_t kEdges[] = {0, 1, -1, 2, 263, 299, 0xFFFF, 0x10000, 0x10001, INT_MAX, INT_MIN, INT_MIN + 1};
    if (Below(2) == 0) return kEdges[Below(std::size(kEdges))];
    return static_cast<int32_t>(m_rng());
}

std::vector<FuzzItem> FuzzGenerator::Next(uint32_t nextId) {
    const uint32_t roll = Below(1000);
    if (roll < 450) return {Direct()};
    if (roll < 750) return {Unknown()};
    if (roll < 850) return {TapeFeedClose()};
    if (roll < 998) return {Malformed(nextId)};
    return TapeFeedPair();
}

FuzzItem FuzzGenerator::Direct() {
    // Codes served on the main thread without a dialog, each with its own layout.
    FuzzItem item;
    item.expect.handled = 1;
    switch (Below(20)) {
    case 0:
        item.bytes = Bytes(LMREQUEST{LMCMD_GETUSER});
        item.expect.handled = -1;
        break;
    case 1:
    case 2: item.bytes = Bytes(LMREQ_VALUE{LMCMD_PRINTCOUNT, Number()}); break;
    case 3:
    case 4: item.bytes = Bytes(LMREQ_VALUE{LMCMD_ENABLECANCEL, Number()}); break;
    case 5:
    case 6:
        item.bytes = Bytes(LMREQUEST{LMCMD_GETCANCEL});
        item.expect.zeroPayload = true;
        break;
    case 7: item.bytes = Bytes(LMREQUEST{LMCMD_VIEWER_STATUS}); break;
    case 8: item.bytes = Bytes(LMREQUEST{LMCMD_VIEWER_CLOSED}); break;
    case 9: {
        // Held for a viewer that never comes, and answered 1, until the
        // queue's bound is reached; refused (0) from then on. The monitor
        // serves them in the order they are made.
        LMREQ_VIEWER_SEND send{LMCMD_VIEWER_SEND, static_cast<uint32_t>(Number()), Number()};
        item.bytes = Bytes(send);
        item.expect.handled = m_viewerSends++ < kViewerQueueLimit ? 1 : 0;
        break;
    }
    default:
        item.bytes = Bytes(LMREQUEST{LMCMD_NOP});
        item.expect.zeroPayload = true;
        break;
    }
    // Trailing bytes behind the layout are never read; a guarded request of
    // exactly its layout proves nothing behind it is touched.
    if (Below(3) == 0) {
        const size_t extra = Below(64);
        for (size_t i = 0; i < extra; ++i) item.bytes.push_back(static_cast<uint8_t>(m_rng()));
    }
    item.guarded = Below(2) == 0;
    return item;
}

FuzzItem FuzzGenerator::Unknown() {
    FuzzItem item;
    const int32_t code = Below(3) == 0 ? static_cast<int32_t>(m_rng()) : kUnknownCodes[Below(std::size(kUnknownCodes))];
    const bool known = code == LMCMD_EXIT || (code >= 1 && code <= 21 && code != 9 && code != 16);
    // The payload of a code that is not ours is never read: any length, any bytes.
    const size_t length = Below(10) == 0 ? 4 + Below(lmlink::kMaxRequest - 3) : 4 + Below(600);
    item.bytes.resize(length);
    for (auto& b : item.bytes) b = static_cast<uint8_t>(m_rng());
    const int32_t sent = known ? 0 : code;
    std::memcpy(item.bytes.data(), &sent, sizeof sent);
    item.guarded = Below(2) == 0;
    item.expect.handled = 0;
    item.expect.zeroPayload = true;
    return item;
}

FuzzItem FuzzGenerator::TapeFeedClose() {
    // Closing when no tape feed dialog is open: the caption and mode are still
    // taken. The caption fills its slot without a terminator.
    LMREQ_TAPEFEED close{};
    close.nCmd = LMCMD_TAPEFEED;
    FillSlot(close.szCaption, Text(L"FZC", LM_TEXT_SLOT - (Below(4) == 0 ? 1 : 0)));
    close.nFeedMode = Number();
    close.nClose = Number();
    if (close.nClose == 0) close.nClose = 1;
    FuzzItem item;
    item.bytes = Bytes(close);
    item.guarded = true;
    item.expect.handled = 1;
    item.expect.zeroPayload = true;
    return item;
}

std::vector<FuzzItem> FuzzGenerator::TapeFeedPair() {
    // A tape feed dialog opened and closed at once, the close sent before the
    // open is answered.
    LMREQ_TAPEFEED feed{};
    feed.nCmd = LMCMD_TAPEFEED;
    FillSlot(feed.szCaption, Text(L"FZF", LM_TEXT_SLOT));
    feed.nFeedMode = Number();
    std::vector<FuzzItem> pair(2);
    pair[0].bytes = Bytes(feed);
    feed.nClose = Number();
    if (feed.nClose == 0) feed.nClose = -1;
    pair[1].bytes = Bytes(feed);
    for (FuzzItem& item : pair) {
        item.guarded = true;
        item.expect.handled = 1;
        item.expect.zeroPayload = true;
    }
    return pair;
}

FuzzItem FuzzGenerator::Malformed(uint32_t id) {
    // Messages the link must drop unanswered.
    FuzzItem item;
    item.raw = true;
    item.expect.answered = false;
    const LMREQUEST nop{LMCMD_NOP};
    std::vector<uint8_t> frame = lmlink::BuildFrame(lmlink::kFrameRequest, 0, id, &nop, sizeof nop);
    lmlink::FrameHeader header{};
    std::memcpy(&header, frame.data(), sizeof header);
    switch (Below(6)) {
    case 0: header.magic ^= 1u << Below(32); break;
    case 1: {
        static const uint16_t kKinds[] = {0, lmlink::kFrameResponse, lmlink::kFrameClosed, 4, 0xFFFF};
        header.kind = kKinds[Below(std::size(kKinds))];
        break;
    }
    case 2: header.length += Below(2) == 0 ? 1 : 0xFFFFFFFFu; break;  // one more or one less than sent
    case 3: {                                                         // shorter than a header
        frame.resize(1 + Below(static_cast<uint32_t>(lmlink::kHeaderSize - 1)));
        item.bytes = frame;
        return item;
    }
    case 4: {  // a request shorter than its code
        const size_t length = Below(4);
        frame.resize(lmlink::kHeaderSize + length);
        header.length = static_cast<uint32_t>(length);
        break;
    }
    default: {  // longer than any request the link takes
        const size_t length = lmlink::kMaxRequest + 1 + Below(1000);
        frame.resize(lmlink::kHeaderSize + length, 0x5A);
        header.length = static_cast<uint32_t>(length);
        break;
    }
    }
    std::memcpy(frame.data(), &header, sizeof header);
    item.bytes = frame;
    return item;
}
