#pragma once
// Small per-player and per-object records the handle manager keeps and saves beside its
// objects: trigger flags, where computer players were attacked, locked build buttons, selection
// cycling, elite and head-hunter slots, held flags and fight modes.
//
// Threads: game thread only.
#include "objects/HID.h"

#include <cstdint>
#include <map>
#include <vector>

class CTextArchive;

// Where an object of a computer player was last attacked, for its AI: map cell and game tick.
struct AttackedPosition {
    int32_t time = 0;
    int32_t x = 0;
    int32_t z = 0;
};
bool SerializeRecord(CTextArchive& archive, AttackedPosition& position, int flags);

struct HandlePlayerRecords {
    std::map<HID, uint32_t> m_HIDTriggerFlags;
    std::map<HID, AttackedPosition> m_AttackedPositions[HANDLE_LIST_PLAYER_COUNT];
    std::map<int32_t, bool> m_ButtonLocked;
    std::map<int32_t, int32_t> m_LastSelectedHandleIndex;
    std::vector<HID> m_EliteSlots[HANDLE_LIST_PLAYER_COUNT];
    HID m_HeadHunters[3] = {HID_NONE, HID_NONE, HID_NONE};
    int32_t m_FlagsCounter[HANDLE_LIST_PLAYER_COUNT + 1] = {};
    int32_t m_PlayerFightMode[HANDLE_LIST_PLAYER_COUNT + 1] = {};
};
