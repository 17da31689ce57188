// CHandle: a change of owner, the object's share of its player's statistics, and attacks.
#include "objects/Handle.h"

#include "behaviours/Property.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerUpgrades.h"
#include "objects/PropertyIds.h"
#include "world/DiscoveredHandle.h"

#include <algorithm>

namespace {
// Values whose base follows the new owner's configuration.
constexpr int32_t kOwnerValues[] = {VALUE_SIGHT, VALUE_HITPOINTS, VALUE_WEAPON_RANGE, VALUE_ATTACK_NEAR,
                                    VALUE_ATTACK_FAR};
// The limit is inclusive: 124 ticks after an attack the attacker is still reported, at 125 no
// longer.
constexpr int32_t kRecentAttackTicks = 124;

// Takes the HID separately from the object so that the old owner can be looked up as well as the
// new one. Null means no engine or a list that belongs to no player, and callers then skip the
// booking.
CPlayer* PlayerOf(const CHandle& h, HID hid)
{
    CGameEngine* engine = h.GetGameEngine();
    const int32_t list = HIDList(hid);
    return engine && list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? engine->GetPlayer(list) : nullptr;
}
} // namespace

void CHandle::OnHandleListChanged(HID oldHid, HID newHid)
{
    if (m_HandleManager) {
        m_HandleManager->UpdateEliteUnitUsed(oldHid, false);
        m_HandleManager->UpdateEliteUnitUsed(newHid, true);
    }
    // Both amounts are read once, before properties and base values change, so the old owner loses
    // exactly what the new one gains. With housing 2 and living space 10, the old owner is booked
    // -2 and -10, the new one +2 and +10.
    const int32_t housing = m_HandleValues.GetCurrent(VALUE_HOUSING);
    const int32_t living = m_HandleValues.GetCurrent(VALUE_LIVINGSPACE);
    if (CPlayer* old = PlayerOf(*this, oldHid)) {
        old->AddResource(RESOURCE_LIVINGSPACE_USED, -housing);
        old->AddResource(RESOURCE_LIVINGSPACE, -living);
    }
    if (CPlayer* now = PlayerOf(*this, newHid)) {
        now->AddResource(RESOURCE_LIVINGSPACE_USED, housing);
        now->AddResource(RESOURCE_LIVINGSPACE, living);
    }
    if (m_HandleManager)
        SetColorID(m_HandleManager->Services().GetPlayerColor(HIDList(newHid)));
    for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
        if (CProperty* p = GetProperty(id))
            p->OnOwnerChange(oldHid, newHid);
    if (HIDList(newHid) < HANDLE_LIST_PLAYER_COUNT)
        for (int32_t id : kOwnerValues)
            m_HandleValues.AddModifier(id, GetConfigValue(m_GUID, static_cast<uint32_t>(id)), false, 0);
    // Runs after the loop above, so that a reload already meets the base values set for the new
    // owner.
    ReloadPropertyValues();
    // The snapshot finds its object by HID; with the old one it would take the object for gone.
    if (m_DiscoveredHandle)
        m_DiscoveredHandle->SetHID(newHid);
    m_KISelectionFlag = 0;
    // An object registered to notify itself would be looked up below under its old HID, so the
    // reference is moved to the new one first.
    if (m_MoveMsgHID == oldHid)
        m_MoveMsgHID = newHid;
    if (m_MoveMsgHID != HID_NONE) {
        if (CHandle* waiting = m_HandleManager ? m_HandleManager->GetHandle(m_MoveMsgHID, false) : nullptr)
            waiting->SendMessage(CMessageBlock(m_MoveMsg, {static_cast<int32_t>(newHid)}));
        // Cleared even if the waiting object no longer exists, so a later change of owner doesn't
        // repeat the notice.
        m_MoveMsgHID = HID_NONE;
        m_MoveMsg = 0;
    }
}

// Adding and removing statistics share this test. The player's totals balance only if it gives the
// same answer both times.
bool CHandle::CountsForPlayerStats() const
{
    if (GetHandleList() >= HANDLE_LIST_PLAYER_COUNT)
        return false;
    // A building counts once it is finished.
    return !HasProperty(PROPERTY_BUILDING, false) || CheckMatchBits(MATCHCODE_FINISHED_BUILDING);
}

