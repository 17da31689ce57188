/*
 * Runs an animal's own behaviour through timed messages: shy ones look for armed enemies and flee,
 * roamers wander around m_Home, and evoked ones fade in and out. Init sets the flags and the first
 * timers; after that CheckThreat and Roam issue walking orders whose answers come back to
 * HandleMessage and lead to EscapeDone and RoamDone, which set the next timers. All timers share
 * one group, so ClearEvents drops every kind at once and new timers must be added after it.
 * m_Escaping and m_Roaming keep the two walks apart.
 */
#include "behaviours/gathering/PropertyAnimal.h"
#include "behaviours/gathering/GatheringValues.h"

#include "core/Fixed.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "objects/AttackModeMsg.h"
#include "objects/BehaviourSettingsMsg.h"
#include "objects/FindToMsg.h"
#include "objects/HandleDebugPoints.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {
constexpr int32_t kAnimalGroup = 128;
constexpr int32_t kLookMs = 700;
constexpr int32_t kRoamPauseMs = 5000;
constexpr int32_t kSetupMs = 100;
constexpr int32_t kEvokerGoneMs = 1000;
// Change of alpha per tick, whatever the tick's length: a full fade takes 1 / 0.0125 = 80 ticks.
constexpr float kFadeStep = 0.0125f;
constexpr int32_t kMatchAggressive = 0x114;
constexpr int32_t kMatchTamed = 0x214;
constexpr int32_t kMatchUnderwater = 0x414;
constexpr int32_t kMatchShy = 0x1014;
constexpr int32_t kMatchRoamer = 0x2014;
constexpr int32_t kNearAttackValue = 19;
constexpr int32_t kHitPointsValue = 14;
constexpr int32_t kAggressivePreset = 3;
// Quarter of a degree, in Fixed degrees.
constexpr Fixed kAngleStep = 1024;
// One cell in Fixed.
constexpr Fixed kRoamGoalRadius = 4096;
// The flight's debug point sets: the candidates, the threat centre, the start and goal.
constexpr int32_t kDebugCandidates = 3;
constexpr int32_t kDebugThreatCentre = 4;
constexpr int32_t kDebugStartAndGoal = 5;

// The index is m_Type, and kDisappear has to keep the same order so that an animal leaves with the
// effect of its own kind.
const char* const kAppear[3] = {"data/effects/Wolf_erscheinen.pef", "data/effects/Baer_erscheinen.pef",
                                "data/effects/Katze_erscheinen.pef"};
const char* const kDisappear[3] = {"data/effects/Wolf_verschwinden.pef", "data/effects/Baer_verschwinden.pef",
                                   "data/effects/Katze_verschwinden.pef"};
} // namespace

bool CPropertyAnimal::Init(const CValueArray* values, int32_t handleList, bool)
{
    InitFromValues(values);
    m_MatchInt = values ? values->GetInt(210001) : 0;
    m_Type = values ? values->GetInt(210002) : 0;
    for (int i = 0; i < 3; ++i) {
        m_AppearEffectName[i] = kAppear[i];
        m_DisapearEffectName[i] = kDisappear[i];
    }
    m_AlphaSpeed = kFadeStep;
    // Aggression, shyness and roaming belong to animals of the neutral list; the underwater flag
    // holds for any owner.
    const bool wild = handleList == HANDLE_LIST_NEUTRAL;
    m_IsAggressive = (m_MatchInt & kMatchAggressive) != 0 && wild;
    // An animal without a near attack value has nothing to attack with and is not made aggressive.
    if (m_Handle->GetValues().GetCurrent(kNearAttackValue) <= 0)
        m_IsAggressive = false;
    m_IsShy = (m_MatchInt & kMatchShy) != 0 && wild;
    m_IsRoamer = (m_MatchInt & kMatchRoamer) != 0 && wild;
    m_IsUnderwater = (m_MatchInt & kMatchUnderwater) != 0;
    // Both settings are sent as timed messages after 100 ms instead of directly. They lie in the
    // animal group, so taming before then cancels them.
    if (m_IsAggressive) {
        CAttackModeMsg mode;
        mode.SetAttackMode(kAggressivePreset, false);
        AddTimer(kSetupMs, *mode.GetBlock(), false, kAnimalGroup);
        CBehaviourSettingsMsg settings;
        settings.SetPreset(kAggressivePreset, false);
        AddTimer(kSetupMs, *settings.GetBlock(), false, kAnimalGroup);
    }
    if (m_IsShy)
        AddTimer(kLookMs, CMessageBlock(PMSG_ANIMAL_CHECKTHREAT, {}), false, kAnimalGroup);
    if (wild && m_IsRoamer)
        AddTimer(kRoamPauseMs, CMessageBlock(PMSG_ANIMAL_ROAM, {}), false, kAnimalGroup);
    // Roaming goals are measured from here until PMSG_ANIMAL_SETHOME or a finished escape moves
    // it.
    m_Home = m_Handle->GetPos();
    if (m_Handle->GetValues().GetMax(kHitPointsValue) == 0)
        m_Handle->SetSelectable(false);
    return true;
}

