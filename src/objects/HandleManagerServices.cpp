// CHandleManagerServices: small per-player services for the game engine, the triggers, the console and
// the computer players. Lists outside their ranges and unknown objects answer "nothing".
#include "objects/HandleManager.h"

#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"

#include <array>

namespace {
// The trading buildings of the three nations.
constexpr std::array<GUID, 3> kTradingBuildingGuids = {1740, 2740, 3740};
// Experience given per point of room: a tenth more than the room, so that the value is full.
constexpr int32_t kExperiencePerRoomPoint = 11;
constexpr int32_t kExperiencePerPoint = 10;
} // namespace

int32_t CHandleManagerServices::FindPlayerByColor(int32_t color) const
{
    for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list) {
        const CPlayer* player = m_Manager.GetGameEngine() ? m_Manager.GetGameEngine()->GetPlayer(list) : nullptr;
        if (player && player->GetColor() == color)
            return list;
    }
    return HANDLE_LIST_NEUTRAL;
}

void CHandleManagerServices::SendMessageToList(int32_t list, const CMessageBlock& block)
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return;
    for (int32_t slot = 0; slot < m_Manager.Registry().GetCapacity(list); ++slot)
        if (CHandle* h = m_Manager.Registry().InSlot(list, slot)) {
            // A receiver may write its answer into the block: every object gets the block as sent.
            CMessageBlock copy = block;
            h->SendMessage(copy);
        }
}

int32_t CHandleManagerServices::NotifyTradingBuilding(int32_t list)
{
    if (list < 0 || list > HANDLE_LIST_NEUTRAL)
        return 0;
    for (int32_t slot = 0; slot < m_Manager.Registry().GetCapacity(list); ++slot) {
        CHandle* h = m_Manager.Registry().InSlot(list, slot);
        if (!h)
            continue;
        for (GUID guid : kTradingBuildingGuids)
            if (h->GetTypeGUID() == guid)
                return h->SendMessage(CMessageBlock(PMSG_TRADING_GET_TAXLEVEL, {}));
    }
    return 0;
}

void CHandleManagerServices::KillDeadNeutrals()
{
    for (int32_t slot = 0; slot < m_Manager.Registry().GetCapacity(HANDLE_LIST_NEUTRAL); ++slot)
        if (CHandle* h = m_Manager.Registry().InSlot(HANDLE_LIST_NEUTRAL, slot))
            if (h->HasStatus(STATUS_DIED))
                m_Manager.KillHandle(h->GetHID());
}

bool CHandleManagerServices::ChangeHandleValue(HID hid, int32_t valueId, int32_t amount, bool setCurrent)
{
    CHandle* handle = m_Manager.GetHandle(hid, false);
    if (!handle || !handle->GetValues().HasValue(valueId))
        return false;
    CHandleValues& values = handle->GetValues();
    if (setCurrent && valueId == VALUE_EXPERIENCE) {
        int32_t room = values.GetMax(valueId) - values.GetCurrent(valueId);
        // Each full room is a promotion; a value without room (no maximum, or the last rank)
        // can take no more, and would otherwise never leave the loop.
        while (amount > room && room > 0) {
            handle->AddExperience(kExperiencePerRoomPoint * room);
            amount -= room;
            room = values.GetMax(valueId);
        }
        handle->AddExperience(kExperiencePerPoint * amount);
        return true;
    }
    if (setCurrent) {
        values.SetCurrent(valueId, amount);
    } else {
        values.AddModifier(valueId, amount, false, 0);
        values.Fill(valueId);
    }
    handle->ReloadPropertyValues();
    return true;
}
