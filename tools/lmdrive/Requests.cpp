#include "tools/lmdrive/Requests.h"

#include <cstring>
#include <set>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "serverlink/LinkFrame.h"
#include "tools/lmdrive/Text.h"

namespace {

constexpr uint32_t kTitle = LM_TEXT_SLOT;

FieldSpec Caption(uint32_t offset) { return {L"title", FieldType::Text, offset, kTitle}; }

// The fields of each request, laid out by hand; name, code and size come from
// the request catalogue (link/RequestCodes.h).
// clang-format off
std::vector<RequestSpec> BuildSpecs() {
    const std::pair<int32_t, std::vector<FieldSpec>> fields[] = {
        {LMCMD_MSGBOX, {Caption(offsetof(LMREQ_MSGBOX, szCaption)),
          {L"text", FieldType::Text, offsetof(LMREQ_MSGBOX, szMessage), LM_MESSAGE_SLOT},
          {L"type", FieldType::UInt32, offsetof(LMREQ_MSGBOX, nType), 0}}},
        {LMCMD_TAPECHECK, {Caption(offsetof(LMREQ_TAPECHECK, szCaption)),
          {L"set", FieldType::Int32, offsetof(LMREQ_TAPECHECK, nSetWidth), 0},
          {L"loaded", FieldType::Int32, offsetof(LMREQ_TAPECHECK, nLoadedWidth), 0},
          {L"setmm", FieldType::Int32, offsetof(LMREQ_TAPECHECK, bSetWidthMM), 0},
          {L"loadedmm", FieldType::Int32, offsetof(LMREQ_TAPECHECK, bLoadedWidthMM), 0}}},
        {LMCMD_TAPEFEED, {Caption(offsetof(LMREQ_TAPEFEED, szCaption)),
          {L"mode", FieldType::Int32, offsetof(LMREQ_TAPEFEED, nFeedMode), 0},
          {L"close", FieldType::Int32, offsetof(LMREQ_TAPEFEED, nClose), 0}}},
        {LMCMD_GETUSER, {}},
        {LMCMD_PRINTING, {Caption(offsetof(LMREQ_PRINTING, szCaption)),
          {L"reserved", FieldType::Int32, offsetof(LMREQ_PRINTING, nReserved), 0},
          {L"count", FieldType::Int32, offsetof(LMREQ_PRINTING, nPrintCount), 0}}},
        {LMCMD_ENABLECANCEL, {{L"value", FieldType::Int32, offsetof(LMREQ_VALUE, nValue), 0}}},
        {LMCMD_GETCANCEL, {}},
        {LMCMD_NOP, {}},
        {LMCMD_DAKOKUCHECK, {Caption(offsetof(LMREQ_CAPTION, szText))}},
        {LMCMD_SUMIJICHECK, {Caption(offsetof(LMREQ_CAPTION, szText))}},
        {LMCMD_DAKOKUPRINT, {}},
        {LMCMD_PRINTING2, {Caption(offsetof(LMREQ_CAPTION, szText))}},
        // The sheet count is unsigned on the wire although the record names the word nValue.
        {LMCMD_PRINTCOUNT, {{L"count", FieldType::UInt32, offsetof(LMREQ_VALUE, nValue), 0}}},
        {LMCMD_REPRINT, {Caption(offsetof(LMREQ_REPRINT, szCaption)),
          {L"page", FieldType::Int32, offsetof(LMREQ_REPRINT, nPage), 0}}},
        {LMCMD_VIEWER_OPEN, {{L"path", FieldType::Text, offsetof(LMREQ_CAPTION, szText), LM_TEXT_SLOT}}},
        {LMCMD_VIEWER_SEND, {{L"value1", FieldType::UInt32, offsetof(LMREQ_VIEWER_SEND, nValue1), 0},
          {L"value2", FieldType::Int32, offsetof(LMREQ_VIEWER_SEND, nValue2), 0}}},
        {LMCMD_VIEWER_STATUS, {}},
        {LMCMD_VIEWER_NOTIFY, {}},
        {LMCMD_VIEWER_CLOSED, {}},
        {LMCMD_EXIT, {}},
    };
    std::vector<RequestSpec> specs;
    for (const auto& [code, list] : fields) {
        const LMREQUESTINFO& info = *FindRequestInfo(code);
        const std::string_view name = info.pszName;
        specs.push_back({std::wstring(name.begin(), name.end()), code, info.nSize, list});
    }
    return specs;
}
// clang-format on

std::wstring Quote(std::wstring_view text) { return L"'" + std::wstring(text) + L"'"; }

// Force lifts only the range check; text that is not a number is refused either way. The value
// stays 64 bits wide so that both signed and unsigned 32-bit limits can be compared. With the
// range 0..4294967295, -1 is refused, but forced it is returned unchanged and Put32 later stores
// it as 0xFFFFFFFF.
int64_t ReadNumber(const Word& word, int64_t low, int64_t high, bool force) {
    int64_t value = 0;
    if (!ParseNumber(word.value, value)) {
        throw LineError{word.key + L"=" + word.value + L" is not a number (decimal, negative or 0x hex)"};
    }
    if (!force && (value < low || value > high)) {
        throw LineError{word.key + L"=" + word.value + L" is out of range " + std::to_wstring(low) + L".." +
                        std::to_wstring(high) + L" (prefix the line with ! to cast it to 32 bits)"};
    }
    return value;
}

// Keeps the low 32 bits: 4294967301 (0x100000005) is stored as 5. Going through unsigned types
// makes the wrap well defined for negative values, and memcpy avoids any alignment demand on the
// offset. The caller must have sized the buffer to at least offset + 4 bytes.
void Put32(std::vector<uint8_t>& bytes, uint32_t offset, int64_t value) {
    const auto word = static_cast<uint32_t>(static_cast<uint64_t>(value));
    std::memcpy(bytes.data() + offset, &word, sizeof word);
}

// Writes no terminator itself but relies on the buffer having been zero-filled. In a 256-unit
// slot, 255 units fit and leave one zero unit. A 300-unit text is refused, or when forced cut to
// its first 256 units, which leaves no zero. A text field's units must be at least 1, since units
// - 1 is unsigned and would wrap.
void PutText(std::vector<uint8_t>& bytes, const FieldSpec& field, const Word& word, bool force) {
    std::wstring_view text = word.value;
    if (text.size() > field.units - 1) {
        if (!force) {
            throw LineError{word.key + L" is " + std::to_wstring(text.size()) +
                            L" units long; the slot holds at most " + std::to_wstring(field.units - 1) +
                            L" (prefix the line with ! to fill the slot without a terminator)"};
        }
        text = text.substr(0, field.units);
    }
    std::memcpy(bytes.data() + field.offset, text.data(), text.size() * sizeof(wchar_t));
}

// guard=0|1, the one field every request takes.
bool ReadGuard(const Word& word) {
    if (word.value == L"0") return false;
    if (word.value == L"1") return true;
    throw LineError{L"guard=" + word.value + L" must be 0 or 1"};
}

// Accepts the bare words and guard in any order; only the order of the bare words matters, code
// first and payload second. The `guard` parameter starts as the default and is overwritten by a
// guard field.
EncodedRequest EncodeRaw(const ParsedLine& line, bool guard) {
    std::vector<const Word*> bare;
    for (const Word& word : line.words) {
        if (!word.keyed) {
            bare.push_back(&word);
        } else if (word.key == L"guard") {
            guard = ReadGuard(word);
        } else {
            throw LineError{L"raw takes CODE HEX and guard=0|1, not " + Quote(word.key)};
        }
    }
    if (bare.empty() || bare.size() > 2) throw LineError{L"raw takes CODE and optional HEX payload bytes"};
    // Copied so that a key can be set: ReadNumber puts the key in its messages, and a bare word
    // should be reported as code=.
    Word code = *bare[0];
    code.key = L"code";
    // The range joins the signed and unsigned 32-bit ranges, so -1 and 4294967295 are both
    // accepted and give the same code.
    const int64_t value = ReadNumber(code, INT32_MIN, UINT32_MAX, line.force);
    std::vector<uint8_t> payload;
    if (bare.size() == 2 && !ParseHex(bare[1]->value, payload)) {
        throw LineError{L"raw payload " + Quote(bare[1]->value) + L" is not an even number of hex digits"};
    }
    // Forced, a raw request may be longer than the link takes (the link drops it).
    const size_t limit = line.force ? 65536 : lmlink::kMaxRequest;
    // The limit includes the 4 code bytes, so a forced request can carry at most 65532 payload
    // bytes.
    if (4 + payload.size() > limit) {
        throw LineError{L"raw request is " + std::to_wstring(4 + payload.size()) + L" bytes; at most " +
                        std::to_wstring(limit) + (line.force ? L"" : L" (force with ! to send up to 65536)")};
    }
    EncodedRequest request;
    request.command = L"raw";
    // Wraps as Put32 does, so the code kept beside the bytes and the first word within them hold
    // the same 32 bits.
    request.code = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
    request.flags = guard ? lmlink::kFlagGuarded : 0;
    // Makes room before Put32 writes; the payload is then appended from offset 4.
    request.bytes.resize(4);
    Put32(request.bytes, 0, value);
    request.bytes.insert(request.bytes.end(), payload.begin(), payload.end());
    return request;
}

}  // namespace