std::string CPropertyAnimal::toString()
{
    char text[64];
    std::snprintf(text, sizeof text, "CPropertyAnimal: Shy: %d, Aggressive %d", m_IsShy ? 1 : 0, m_IsAggressive ? 1 : 0);
    return text;
}

int32_t CPropertyAnimal::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_ANIMAL_EVOKER_DIED:
        // Cleared before the kill timer is added, since the other order would drop that timer too.
        // It also ends looking and roaming during the fade.
        ClearEvents(kAnimalGroup);
        AddTimer(kEvokerGoneMs, CMessageBlock(PMSG_ANIMAL_KILL, {}), false, kAnimalGroup);
        Fade(false);
        return 1;
    case PMSG_ANIMAL_KILL:
        if (CHandleManager* hm = m_Handle->GetHandleManager())
            hm->KillHandle(m_Handle->GetHID());
        return 1;
    case PMSG_ANIMAL_SETMODE:
        Tame();
        return 1;
    case PMSG_ANIMAL_SHOWEFFECT:
        Fade(true);
        return 1;
    // A failed escape is treated like a successful one: the animal settles where it stopped and
    // looks around again.
    case PMSG_ANIMAL_ESCAPEDONE:
    case PMSG_ANIMAL_ESCAPEFAILED:
        EscapeDone();
        return 1;
    case PMSG_ANIMAL_CHECKTHREAT:
        CheckThreat();
        return 1;
    case PMSG_ANIMAL_ROAM:
        // A roam timer that fires during an escape is let go; EscapeDone sets the next one.
        if (!m_Escaping)
            Roam();
        return 1;
    case PMSG_ANIMAL_ROAMDONE:
        RoamDone();
        return 1;
    case PMSG_ANIMAL_SETHOME:
        // A message with fewer than three coordinates leaves the home unchanged but still counts
        // as handled.
        if (msg.Count() >= 3) {
            m_Home.m_x = msg.Param(0);
            m_Home.m_y = msg.Param(1);
            m_Home.m_z = msg.Param(2);
        }
        return 1;
    case PMSG_ANIMAL_ISUNDERWATER:
        return m_IsUnderwater ? 1 : 0;
    default:
        return -1;
    }
}

void CPropertyAnimal::DoGameTick(int32_t ms)
{
    // The clamp lets a finished fade rest at 0 or 1 while the speed stays set.
    m_Alpha = std::clamp(m_Alpha + m_AlphaSpeed, 0.0f, 1.0f);
    if (IVisualProxy* visual = m_Handle->GetRenderHandle())
        visual->SetAlpha(m_Alpha);
    // Timed messages come last, as one of them may be PMSG_ANIMAL_KILL, which kills the handle
    // used above.
    ProcessEvents(ms);
}

bool CPropertyAnimal::RoamsInTheWild() const
{
    return m_Handle->GetHandleList() == HANDLE_LIST_NEUTRAL && m_IsRoamer;
}

void CPropertyAnimal::Fade(bool in)
{
    // Jumps to the opposite end first, so that a fade runs its full length whatever alpha was
    // before.
    m_Alpha = in ? 0.0f : 1.0f;
    if (IVisualProxy* visual = m_Handle->GetRenderHandle())
        visual->SetAlpha(m_Alpha);
    // The direction lies in the sign alone; taking the absolute value keeps the step size through
    // repeated fades.
    m_AlphaSpeed = in ? std::abs(m_AlphaSpeed) : -std::abs(m_AlphaSpeed);
    if (!in)
        m_Handle->SetSelectable(false);
    // Evoked animals come in three kinds; a type outside them shows no effect.
    if (m_Type >= 0 && m_Type < 3)
        m_Handle->ShowEffect(in ? m_AppearEffectName[m_Type] : m_DisapearEffectName[m_Type]);
}

void CPropertyAnimal::StopRoaming()
{
    if (!m_Roaming)
        return;
    // The flag falls before the abort is sent, so a PMSG_ANIMAL_ROAMDONE arriving in answer finds
    // it false and RoamDone sets no new timer.
    m_Roaming = false;
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_ABORT, {}));
}

