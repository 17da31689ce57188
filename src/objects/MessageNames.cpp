/*
 * Answers questions about message ids from a table expanded out of KORVANTH_ALL_MESSAGES, the same
 * list that declares the constants. GetMsgParamCount and GetMsgName search it linearly for the id.
 * IsOutsideMessageAccepted combines the listed count with the separate array of address-carrying
 * ids.
 */
#include "objects/MessageIds.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {
struct MsgEntry {
    int32_t id;
    const char* name;
    int32_t words;
    bool traced;
};

#define KORVANTH_MESSAGE_ENTRY(name, id, words, traced) {id, #name, words, traced != 0},
const MsgEntry kMsgEntries[] = {KORVANTH_ALL_MESSAGES(KORVANTH_MESSAGE_ENTRY)};
#undef KORVANTH_MESSAGE_ENTRY

const MsgEntry* FindMsgEntry(int32_t id)
{
    for (const MsgEntry& entry : kMsgEntries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const int32_t kAddressCarrying[] = {PMSG_PTTOPT_RESOLVE_COLL, PMSG_SHOOTPROJECTILE_GETTRAJECTORY,
                                    PMSG_PTTOPT_GETFINDTOGOAL};
} // namespace

bool IsAddressCarryingMessage(int32_t id)
{
    return std::find(std::begin(kAddressCarrying), std::end(kAddressCarrying), id) != std::end(kAddressCarrying);
}

int32_t GetMsgParamCount(int32_t id)
{
    const MsgEntry* entry = FindMsgEntry(id);
    return entry ? entry->words : -1;
}

bool IsOutsideMessageAccepted(int32_t id, int32_t count)
{
    // An id with no fixed count yields -1, so a block with 0 parameters passes (0 >= -1); an id
    // listed with 3 words needs a count of 3 or more.
    return !IsAddressCarryingMessage(id) && count >= GetMsgParamCount(id);
}

const char* GetMsgName(int32_t id, char (&buffer)[16])
{
    const MsgEntry* entry = FindMsgEntry(id);
    if (entry && entry->traced)
        return entry->name;
    // Ten characters and the terminator fit the 16-byte buffer.
    std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(id));
    return buffer;
}