// Built once, on the first call, and not changed afterwards, so the pointers FindRequestSpec
// returns into it stay valid between calls.
const std::vector<RequestSpec>& RequestSpecs() {
    static const std::vector<RequestSpec> specs = BuildSpecs();
    return specs;
}

// Matches the exact, case-sensitive name. Returns null for raw too, which has no row, so callers
// have to test for raw separately.
const RequestSpec* FindRequestSpec(std::wstring_view name) {
    for (const RequestSpec& spec : RequestSpecs()) {
        if (name == spec.name) return &spec;
    }
    return nullptr;
}

std::string_view CodeName(int32_t code) {
    const LMREQUESTINFO* info = FindRequestInfo(code);
    return info != nullptr ? info->pszCodeName : std::string_view();
}

// Starts from the table's defaults and lets the words overwrite them. `printing count=3` yields a
// full LMREQ_PRINTING with the code at the front, 3 at nPrintCount, and zeros for the title and
// the reserved word. An exception leaves no partial request behind, because the result is local
// until it is returned.
EncodedRequest EncodeRequest(const ParsedLine& line, bool guardByDefault) {
    if (line.name == L"raw") return EncodeRaw(line, guardByDefault);
    const RequestSpec* spec = FindRequestSpec(line.name);
    if (spec == nullptr) throw LineError{L"unknown request " + Quote(line.name)};

    EncodedRequest request;
    request.command = spec->name;
    request.code = spec->code;
    // The zeros do double duty: they are the values of fields not given and the terminators of the
    // texts PutText copies in.
    request.bytes.assign(spec->size, 0);
    Put32(request.bytes, 0, spec->code);
    bool guard = guardByDefault;
    std::set<std::wstring> seen;
    for (const Word& word : line.words) {
        if (!word.keyed) {
            throw LineError{L"unexpected word " + Quote(word.value) + L"; fields are written key=value"};
        }
        // Checked before guard is singled out, so a repeated guard is refused as well.
        if (!seen.insert(word.key).second) throw LineError{L"field " + Quote(word.key) + L" is given twice"};
        if (word.key == L"guard") {
            guard = ReadGuard(word);
            continue;
        }
        const FieldSpec* field = nullptr;
        for (const FieldSpec& candidate : spec->fields) {
            if (word.key == candidate.name) field = &candidate;
        }
        if (field == nullptr) {
            throw LineError{L"unknown field " + Quote(word.key) + L" for " + spec->name + L" (it takes: " +
                            FieldSynopsis(*spec) + L")"};
        }
        // Int32 and UInt32 differ only in the range accepted, not in the bytes stored: 4294967295
        // passes unforced for a UInt32 field but not for an Int32 one.
        switch (field->type) {
        case FieldType::Text: PutText(request.bytes, *field, word, line.force); break;
        case FieldType::Int32:
            Put32(request.bytes, field->offset, ReadNumber(word, INT32_MIN, INT32_MAX, line.force));
            break;
        case FieldType::UInt32: Put32(request.bytes, field->offset, ReadNumber(word, 0, UINT32_MAX, line.force)); break;
        }
    }
    // The guard travels in the flags, not in the request bytes, so it does not alter the size.
    request.flags = guard ? lmlink::kFlagGuarded : 0;
    return request;
}

// Shows the longest text accepted without force, not the slot size: a 256-unit slot reads TEXT255.
std::wstring FieldSynopsis(const RequestSpec& spec) {
    std::wstring out;
    for (const FieldSpec& field : spec.fields) {
        if (!out.empty()) out += L' ';
        out += field.name;
        switch (field.type) {
        case FieldType::Text: out += L"=TEXT" + std::to_wstring(field.units - 1); break;
        case FieldType::Int32: out += L"=I32"; break;
        case FieldType::UInt32: out += L"=U32"; break;
        }
    }
    // Keeps the text readable for requests such as nop, both in help and in the unknown-field
    // message of EncodeRequest.
    return out.empty() ? L"(no fields)" : out;
}