// Turns a wild animal into a tamed one: the flags that drive fleeing and attacking are cleared, a
// current roam is aborted and the pending look, roam and setup timers are dropped. Finally it asks
// for the influence upgrade to start.
void CPropertyAnimal::Tame()
{
    SetMatchBits(kMatchTamed);
    m_Handle->RequestPropertyEnable(PROPERTY_EDIBLE_ANIMAL, false);
    m_IsAggressive = false;
    m_IsShy = false;
    StopRoaming();
    ClearEvents(kAnimalGroup);
    m_Handle->SendMessage(CMessageBlock(PMSG_INFLUENCE_START_UPGRADE, {0}));
}

Fixed CPropertyAnimal::CandidateAngle(Fixed start, int32_t i)
{
    // Quarter degrees alternating about the start: 0, +1, -1, +2, -2, ...
    const int32_t steps = (i + 1) / 2;
    // For i = 3 there are 2 steps and the number is odd, so the angle is start + 2048, half a
    // degree more; i = 4 gives half a degree less.
    return start + (i % 2 == 1 ? steps : -steps) * kAngleStep;
}

// Takes the first candidate at the given distance that lies in the animal's own path region, so
// the goal is not across a region border. On failure out holds the last candidate tried. The
// optional list receives each point tried, rejected ones included.
bool CPropertyAnimal::FindPlace(const CPoint2D& from, Fixed distance, Fixed angle, CPoint2D& out,
                                std::vector<CPoint2D>* tried) const
{
    const int32_t ownRegion = m_Handle->GetPathRegion(-1, -1, -1);
    for (int32_t i = 0; i < kCandidates; ++i) {
        const Fixed a = CandidateAngle(angle, i);
        out = CPoint2D(from.m_x + FixedMul(distance, FixedCos(a)), from.m_z + FixedMul(distance, FixedSin(a)));
        if (tried)
            tried->push_back(out);
        // Negative coordinates are turned away before the region lookup. An animal that stands in
        // no region itself finds no place at all.
        if (out.m_x >= 0 && out.m_z >= 0 && ownRegion != gather::kNoRegion &&
            m_Handle->GetPathRegion(-1, FixedToInt(out.m_x), FixedToInt(out.m_z)) == ownRegion)
            return true;
    }
    return false;
}

void CPropertyAnimal::NextLook()
{
    // Empties the whole group, a waiting roam timer included.
    ClearEvents(kAnimalGroup);
    AddTimer(kLookMs, CMessageBlock(PMSG_ANIMAL_CHECKTHREAT, {}), false, kAnimalGroup);
}

void CPropertyAnimal::NextRoam()
{
    if (!RoamsInTheWild())
        return;
    AddTimer(kRoamPauseMs, CMessageBlock(PMSG_ANIMAL_ROAM, {}), false, kAnimalGroup);
}

void CPropertyAnimal::CheckThreat()
{
    if (m_Handle->GetStatus() != 0)
        return;
    // The watch radius is an eighth of the sight in cells, so a sight of 24 gives 3. The same
    // length serves as the flight distance.
    const Fixed r = IntToFixed(m_Handle->GetValues().GetCurrent(VALUE_SIGHT)) / 8;
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    HandlePtrList threats;
    if (grid) {
        MatchRule armed;
        armed.m_Mode = MM_HL_ENEMYLIST | MM_ANDALL | MM_CHECKPROPERTY;
        armed.m_PropertyId = PROPERTY_ATTACK;
        const CPoint2D at(m_Handle->GetPosX(), m_Handle->GetPosZ());
        grid->CollectInRange(threats, at, armed, r, m_Handle->GetHandleList(), false);
    }
    if (!threats.empty()) {
        // Set before roaming is stopped and the order issued; until EscapeDone clears it, roam
        // timers are ignored and no new look is scheduled.
        m_Escaping = true;
        StopRoaming();
        // Sums of Fixed positions are kept in 64 bits, because many threats far out on the map
        // could overflow 32.
        int64_t sx = 0, sz = 0;
        for (const CHandle* t : threats) {
            sx += t->GetPosX();
            sz += t->GetPosZ();
        }
        const int64_t n = static_cast<int64_t>(threats.size());
        // The animal flees from the average position: threats at x = 10 and x = 14 give a centre
        // at 12, and an animal at 15 on the same z runs towards larger x.
        const CPoint2D centre(static_cast<Fixed>(sx / n), static_cast<Fixed>(sz / n));
        const CPoint2D own(m_Handle->GetPosX(), m_Handle->GetPosZ());
        // Standing exactly on the centre leaves no direction, so angle 0 is taken.
        const Fixed away = centre.m_x == own.m_x && centre.m_z == own.m_z ? 0 : FixedNormalizeAngle(centre.AngleTo(own));
        CPoint2D goal;
        std::vector<CPoint2D> candidates;
        // The result is not tested: if no candidate fits, the animal heads for the last one tried,
        // and a failed walk ends in EscapeDone as well.
        FindPlace(own, r, away, goal, &candidates);
        SetDebugPoints(*m_Handle, std::move(candidates), kDebugCandidates);
        SetDebugPoints(*m_Handle, {centre}, kDebugThreatCentre);
        SetDebugPoints(*m_Handle, {own, goal}, kDebugStartAndGoal);
        LogDebug("Tier flieht vor %d nach (%d, %d)\n", static_cast<int32_t>(n), goal.m_x, goal.m_z);
        m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO_RUN, {goal.m_x, goal.m_z, -1, DIRECTION_NONE, -1, 1}),
                                    CMessageBlock(PMSG_ANIMAL_ESCAPEDONE, {}), HID_INVALID,
                                    CMessageBlock(PMSG_ANIMAL_ESCAPEFAILED, {}), HID_INVALID));
    }
    if (!m_Escaping)
        NextLook();
}

