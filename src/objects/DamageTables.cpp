/*
 * Loads the bonus matrix and turns one hit's attack points into damage. ComputeDamage derives a
 * kind for each side, lets a wall piece refuse the hit, then applies the matrix percentages to the
 * points.
 */
#include "objects/DamageTables.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/OwnMessages.h"
#include "objects/PropertyIds.h"

namespace {
// The one attacker kind that asks a wall piece first whether it may be damaged at all.
constexpr GUID kWallQueryAttackerKind = 1260;
// Wall piece's answer -1: this hit does nothing to it.
constexpr int32_t kRefused = -1;
constexpr int64_t kDamagePercent = 100;
} // namespace

CDamageTables::CDamageTables(CHandleManager* manager, const std::string& folder) : m_HandleManager(manager)
{
    m_BonusTable.AbbrviationList(folder + "/" + DAMAGE_ABBREVIATION_FILE);
    m_BonusTable.ReadTable(folder + "/" + DAMAGE_TABLE_FILE);
}

int64_t CDamageTables::ComputeDamage(const CMessageBlock& record, HID target) const
{
    CHandle* handle = m_HandleManager ? m_HandleManager->GetHandle(target, false) : nullptr;
    if (!handle)
        return 0;
    const GUID targetKind = handle->GetTypeGUID() + (handle->HasStatus(STATUS_ISMOUNTED) ? 1 : 0);
    const uint32_t attackerStatus = static_cast<uint32_t>(record.Param(COwnMessages::HIT_ATTACKER_STATUS));
    GUID attackerKind = record.Param(COwnMessages::HIT_ATTACKER_GUID) + ((attackerStatus & STATUS_ISMOUNTED) ? 1 : 0);
    // Asked before the fire step below raises the kind, so a fire attack of kind 1260 still puts
    // the question to the wall.
    if (attackerKind == kWallQueryAttackerKind && handle->HasProperty(PROPERTY_PATTERN, false) &&
        handle->SendMessage(CMessageBlock::WithCount(PMSG_PATTERN_IS_STANDING, 1)) == kRefused)
        return 0;
    if (record.Param(COwnMessages::HIT_FIRE))
        ++attackerKind;
    const int64_t points = record.Param(COwnMessages::HIT_ATTACKPOINTS);
    const int64_t bonus = m_BonusTable.Lookup(attackerKind, targetKind);
    const int64_t armour = m_ArmourTable.Lookup(targetKind, attackerKind);
    // 50 points with bonus 20 and armour 0 give 50 + 10 = 60. Each division drops its fraction
    // separately: 7 points with bonus 50 give 7 + 3 = 10. The products are formed in 64 bits.
    return points + points * bonus / kDamagePercent - points * armour / kDamagePercent;
}
