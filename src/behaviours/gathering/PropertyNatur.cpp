#include "behaviours/gathering/PropertyNatur.h"

#include "behaviours/combat/PestCloudParticle.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleType.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <memory>

namespace {
constexpr uint32_t kNaturSizeValue = 60001;
constexpr uint32_t kNaturMatchValue = 60002;
constexpr uint32_t kNaturShowStatus = 3;
// Footprint kind handed to the grid marking.
constexpr int32_t kNaturSnapKind = 3;
constexpr float kNaturAnimSpeed = 128.0f;
constexpr int32_t kNaturSightValue = 18;
constexpr int32_t kNaturViewFlags = 3;
constexpr int32_t kNaturPestEveryMs = 5000;
constexpr int32_t kNaturPestCloudMs = 50000;
constexpr int32_t kNaturTimerGroup = 128;
constexpr int32_t kNaturTickMs = 100;
constexpr const char* kPestTimeMember = "m_PestPropTime";
constexpr const char* kPestTimersMember = "m_PestTimers";
constexpr const char* kPestEventsMember = "m_PestEvents";
constexpr Fixed kFlagReach = 4 * 4096;
constexpr int32_t kFlagTakenByMe = 228;
constexpr int32_t kFlagTakenByList = 220;
constexpr uint32_t kFlagMessageFlags = 0x10000;
} // namespace

bool CPropertyNatur::BlocksPathsOnLand() const
{
    const IGameContext* engine = GameContextOf(m_Handle);
    return m_Handle->IsObjectBlockPath() && engine &&
           engine->GetTerrainHeightAt(m_Handle->GetPos()) >= engine->GetWaterLevel();
}

CPropertyNatur::~CPropertyNatur()
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner ? owner->GetHandleManager() : nullptr;
    const IGameContext* engine = hm ? GameContextOf(hm) : nullptr;
    // While the game shuts down the engine has let go of its manager: nothing to give back.
    if (!engine || engine->GetHandleManager() != hm || !hm->World().GetPathPlanner() || !BlocksPathsOnLand())
        return;
    owner->SnapToGrid(m_NaturSize, kNaturSnapKind, false, true, 0);
}

bool CPropertyNatur::Init(const CValueArray* values, int32_t handleList, bool)
{
    m_MatchInt = values ? values->GetInt(kNaturMatchValue) : 0;
    m_NaturSize = values ? values->GetInt(kNaturSizeValue) : 0;
    m_Handle->SetShowStatus(kNaturShowStatus);
    const bool block = HasMatchBits(kBlockingCode);
    if (BlocksPathsOnLand())
        m_Handle->SnapToGrid(m_NaturSize, kNaturSnapKind, block, true, 1);
    else if (block)
        m_Handle->SnapToGrid(m_NaturSize, kNaturSnapKind, true, false, 1);
    m_Handle->UpdateWorldMatrix();
    m_Handle->SetSelectable(false);
    if (HasMatchBits(kAnimatedCode))
        m_Handle->SetAnimation(0, kNaturAnimSpeed, false, true, false);
    // The effects on the model's dummies come from the world's effects, which dress every
    // object with a model when it is first drawn (only at a particle quality above 1).
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (hm && HasMatchBits(kViewSourceCode))
        hm->GetFog().AddTempView(FixedToInt(m_Handle->GetPosX()), FixedToInt(m_Handle->GetPosZ()),
                        m_Handle->GetValues().GetCurrent(kNaturSightValue), -1, -1, false, kNaturViewFlags);
    if (HasMatchBits(kFlagCode)) {
        m_Timer = kFlagCheckMs;
        if (handleList == HANDLE_LIST_NEUTRAL)
            m_Handle->SetColorID(kUnheldColour);
        if (hm)
            hm->Guids().ChangeFlagsCounter(handleList, true);
    }
    if (HasMatchBits(kPlagueSourceCode)) {
        // Only the lists that are not ticked need the ticks on demand: in a ticked list the
        // object would tick twice a cycle and let its clouds go twice as often.
        if (hm && (handleList == HANDLE_LIST_TREES || handleList == HANDLE_LIST_RESOURCES))
            hm->Registry().AddOnDemand(m_Handle->GetHID());
        AddTimer(kNaturPestEveryMs, CMessageBlock(PMSG_NATUR_PEST, {}), true, kNaturTimerGroup);
    }
    return true;
}