void CHandle::AddToPlayerStats(uint32_t allowedBits, uint32_t forcedBits)
{
    if (GetHandleList() >= HANDLE_LIST_PLAYER_COUNT)
        return;
    if (CountsForPlayerStats())
        if (CPlayer* player = GetPlayer()) {
            // Books the bonus part of the values, and RemoveFromPlayerStats subtracts the same
            // two. The bonuses must not change between the two calls, or a remainder stays with
            // the player.
            player->AddResource(RESOURCE_LIVINGSPACE_USED, m_HandleValues.GetBonus(VALUE_HOUSING));
            player->AddResource(RESOURCE_LIVINGSPACE, m_HandleValues.GetBonus(VALUE_LIVINGSPACE));
        }
    const uint32_t bought = m_HandleManager ? m_HandleManager->GetUpgrades().GetUpgradeBits(m_HID) : 0;
    // Forced bits need neither a purchase nor permission. With bought 0110, allowed 0010 and
    // forced 1000, the object gets 1010. This also runs for an unfinished building, which skips
    // only the living space above.
    ApplyUpgradeBits((bought & allowedBits) | forcedBits);
    if (m_HandleManager) {
        const std::vector<GUID> upgrades = m_HandleManager->GetUpgrades().GetPlayerUpgrades(GetHandleList());
        for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
            if (CProperty* p = GetProperty(id))
                p->ApplyUpgrades(upgrades);
    }
}

void CHandle::RemoveFromPlayerStats()
{
    if (!CountsForPlayerStats())
        return;
    if (CPlayer* player = GetPlayer()) {
        player->AddResource(RESOURCE_LIVINGSPACE_USED, -m_HandleValues.GetBonus(VALUE_HOUSING));
        player->AddResource(RESOURCE_LIVINGSPACE, -m_HandleValues.GetBonus(VALUE_LIVINGSPACE));
    }
}

void CHandle::AddGuidCount(int32_t delta)
{
    // The count goes to the list the object is in at the time of the call, so a decrement has to
    // come before the object leaves the list it was counted in.
    if (m_HandleManager)
        m_HandleManager->Guids().AddGuidCount(GetHandleList(), m_GUID, delta);
}

void CHandle::AddMakingGuidCount(GUID guid, int32_t delta)
{
    if (m_HandleManager)
        m_HandleManager->GetGuidGroups().AddMakingGuidCount(GetHandleList(), guid, delta);
}

void CHandle::AddShowCounterUpgrade(int32_t delta)
{
    // Never drops below zero: a counter of 1 with a delta of -3 ends at 0.
    m_ShowCounterUpgrade = std::max(0, m_ShowCounterUpgrade + delta);
}

HID CHandle::GetRecentAttackerHID() const
{
    return m_NumTicksSinceLastAttack <= kRecentAttackTicks ? m_LastAttackerHID : HID_INVALID;
}

void CHandle::SetKISelectionFlag(int32_t player, bool on)
{
    // The remainder keeps the shift within the word, so player 33 shares bit 1 with player 1. The
    // work is done unsigned because the field is signed and bit 31 would be its sign.
    const uint32_t bit = 1u << (static_cast<uint32_t>(player) % 32u);
    const uint32_t word = static_cast<uint32_t>(m_KISelectionFlag);
    m_KISelectionFlag = static_cast<int32_t>(on ? (word | bit) : (word & ~bit));
}

bool CHandle::HasKISelectionFlag(int32_t player) const
{
    return (static_cast<uint32_t>(m_KISelectionFlag) >> (static_cast<uint32_t>(player) % 32u) & 1u) != 0;
}

void CHandle::SetIgnoreRegion(Fixed x, Fixed z, Fixed radius)
{
    m_IgnorePoint.m_x = x;
    m_IgnorePoint.m_z = z;
    m_IgnoreRadius = radius;
    // The flag says that the region applies; a HID set earlier stays stored.
    m_IsIgnoreRegion = true;
}

void CHandle::SetIgnoreHID(HID hid)
{
    m_IgnoreHID = hid;
    // Switches the region off but leaves its point and radius in place, so m_IsIgnoreRegion must
    // be checked before they are used.
    m_IsIgnoreRegion = false;
}
