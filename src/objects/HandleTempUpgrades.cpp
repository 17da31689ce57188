// Upgrades of single objects: an upgrade's value changes given to one object, and temporary
// upgrades that run on an object for a while.
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerUpgrades.h"
#include "objects/UpgradeTable.h"

#include <algorithm>

namespace {
// Time taken off a temporary upgrade by each UpdateTempUpgrades call.
constexpr int32_t kTickMs = 100;
constexpr int32_t kValueUpgradeTime = 13;
constexpr int32_t kAbsoluteValue = 38;
// Linked effects without a time limit.
constexpr int32_t kUnlimited = -1;

// Word 0 is the message ID, word 1 the parameter count, and parameters start at word 2: {id, 2, 7,
// 9} gives parameters 7 and 9.
CMessageBlock MessageOf(const std::array<int32_t, TEMPUPGRADE_MSG_WORDS>& words)
{
    // The stored count is bounded by the ten words the definition holds.
    const int32_t count = std::clamp(words[1], 0, TEMPUPGRADE_MSG_WORDS - 2);
    CMessageBlock msg = CMessageBlock::WithCount(words[0], count);
    for (int32_t i = 0; i < count; ++i)
        msg.SetParam(i, words[static_cast<size_t>(i + 2)]);
    return msg;
}
} // namespace

void CHandle::AddUpgradeModifiers(GUID upgrade)
{
    bool reload = false;
    for (int32_t v = UPGRADE_VALUE_FIRST; v <= UPGRADE_VALUE_LAST; ++v) {
        const int32_t p = GetConfigValue(upgrade, static_cast<uint32_t>(v + UPGRADE_PERCENT_OFFSET));
        if (p == 0)
            continue;
        // Must be asked before AddModifier, which changes the answer. Property values are reloaded
        // once at the end, and only if some value had no modifier from this upgrade yet.
        if (m_HandleValues.GetModifier(v, upgrade) == 0)
            reload = true;
        m_HandleValues.AddModifier(v, p, v != kAbsoluteValue, upgrade);
    }
    if (reload)
        ReloadPropertyValues();
}

void CHandle::RemoveUpgradeModifiers(GUID upgrade)
{
    bool reload = false;
    for (int32_t v = UPGRADE_VALUE_FIRST; v <= UPGRADE_VALUE_LAST; ++v) {
        if (GetConfigValue(upgrade, static_cast<uint32_t>(v + UPGRADE_PERCENT_OFFSET)) == 0)
            continue;
        // Once reload is true only the query is skipped; RemoveModifier still runs for every value
        // the upgrade configures.
        reload = reload || m_HandleValues.GetModifier(v, upgrade) != 0;
        m_HandleValues.RemoveModifier(v, upgrade);
    }
    if (reload)
        ReloadPropertyValues();
}

bool CHandle::HasTempUpgrade(GUID upgrade) const
{
    return std::any_of(m_TempUpgradeList.begin(), m_TempUpgradeList.end(),
                       [upgrade](const TempUpgradeEntry& e) { return e.UpgradeGUID == upgrade; });
}

// An object holds one entry per upgrade. A repeated request returns false and leaves the remaining
// time of the running one as it is.
bool CHandle::AddTempUpgrade(const TempUpgradeDef& def)
{
    if (HasTempUpgrade(def.UpgradeGUID))
        return false;
    TempUpgradeEntry entry;
    entry.Flags = def.Flags;
    entry.UpgradeGUID = def.UpgradeGUID;
    // The configured time is multiplied by 1000 to match the tick's unit, so 30 becomes 30000;
    // def.Time is taken unscaled.
    entry.RemainingTime = (def.Flags & TEMPUPGRADE_TIME) ? def.Time : GetConfigValue(def.UpgradeGUID, kValueUpgradeTime) * 1000;
    if (def.Flags & TEMPUPGRADE_TAKEUPGRADEVALUES)
        for (int32_t v = UPGRADE_VALUE_FIRST; v <= UPGRADE_VALUE_LAST; ++v)
            if (const int32_t p = GetConfigValue(def.UpgradeGUID, static_cast<uint32_t>(v + UPGRADE_PERCENT_OFFSET)))
                m_HandleValues.AddModifier(v, p, v != kAbsoluteValue, def.UpgradeGUID);
    if (def.Flags & TEMPUPGRADE_EFFECT) {
        // Compares with the whole flag, so every bit of it must be set before the height offset
        // applies.
        const float height = (def.Flags & TEMPUPGRADE_EFFECTOFFSET) == TEMPUPGRADE_EFFECTOFFSET ? float(def.EffectOffset) : 0.0f;
        entry.EffectID = AddLinkedEffect(def.EffectName, Vector3(0.0f, height, 0.0f), kUnlimited);
    }
    if (def.Flags & TEMPUPGRADE_MSGSTART) {
        CMessageBlock start = MessageOf(def.StartMsg);
        SendMessage(start);
    }
    // EndMsg serves both as tick and as end message, so an upgrade with both flags sends the same
    // words each time.
    if (def.Flags & (TEMPUPGRADE_MSGTICK | TEMPUPGRADE_MSGEND))
        entry.EndMsg = def.EndMsg;
    m_TempUpgradeList.push_back(entry);
    return true;
}

