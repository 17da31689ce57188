/*
 * Raises its owner's hit points by a small share of their maximum on each game tick. The speed
 * comes from the type values, FillStep turns it into a share, and DoGameTick adds that share once
 * its checks have passed.
 */
#include "behaviours/combat/PropertyRegeneration.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/PropertyIds.h"

#include <algorithm>

namespace {
constexpr int32_t kHealingSpeedValue = 410001;
constexpr int64_t kRegenTicksPerMinute = 600;
constexpr int32_t kRegenBuildingFinished = 0x0403;
} // namespace

bool CPropertyRegeneration::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

void CPropertyRegeneration::ReadTypeValues(const CValueArray* values)
{
    m_HealingSpeed = values ? values->GetInt(kHealingSpeedValue) : 0;
}

int32_t CPropertyRegeneration::FillStep(int32_t healingSpeed, int32_t maxHitpoints)
{
    // This also keeps the division below from dividing by zero.
    if (maxHitpoints <= 0)
        return 0;
    // Speed 60 with a maximum of 200 gives 60 * 100000 / (600 * 200) = 50 per tick; 600 ticks add
    // 30000, or 60 hit points. The product is formed in 64 bits, and a share below 1 truncates to
    // 0.
    const int64_t step = int64_t(healingSpeed) * VALUE_FRACTION_FULL / (kRegenTicksPerMinute * maxHitpoints);
    return int32_t(std::clamp<int64_t>(step, -VALUE_FRACTION_FULL, VALUE_FRACTION_FULL));
}

void CPropertyRegeneration::DoGameTick(int32_t)
{
    // The tick's length is not used: one tick heals one six-hundredth of the speed.
    if (!m_Handle || m_Handle->HasStatus(STATUS_DIED))
        return;
    // Objects without the building behaviour pass straight on to healing.
    if (const CProperty* building = m_Handle->GetProperty(PROPERTY_BUILDING))
        if (!building->HasMatchBits(kRegenBuildingFinished))
            return;
    CHandleValues& values = m_Handle->GetValues();
    if (!values.HasValue(VALUE_HITPOINTS))
        return;
    const int32_t step = FillStep(m_HealingSpeed, values.GetMax(VALUE_HITPOINTS));
    if (step != 0)
        values.AddFraction(VALUE_HITPOINTS, step);
}

bool CPropertyRegeneration::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_HealingSpeed", m_HealingSpeed, -1);
    return true;
}