bool CPropertyNatur::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_NaturSize", m_NaturSize, 0);
    archive.MemberInt("m_Timer", m_Timer, 0);
    if (!archive.IsLoading()) {
        // A plague source's clouds keep their beat over a save: its timer goes with it.
        if (HasMatchBits(kPlagueSourceCode)) {
            SerializeTimers(archive, kPestTimeMember, kPestTimersMember, kPestEventsMember, 0);
        }
        return true;
    }
    // The record leaves the match word out: it comes from the type again, as at Init, or a
    // loaded game would part from the one that went on.
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (const CHandleType* type = hm ? hm->GetTypeCatalog().GetHandleType(m_Handle->GetTypeGUID()) : nullptr)
        if (const HandleTypeEntry* entry = type->FindProperty(PROPERTY_NATUR, 0xFFFFFFFFu); entry && entry->values)
            m_MatchInt = entry->values->GetInt(kNaturMatchValue);
    if (BlocksPathsOnLand())
        m_Handle->SnapToGrid(m_NaturSize, kNaturSnapKind, false, true, 1);
    if (HasMatchBits(kPlagueSourceCode)) {
        if (archive.HasMember(kPestEventsMember)) {
            SerializeTimers(archive, kPestTimeMember, kPestTimersMember, kPestEventsMember, -1);
        } else {
            // An older record keeps no timer: the source starts its five seconds anew.
            AddTimer(kNaturPestEveryMs, CMessageBlock(PMSG_NATUR_PEST, {}), true, kNaturTimerGroup);
        }
    }
    return true;
}

int32_t CPropertyNatur::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_NATUR_CHECK_FLAG:
        CheckFlag();
        return 1;
    case PMSG_NATUR_PEST:
        if (CHandleManager* hm = m_Handle->GetHandleManager())
            hm->Services().AddParticle(std::make_unique<CPestCloudParticle>(hm, m_Handle->GetPos(), kNaturPestCloudMs), 0);
        return 1;
    default:
        return -1;
    }
}

void CPropertyNatur::DoGameTick(int32_t ms)
{
    ProcessEvents(ms);
    if (m_Timer > 0) {
        m_Timer -= kNaturTickMs;
        if (m_Timer <= 0) {
            CheckFlag();
            m_Timer = kFlagCheckMs;
        }
    }
}

void CPropertyNatur::CheckFlag()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid)
        return;
    const CPoint2D at(m_Handle->GetPosX(), m_Handle->GetPosZ());
    MatchRule units;
    units.m_Mode = MM_ANDALL | MM_CHECKPROPERTY;
    units.m_PropertyId = PROPERTY_WALKING;
    const int32_t colour = m_Handle->GetColorID();
    const int32_t holder = colour == kUnheldColour ? HANDLE_LIST_NEUTRAL : hm->Services().FindPlayerByColor(colour);
    if (colour != kUnheldColour) {
        MatchRule guards = units;
        guards.m_Mode |= MM_HL_MYLIST;
        if (grid->FindNearest(at, guards, kFlagReach, holder, Fixed(-1)))
            return;
    }
    CHandle* taker = grid->FindNearest(at, units, kFlagReach, m_Handle->GetHandleList(), Fixed(-1));
    if (!taker || taker->GetColorID() == colour)
        return;
    const int32_t list = taker->GetHandleList();
    m_Handle->SetColorID(taker->GetColorID());
    hm->Guids().ChangeFlagsCounter(holder, false);
    hm->Guids().ChangeFlagsCounter(list, true);
    const int32_t message = list == hm->GetLocalPlayer() ? kFlagTakenByMe : kFlagTakenByList + list;
    hm->GetEconomy().Feedback().ShowInfoMessageAtCell(message, FixedToInt(at.m_x), FixedToInt(at.m_z), kFlagMessageFlags);
}
