// The tape code table: the codes the printer side sends in place of a width in
// millimetres, each with the string-table entry that names the tape.
#pragma once
#include <windows.h>

#include <cstdint>

struct TAPECODEENTRY {
    int32_t nCode;
    uint32_t nStringID;
};

// Ended by the record whose nCode is 0; nothing modifies it.
extern const TAPECODEENTRY g_TapeCodeTable[12];

// The string id of `code`, or 0 when the code is not in the table.
UINT GetTapeStringId(int code);
