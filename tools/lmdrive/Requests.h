// The requests lmdrive can send (the request catalogue of link/RequestCodes.h)
// with their fields, one table row each, encoded byte for byte by
// the layouts of link/Records.h: the bytes sent are exactly the size of the
// code's layout; fields not given are 0 (text empty).
//
// Refused (LineError) unless the line is forced with `!`: a text longer than
// its slot minus the terminator (255 units, 511 for the message-box text), a
// number outside its field's range. Forced, a long text fills the whole slot
// and has no terminator; a number is cast to its low 32 bits. Unknown
// requests and fields are refused either way.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lmdrive/LineParser.h"

enum class FieldType { Text, Int32, UInt32 };

struct FieldSpec {
    const wchar_t* name;
    FieldType type;
    uint32_t offset;
    uint32_t units;  // slot size of a text field, in UTF-16 units
};

struct RequestSpec {
    std::wstring name;
    int32_t code;
    uint32_t size;
    std::vector<FieldSpec> fields;
};

struct EncodedRequest {
    std::wstring command;  // the request's name as lmdrive knows it ("raw" for raw)
    int32_t code = 0;
    uint16_t flags = 0;  // frame flags (guarded)
    std::vector<uint8_t> bytes;
};

const std::vector<RequestSpec>& RequestSpecs();
const RequestSpec* FindRequestSpec(std::wstring_view name);

// The LMCMD_ name of a code, or empty for a code the monitor does not know.
std::string_view CodeName(int32_t code);

// Encodes a named request line (`line.name` is a request of the table) or a
// `raw CODE HEX` line. `guardByDefault` is the --guard option; a guard=0|1
// field overrides it. Throws LineError.
EncodedRequest EncodeRequest(const ParsedLine& line, bool guardByDefault);

// The fields of a request for --help: "title=TEXT255 set=I32 ...".
std::wstring FieldSynopsis(const RequestSpec& spec);
