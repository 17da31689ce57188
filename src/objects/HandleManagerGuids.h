#pragma once
// CHandleManagerGuids: fixed GUID classes, upgraded building variants, counts per player with
// their toolbar refresh, head hunters, elite slots, hero portraits and the flags held. A part of
// the handle manager: the counts and slots are kept in its GUID groups and player records.
//
// Threads: game thread only.
#include "objects/HID.h"

#include <cstdint>

class CHandle;
class CHandleManager;

class CHandleManagerGuids {
public:
    explicit CHandleManagerGuids(CHandleManager& manager) : m_Manager(manager) {}
    CHandleManagerGuids(const CHandleManagerGuids&) = delete;
    CHandleManagerGuids& operator=(const CHandleManagerGuids&) = delete;

    // Every change of a count redraws the local player's toolbar, whose buttons show counts.
    void AddGuidCount(int32_t list, GUID guid, int32_t delta);
    GUID GetUpgradedBuildingGuid(int32_t list, GUID guid) const;
    static GUID GetBaseBuildingGuid(GUID guid);
    // 1 or 0 for the two castle pattern variants, -1 for every other GUID.
    static int32_t GetPatternVariant(GUID guid);
    static bool IsAreaBlockingPatternGuid(GUID guid);
    static bool IsGuidGroup1810(GUID guid);
    static bool IsHeadquartersGuid(GUID guid);
    static bool IsGuidGroup4900(GUID guid);
    static GUID GetNationHeadquartersGuid(int32_t nation);
    // The local player's elite objects on the slot buttons; none in a cinema scene.
    void ShowEliteSlots();
    // A cinema scene shows neither the slot buttons nor the extra button.
    void HideSlotButtons();
    // Head-hunter slots 0..2; null for an empty slot or one outside the range.
    CHandle* GetHeadHunter(int32_t slot) const;
    void SetHeadHunter(int32_t slot, const CHandle* handle);
    void ClearHeadHunter(int32_t slot);
    // GUI messages {50, 0}, then {49, 1, GUID} per filled slot; no HUD panel takes them yet.
    void UpdateHeadHunterButtons();
    // GUI messages {37, 0}, then {35, 1, HID} per hero of a running player list in slot order.
    void ShowHeroPortraits(int32_t list);
    // Flags held per player (index 8: nobody).
    void ChangeFlagsCounter(int32_t list, bool increase);

private:
    CHandleManager& m_Manager;
};
