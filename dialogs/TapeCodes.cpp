/*
 * Finds the string resource that names a tape code by a linear search of a small table.
 */
#include "dialogs/TapeCodes.h"

#include "res/resource.h"

// Codes may share a name: 263, 275 and 277 all give IDS_TAPE_24MM. A new entry belongs before the
// {0, 0} row, where the search stops.
extern const TAPECODEENTRY g_TapeCodeTable[12] = {
    {274, IDS_TAPE_4MM},  {259, IDS_TAPE_6MM},  {260, IDS_TAPE_9MM},  {261, IDS_TAPE_12MM},
    {262, IDS_TAPE_18MM}, {263, IDS_TAPE_24MM}, {264, IDS_TAPE_36MM}, {275, IDS_TAPE_24MM},
    {277, IDS_TAPE_24MM}, {276, IDS_TAPE_36MM}, {299, IDS_TAPE_CUTLABEL}, {0, 0},
};

UINT GetTapeStringId(int code) {
    // 0 ends the table, so it is never a tape code.
    for (const TAPECODEENTRY* entry = g_TapeCodeTable; entry->nCode != 0; ++entry) {
        if (entry->nCode == code) return entry->nStringID;
    }
    return 0;
}
