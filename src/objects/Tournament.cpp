// The tournament of elite units: the offer drawn for a player, its prices and its time.
#include "objects/Tournament.h"

#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/HandleManagerEconomy.h"

#include <iterator>

namespace {
// The counter under this id goes down by one in Tick when an offer runs out.
constexpr GUID kTournamentGuid = 9305;
constexpr int32_t kOfferTimeMs = 60000;
constexpr int32_t kRandomMax = 32767;
constexpr uint32_t kValueGoldCost = 34;
// GetEliteUnit charges the gold cost times this, divided by the slot number counted from one: a
// cost of 100 gives 300, 150 and 100 for slots 0, 1 and 2.
constexpr int32_t kPriceFactor = 3;
constexpr int32_t kHudSelection = 4;
// The in-game GUI's extra button: {60, 1, show}.
constexpr int32_t kGuiShowExtraButton = 60;
bool ValidTournamentList(int32_t list) { return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT; }
} // namespace

CTournament::CTournament(CHandleManager& manager) : m_Manager(manager) {}

int32_t CTournament::EliteIndex(GUID guid) const
{
    for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i)
        if (m_EliteUnitGuids[i] == guid)
            return i;
    return -1;
}

GUID CTournament::GetEliteUnitGuid(int32_t index) const
{
    return index >= 0 && index < ELITE_UNIT_COUNT ? m_EliteUnitGuids[index] : 0;
}

bool CTournament::IsEliteUnitUsed(int32_t index) const
{
    return index >= 0 && index < ELITE_UNIT_COUNT && m_EliteUnitsUsed[index] != 0;
}

void CTournament::SetEliteUnitUsed(int32_t index, bool used)
{
    if (index >= 0 && index < ELITE_UNIT_COUNT)
        m_EliteUnitsUsed[index] = used ? 1 : 0;
}

TournamentResult* CTournament::GetResult(int32_t list)
{
    return ValidTournamentList(list) ? &m_TunierResult[list] : nullptr;
}

// Replaces the player's offer by units picked at random among those not used. Only the used flags
// are checked, not the other players' offers, so two players can be offered the same unit until
// MarkTaken withdraws it.
void CTournament::Draw(int32_t list)
{
    TournamentResult* offer = GetResult(list);
    CGameEngine* engine = m_Manager.GetGameEngine();
    if (!offer || !engine)
        return;
    bool drawn[ELITE_UNIT_COUNT] = {};
    // Counts the candidates still to choose from; it falls by one with each filled slot, so n
    // below stays within the units neither used nor drawn.
    int32_t k = 0;
    for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i)
        k += IsEliteUnitUsed(i) ? 0 : 1;
    // With fewer than three unused units the later slots keep this 0, which GetEliteUnit refuses.
    std::fill(std::begin(offer->GUID), std::end(offer->GUID), 0);
    for (int32_t slot = 0; slot < TOURNAMENT_PRIZE_COUNT && k > 0; ++slot, --k) {
        // With 12 candidates a random number of 16383 gives n = 5, the sixth of them. The value
        // 32767 would give 12, one too many, so the next line limits n to 0..k - 1.
        int32_t n = engine->NextRandom() * k / kRandomMax;
        n = n < 0 ? 0 : (n >= k ? k - 1 : n);
        for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i) {
            if (IsEliteUnitUsed(i) || drawn[i])
                continue;
            // Only free candidates count n down, so it is a position among them and not an index
            // into the unit table.
            if (n-- == 0) {
                drawn[i] = true;
                offer->GUID[slot] = m_EliteUnitGuids[i];
                m_Manager.Services().PreloadModel(m_EliteUnitGuids[i]);
                break;
            }
        }
    }
    offer->TimeCounter = kOfferTimeMs;
    if (list == m_Manager.GetLocalPlayer())
        m_Manager.GetEconomy().Feedback().SendToolbarMessage({kGuiShowExtraButton, 1, 1});
}

// Fills price only on success, while guid may already be set to 0 when an empty slot makes the
// call fail.
bool CTournament::GetEliteUnit(int32_t slot, int32_t list, GUID& guid, int32_t& price) const
{
    if (slot < 0 || slot >= TOURNAMENT_PRIZE_COUNT || !ValidTournamentList(list))
        return false;
    const TournamentResult& offer = m_TunierResult[list];
    if (offer.TimeCounter <= 0)
        return false;
    guid = offer.GUID[slot];
    if (guid == 0)
        return false;
    price = m_Manager.GetConfigStore().GetConfigValue(list, guid, kValueGoldCost) * kPriceFactor / (slot + 1);
    return true;
}

// Withdraws the unit from every player's offer as well as flagging it, so nobody can still take it
// from an offer drawn earlier. A GUID that is not an elite unit changes nothing.
void CTournament::MarkTaken(GUID guid)
{
    const int32_t index = EliteIndex(guid);
    if (index < 0)
        return;
    m_EliteUnitsUsed[index] = 1;
    for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list)
        for (int32_t& offered : m_TunierResult[list].GUID)
            if (offered == guid) {
                offered = 0;
                if (list == m_Manager.GetLocalPlayer())
                    m_Manager.GetEconomy().RefreshHud(list, kHudSelection);
            }
}

void CTournament::Tick(int32_t ms)
{
    for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list) {
        TournamentResult& offer = m_TunierResult[list];
        // Zero or less means no running offer; this also makes the expiry steps below run once for
        // each offer.
        if (offer.TimeCounter <= 0)
            continue;
        offer.TimeCounter -= ms;
        if (offer.TimeCounter > 0)
            continue;
        std::fill(std::begin(offer.GUID), std::end(offer.GUID), 0);
        m_Manager.Guids().AddGuidCount(list, kTournamentGuid, -1);
        if (list == m_Manager.GetLocalPlayer()) {
            m_Manager.GetEconomy().RefreshHud(list, kHudSelection);
            m_Manager.GetEconomy().Feedback().SendToolbarMessage({kGuiShowExtraButton, 1, 0});
        }
    }
}

void CTournament::SerializeUsed(CTextArchive& a)
{
    // The archive gets bools while the member holds bytes, so the flags pass through this copy and
    // are written back only on loading.
    bool elite[ELITE_UNIT_COUNT];
    for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i)
        elite[i] = m_EliteUnitsUsed[i] != 0;
    a.MemberFixedArray("m_EliteUnitsUsed", elite, ELITE_UNIT_COUNT, 0);
    if (a.IsLoading())
        for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i)
            m_EliteUnitsUsed[i] = elite[i] ? 1 : 0;
}

void CTournament::SerializeOffers(CTextArchive& a)
{
    a.MemberFixedArray("m_TunierResult", m_TunierResult, HANDLE_LIST_PLAYER_COUNT, 0);
}
