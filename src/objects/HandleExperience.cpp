// CHandle: experience and rank. Value 30 fills towards the next rank; each rank brings the
// value bonuses of its pseudo type (GUID rank + 19399) as modifiers keyed by that GUID.
// A hero's rank and experience go to the running campaign under its type, for its next level.
// No experience is gained while a cinema scene runs.
#include "objects/Handle.h"

#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "objects/HandleManager.h"

namespace {
constexpr int32_t kRankGuidBase = 19399;
constexpr int32_t kRankBaseStep = 150;
constexpr int32_t kExperienceDivisor = 10;
constexpr int32_t kHeroMatchBit = 0x800000;
constexpr const char* kPromotionEffect = "data/effects/experience_upgrade.pef";

int32_t RankKey(int32_t rank) { return rank + kRankGuidBase; }
} // namespace

bool CHandle::IsHero() const
{
    return (m_MatchInt & kHeroMatchBit) != 0;
}

void CHandle::AddExperience(int32_t amount)
{
    CGameEngine* engine = GetGameEngine();
    if (engine && engine->IsCinemaScope())
        return;
    const int32_t rank = m_LastExperienceRank;
    const int32_t normalMax =
        m_HandleManager ? m_HandleManager->LevelData().GetMaxNormalLevel() : CHandleManager::MAX_NORMAL_LEVEL;
    const int32_t heroMax =
        m_HandleManager ? m_HandleManager->LevelData().GetMaxHeroLevel() : CHandleManager::MAX_HERO_LEVEL;
    if ((!IsHero() && rank >= normalMax) || rank >= heroMax)
        return;
    m_HandleValues.AddScaled(VALUE_EXPERIENCE, amount, kExperienceDivisor);
    if (m_HandleValues.IsFull(VALUE_EXPERIENCE))
        PromoteToRank(rank + 1, true);
    if (IGameFrontEnd* frontEnd = engine && IsHero() ? engine->GetFrontEnd() : nullptr)
        frontEnd->SetCampaignVar(static_cast<int>(m_GUID), m_LastExperienceRank,
                                 m_HandleValues.GetCurrent(VALUE_EXPERIENCE));
}

void CHandle::PromoteToRank(int32_t rank, bool showEffect)
{
    m_HandleValues.AddModifier(VALUE_EXPERIENCE, rank * kRankBaseStep + kRankBaseStep, false, 0);
    m_HandleValues.SetCurrent(VALUE_EXPERIENCE, 0);
    SetExperienceRank(rank, showEffect);
}

void CHandle::SetExperienceRank(int32_t rank, bool showEffect)
{
    if (rank == m_LastExperienceRank)
        return;
    if (showEffect)
        ShowEffect(kPromotionEffect);
    if (m_LastExperienceRank > 0)
        RemoveExperienceModifiers(m_LastExperienceRank);
    const GUID rankGuid = RankKey(rank);
    for (int32_t i = 0; i < VALUE_COUNT; ++i) {
        const int32_t bonus = GetConfigValue(rankGuid, static_cast<uint32_t>(i + VALUE_FIRST + VALUE_UPGRADE_OFFSET));
        if (bonus != 0)
            m_HandleValues.AddModifier(i + VALUE_FIRST, bonus, i + VALUE_FIRST != VALUE_ARMOUR, rankGuid);
    }
    m_LastExperienceRank = rank;
}

void CHandle::RemoveExperienceModifiers(int32_t rank)
{
    for (int32_t id = VALUE_FIRST; id <= VALUE_LAST; ++id)
        m_HandleValues.RemoveModifier(id, RankKey(rank));
}
