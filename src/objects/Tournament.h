#pragma once
// CTournament: the elite units of the tournament. Twelve elite types, each on the map at most
// once (the used flags), and per player the three offered by the tournament upgrade with the
// time the offer stays. Part of the handle manager, which it asks for chance, prices, counters
// and the HUD.
//
// Threads: game thread only.
#include "objects/HID.h"
#include "objects/HandleManager.h"
#include "objects/ManagerRecords.h"

#include <cstdint>

class CTextArchive;

inline constexpr int32_t ELITE_UNIT_COUNT = 12;

class CTournament {
public:
    explicit CTournament(CHandleManager& manager);

    // Index 0..11 of an elite GUID, -1 for every other.
    int32_t EliteIndex(GUID guid) const;
    GUID GetEliteUnitGuid(int32_t index) const;
    bool IsEliteUnitUsed(int32_t index) const;
    void SetEliteUnitUsed(int32_t index, bool used);

    // Null for a list outside 0..7.
    TournamentResult* GetResult(int32_t list);
    // The three elite units offered to a player, drawn when the tournament upgrade is applied.
    void Draw(int32_t list);
    bool GetEliteUnit(int32_t slot, int32_t list, GUID& guid, int32_t& price) const;
    void MarkTaken(GUID guid);
    void Tick(int32_t ms);

    // "m_EliteUnitsUsed" and "m_TunierResult", each at its place in the manager's element.
    void SerializeUsed(CTextArchive& archive);
    void SerializeOffers(CTextArchive& archive);

private:
    CHandleManager& m_Manager;
    GUID m_EliteUnitGuids[ELITE_UNIT_COUNT] = {8010, 8020, 8030, 8040, 8050, 8060, 8070, 8080, 8090, 8000, 8110, 8120};
    uint8_t m_EliteUnitsUsed[ELITE_UNIT_COUNT] = {};
    TournamentResult m_TunierResult[HANDLE_LIST_PLAYER_COUNT];
};
