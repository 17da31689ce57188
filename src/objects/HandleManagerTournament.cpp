// The tournament of elite units: the offer drawn for a player, its prices and its time, and the
// preloading of the models of object types that are about to appear.
#include "engine/object3d/3DObject.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/ProjectCatalog.h"

#include <iterator>

namespace {
constexpr GUID kTournamentGuid = 9305;
constexpr int32_t kOfferTimeMs = 60000;
constexpr int32_t kRandomMax = 32767;
constexpr uint32_t kValueGoldCost = 34;
constexpr int32_t kPriceFactor = 3;
constexpr int32_t kHudSelection = 4;
bool ValidTournamentList(int32_t list) { return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT; }
} // namespace

TournamentResult* CHandleManager::GetTournamentResult(int32_t list)
{
    return ValidTournamentList(list) ? &GetEconomy().m_TunierResult[list] : nullptr;
}

void CHandleManager::PreloadModel(GUID guid)
{
    CGameEngine* engine = GetGameEngine();
    const ProjectObjectEntry* entry = engine ? engine->FindObjectType(guid) : nullptr;
    if (!entry)
        return;
    // The model stays in the model manager's cache, which is the point of preloading it; the
    // instance made to load it goes with the ref.
    (void)engine->LoadModel(entry->m_FileName, false);
}

void CHandleManager::DrawTournamentEliteUnits(int32_t list)
{
    TournamentResult* offer = GetTournamentResult(list);
    CGameEngine* engine = GetGameEngine();
    if (!offer || !engine)
        return;
    bool drawn[ELITE_UNIT_COUNT] = {};
    int32_t k = 0;
    for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i)
        k += IsEliteUnitUsed(i) ? 0 : 1;
    std::fill(std::begin(offer->GUID), std::end(offer->GUID), 0);
    for (int32_t slot = 0; slot < TOURNAMENT_PRIZE_COUNT && k > 0; ++slot, --k) {
        int32_t n = engine->NextRandom() * k / kRandomMax;
        n = n < 0 ? 0 : (n >= k ? k - 1 : n);
        for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i) {
            if (IsEliteUnitUsed(i) || drawn[i])
                continue;
            if (n-- == 0) {
                drawn[i] = true;
                offer->GUID[slot] = m_EliteUnitGuids[i];
                PreloadModel(m_EliteUnitGuids[i]);
                break;
            }
        }
    }
    offer->TimeCounter = kOfferTimeMs;
    // TODO: the in-game GUI shows the extra button to the local player once the HUD exists.
}

bool CHandleManager::GetTournamentEliteUnit(int32_t slot, int32_t list, GUID& guid, int32_t& price) const
{
    if (slot < 0 || slot >= TOURNAMENT_PRIZE_COUNT || !ValidTournamentList(list))
        return false;
    const TournamentResult& offer = GetEconomy().m_TunierResult[list];
    if (offer.TimeCounter <= 0)
        return false;
    guid = offer.GUID[slot];
    if (guid == 0)
        return false;
    price = GetConfigValue(list, guid, kValueGoldCost) * kPriceFactor / (slot + 1);
    return true;
}

void CHandleManager::MarkEliteUnitTaken(GUID guid)
{
    const int32_t index = EliteIndex(guid);
    if (index < 0)
        return;
    m_EliteUnitsUsed[index] = 1;
    for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list)
        for (int32_t& offered : GetEconomy().m_TunierResult[list].GUID)
            if (offered == guid) {
                offered = 0;
                if (list == GetLocalPlayer())
                    RefreshHud(list, kHudSelection);
            }
}

void CHandleManager::TickTournament(int32_t ms)
{
    for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list) {
        TournamentResult& offer = GetEconomy().m_TunierResult[list];
        if (offer.TimeCounter <= 0)
            continue;
        offer.TimeCounter -= ms;
        if (offer.TimeCounter > 0)
            continue;
        std::fill(std::begin(offer.GUID), std::end(offer.GUID), 0);
        AddGuidCount(list, kTournamentGuid, -1);
        if (list == GetLocalPlayer())
            RefreshHud(list, kHudSelection);
    }
}