void CPropertyAnimal::EscapeDone()
{
    m_Escaping = false;
    // The refuge becomes the new home, so that roaming does not lead the animal back to the place
    // it fled from.
    m_Home = m_Handle->GetPos();
    // NextLook clears the group, so NextRoam has to follow it or its timer would be lost.
    NextLook();
    NextRoam();
}

void CPropertyAnimal::Roam()
{
    if (m_Handle->GetStatus() != 0) {
        // A busy animal does not roam now but tries again after the usual pause.
        if (RoamsInTheWild()) {
            ClearEvents(kAnimalGroup);
            NextRoam();
        }
        return;
    }
    // The draws in their fixed order: the distance first, then the angle.
    IGameContext* engine = GameContextOf(m_Handle);
    const int32_t first = engine ? engine->NextRandom() : 0;
    // Gives 1 to 6 cells: a draw of 13 has remainder 1 and yields 5, a remainder of 0 yields 6.
    const Fixed distance = IntToFixed(6 - first % 6);
    const int32_t second = engine ? engine->NextRandom() : 0;
    const Fixed angle = FixedNormalizeAngle(IntToFixed(second % 360));
    m_Roaming = true;
    CPoint2D goal;
    if (!FindPlace(CPoint2D(m_Home.m_x, m_Home.m_z), distance, angle, goal))
        return;
    // Arrival and failure both answer with PMSG_ANIMAL_ROAMDONE, so an unreachable goal still
    // leads to the next pause.
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {goal.m_x, goal.m_z, kRoamGoalRadius, DIRECTION_NONE, -1, 1}),
                                CMessageBlock(PMSG_ANIMAL_ROAMDONE, {}), HID_INVALID,
                                CMessageBlock(PMSG_ANIMAL_ROAMDONE, {}), HID_INVALID));
}

void CPropertyAnimal::RoamDone()
{
    // Answers to a roam that StopRoaming has already ended are ignored here.
    if (!m_Roaming)
        return;
    m_Roaming = false;
    if (RoamsInTheWild()) {
        ClearEvents(kAnimalGroup);
        NextRoam();
    }
}

bool CPropertyAnimal::SerializeMembers(CTextArchive& archive)
{
    // The effect names are saved along with the state, so a restored animal keeps them without
    // going through Init.
    archive.MemberFixedArray("m_AppearEffectName", m_AppearEffectName, 3, 0);
    archive.MemberFixedArray("m_DisapearEffectName", m_DisapearEffectName, 3, 0);
    archive.MemberInt("m_Type", m_Type, 0);
    archive.MemberFloat("m_Alpha", m_Alpha, 0);
    archive.MemberFloat("m_AlphaSpeed", m_AlphaSpeed, 0);
    archive.MemberBool("m_IsAggressive", m_IsAggressive, 0);
    archive.MemberBool("m_IsShy", m_IsShy, 0);
    archive.MemberBool("m_Escaping", m_Escaping, 0);
    archive.MemberBool("m_Roaming", m_Roaming, 0);
    archive.MemberBool("m_IsRoamer", m_IsRoamer, 0);
    archive.MemberBool("m_IsUnderwater", m_IsUnderwater, 0);
    return archive.MemberPoint3D("m_Home", m_Home, 0);
}
