#pragma once
// CHandlePlayerRecords: small per-player and per-object records the handle manager keeps and
// saves beside its objects: trigger flags, where computer players were attacked, locked build
// buttons, selection cycling, elite and head-hunter slots, held flags and fight modes.
//
// Each record is saved under the manager's own element at its place in the manager's list of
// members, so the part offers one Serialize per record instead of one for all.
//
// Threads: game thread only.
#include "objects/HID.h"

#include <cstdint>
#include <map>
#include <vector>

class CHandleManager;
class CTextArchive;

// Where an object of a computer player was last attacked, for its AI: map cell and game tick.
struct AttackedPosition {
    int32_t time = 0;
    int32_t x = 0;
    int32_t z = 0;
};
bool SerializeRecord(CTextArchive& archive, AttackedPosition& position, int flags);

class CHandlePlayerRecords {
public:
    static constexpr int32_t kHeadHunterSlots = 3;
    // Flags and fight modes are held per player list 0..7 and by nobody (index 8).
    static constexpr int32_t kNobody = HANDLE_LIST_PLAYER_COUNT;

    // Sets or clears bit (bit mod 32) of the object's trigger flag word.
    void SetTriggerFlag(HID hid, int32_t bit, bool set = true);
    bool HasTriggerFlag(HID hid, int32_t bit) const;

    // Lists outside 0..7 keep no attacked positions.
    void NoteAttacked(HID hid, int32_t tick, int32_t x, int32_t z);
    // Takes the entry nearest to (x, z) and writes its cell; false for an empty or bad list.
    bool TakeNearestAttacked(int32_t list, int32_t& x, int32_t& z);
    const std::map<HID, AttackedPosition>& GetAttackedPositions(int32_t list) const;

    void SetButtonLocked(GUID guid, bool locked) { m_ButtonLocked[guid] = locked; }
    const std::map<int32_t, bool>& GetButtonLocks() const { return m_ButtonLocked; }
    std::map<int32_t, int32_t>& GetLastSelectedHandleIndex() { return m_LastSelectedHandleIndex; }

    // Empty for lists outside 0..7.
    const std::vector<HID>& GetEliteSlots(int32_t list) const;
    // Whether the list's slots changed.
    bool SetEliteSlotUsed(int32_t list, HID hid, bool used);
    void ClearEliteSlots();

    // HID_NONE for an empty slot or one outside 0..2.
    HID GetHeadHunter(int32_t slot) const;
    void SetHeadHunter(int32_t slot, HID hid);

    // A change for a list outside 0..7 counts for nobody; a read outside 0..8 gives 0.
    void ChangeFlagsCounter(int32_t list, bool increase);
    int32_t GetFlagsCounter(int32_t list) const;
    const int32_t (&GetFlagsCounters() const)[HANDLE_LIST_PLAYER_COUNT + 1] { return m_FlagsCounter; }
    void SetPlayerFightMode(int32_t list, int32_t mode);
    int32_t GetPlayerFightMode(int32_t list) const;
    void ResetFightModes(int32_t mode);

    // The manager's savegame members, each called at its place: "m_HeadHunters", "m_HIDTrigger",
    // "m_FlagsCounter", "m_PlayerFightMode", "m_ButtonLocked" with "m_LastSelectedHandleIndex",
    // "m_AttackedPositions".
    void SerializeHeadHunters(CTextArchive& archive);
    void SerializeTriggerFlags(CTextArchive& archive);
    void SerializeFlagsCounter(CTextArchive& archive);
    void SerializeFightModes(CTextArchive& archive);
    void SerializeButtonsAndSelection(CTextArchive& archive);
    void SerializeAttackedPositions(CTextArchive& archive);
    // After a load: trigger flags of HIDs no object can carry and head hunters that are not
    // head hunters go.
    void DropStrayLoadedEntries(const CHandleManager& manager);

private:
    std::map<HID, uint32_t> m_HIDTriggerFlags;
    std::map<HID, AttackedPosition> m_AttackedPositions[HANDLE_LIST_PLAYER_COUNT];
    std::map<int32_t, bool> m_ButtonLocked;
    std::map<int32_t, int32_t> m_LastSelectedHandleIndex;
    std::vector<HID> m_EliteSlots[HANDLE_LIST_PLAYER_COUNT];
    HID m_HeadHunters[kHeadHunterSlots] = {HID_NONE, HID_NONE, HID_NONE};
    int32_t m_FlagsCounter[HANDLE_LIST_PLAYER_COUNT + 1] = {};
    int32_t m_PlayerFightMode[HANDLE_LIST_PLAYER_COUNT + 1] = {};
};