// Ended upgrades are collected first and removed after the loop, because removal erases from the
// list being walked. With 250 left, the calls leave 150, then 50, and the third ends it.
void CHandle::UpdateTempUpgrades()
{
    std::vector<GUID> ended;
    for (TempUpgradeEntry& entry : m_TempUpgradeList) {
        if (entry.Flags & TEMPUPGRADE_MSGTICK) {
            CMessageBlock tick = MessageOf(entry.EndMsg);
            SendMessage(tick);
        }
        if (entry.Flags & TEMPUPGRADE_TEMPORARY) {
            const int32_t left = entry.RemainingTime - kTickMs;
            if (left <= 0)
                ended.push_back(entry.UpgradeGUID);
            else
                entry.RemainingTime = left;
        }
        // Death ends upgrades without a time limit too. One that also ran out is listed twice, and
        // the second removal then finds no entry.
        if (HasStatus(STATUS_DIED))
            ended.push_back(entry.UpgradeGUID);
    }
    for (GUID upgrade : ended)
        RemoveTempUpgrade(upgrade);
}

void CHandle::RemoveTempUpgrade(GUID upgrade)
{
    for (auto it = m_TempUpgradeList.begin(); it != m_TempUpgradeList.end();) {
        if (it->UpgradeGUID != upgrade) {
            ++it;
            continue;
        }
        // The entry is copied because erase destroys it, and erased before EndTempUpgrade so that
        // the end message already finds the upgrade gone.
        const TempUpgradeEntry entry = *it;
        it = m_TempUpgradeList.erase(it);
        EndTempUpgrade(entry);
    }
}

// Takes the front entry anew each round instead of holding an iterator, so end messages may change
// the list; an upgrade they add is ended as well.
void CHandle::EndAllTempUpgrades()
{
    while (!m_TempUpgradeList.empty()) {
        const TempUpgradeEntry entry = m_TempUpgradeList.front();
        m_TempUpgradeList.pop_front();
        EndTempUpgrade(entry);
    }
}

// Undoes what AddTempUpgrade set up, guided by the flags copied into the entry. The caller must
// have taken the entry out of the list already.
void CHandle::EndTempUpgrade(const TempUpgradeEntry& entry)
{
    if (entry.Flags & TEMPUPGRADE_TAKEUPGRADEVALUES)
        for (int32_t v = UPGRADE_VALUE_FIRST; v <= UPGRADE_VALUE_LAST; ++v)
            m_HandleValues.RemoveModifier(v, entry.UpgradeGUID);
    if (entry.Flags & TEMPUPGRADE_EFFECT)
        StopLinkedEffect(entry.EffectID);
    if (entry.Flags & TEMPUPGRADE_MSGEND) {
        CMessageBlock end = MessageOf(entry.EndMsg);
        SendMessage(end);
    }
}

// Gives the upgrade to every object in a player list whose type is among the upgrade's targets;
// other lists are ignored. Objects that already run it are left alone by AddTempUpgrade.
void CHandleManagerEconomy::ApplyTempUpgradeToList(int32_t list, const TempUpgradeDef& def)
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return;
    const std::vector<GUID> targets = m_Manager.GetUpgrades().GetUpgradeTargets(def.UpgradeGUID);
    // Walks by slot number and reads the capacity again each round, since AddTempUpgrade can send
    // messages while the loop runs.
    for (int32_t slot = 0; slot < m_Manager.Registry().GetCapacity(list); ++slot)
        if (CHandle* h = m_Manager.Registry().InSlot(list, slot))
            if (std::find(targets.begin(), targets.end(), h->GetTypeGUID()) != targets.end())
                h->AddTempUpgrade(def);
}
