// CPropertyPattern: the gate (open, close, lock, its passage cells), boiling pitch on attackers
// below the wall, a new wall rising out of the ground, and the game tick that drives them.
#include "behaviours/walls/PropertyPattern.h"

#include "core/Logger.h"
#include "core/Point3D.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"
#include "world/HeightMap.h"
#include "world/Pattern.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// Moves the gate's leaf and keeps the path cells in step with it, and runs the wall's slower
// processes from the game tick. Gate requests act at once through OnGate, which ends in
// UpdateGateCells. Pitch and rising are only started by their messages: OnPourPitch sets
// m_PechTimeout and OnRise sets m_Rise, and DoGameTick then counts both down, hitting units or
// lifting the pattern on the way.
constexpr int32_t kWallAllPlanes = -1;
constexpr int32_t kWallGateSound = 110;
constexpr int32_t kWallGateSoundFlags = 3;
constexpr int32_t kWallGateOutOfOrderInfo = 241;
constexpr int32_t kWallGateHudFlag = 4;
constexpr GUID kWallPitchGuid = 914;
constexpr int32_t kWallPitchStepMs = 100;
constexpr Fixed kWallPitchReach = 3 * 4096;
// Half a cell, as 4096 is one whole cell.
constexpr Fixed kWallPitchHeightBand = 2048;
constexpr uint32_t kWallPitchRuleMode = 0x6414;
constexpr int32_t kWallPitchRuleCode = 0x1010;
constexpr int32_t kWallRiseStep = 5;
} // namespace

int32_t CPropertyPattern::OnGateOpen(CMessageBlock& msg) { return OnGate(msg, false); }
int32_t CPropertyPattern::OnGateClose(CMessageBlock& msg) { return OnGate(msg, true); }

// The optional first parameter is a lock time in seconds: positive locks the gate in the requested
// state, negative unlocks, zero just moves it. The result is 1 when the leaf moved, else -1.
int32_t CPropertyPattern::OnGate(CMessageBlock& msg, bool close)
{
    const CPattern* pattern = GetPattern();
    const int32_t seconds = msg.Count() > 0 ? msg.Param(0) : 0;
    // Widened before multiplying: 3000000 seconds give 3000000000 ms, past the int32_t range. The
    // timer call below caps the value.
    const int64_t ms = int64_t(seconds) * 1000;
    // Taken before the lock is set, so that the locking request itself still gets through. Closing
    // with 30 finds old false and shuts the gate; a second close finds it true and is refused.
    const bool old = m_locked;
    const bool ignoreLeaf = IsGate() && pattern && pattern->m_NumSubTiles == 4;
    const bool standing = IsStanding(ignoreLeaf, false) == 1;
    // A lock already running is not extended, and no second timer is added.
    if (!m_locked && ms > 0 && standing) {
        // The lock's end repeats the request with -1, which unlocks.
        CMessageBlock later = msg;
        later.SetParam(0, -1);
        AddTimer(static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX)), later, false, OWN_TIMER_GROUP);
        m_locked = true;
    }
    if (ms < 0 && standing)
        m_locked = false;
    else if ((old || !standing) && close) {
        IGameContext* game = GameContextOf(m_Handle);
        CHandleManager* manager = m_Handle->GetHandleManager();
        // The message on screen is for the current player's own gate; the log line below is
        // written for every owner.
        if (game && manager && m_Handle->GetHandleList() == game->GetAktPlayerIndex())
            manager->GetEconomy().Feedback().ShowInfoMessageAtCell(kWallGateOutOfOrderInfo, m_Handle->GetPos().m_x >> 12,
                                                                   m_Handle->GetPos().m_z >> 12, 0);
        Logger().InfoObject(m_Handle->GetHID(), "Tor ist gerade ausser Funktion\n");
        return -1;
    }
    // The lock is handled before this test, so opening an already open gate for 30 seconds still
    // locks it although the answer is -1.
    if (!IsGate() || close == IsClosed() || !pattern)
        return -1;
    if (close)
        SetMatchBits(GATE_CLOSED);
    else
        ClearMatchBits(GATE_CLOSED);
    m_Handle->SetAnimation(close ? 1 : 0, 128.0f, false, true, false);
    if (CHandleManager* manager = m_Handle->GetHandleManager())
        manager->GetEconomy().Feedback().PlayActionSound3D(kWallGateSound, kWallGateSoundFlags,
                                                           m_Handle->GetWorldPos(m_Handle->GetPos()),
                                                           m_Handle->GetTypeGUID(), -1);
    // The cells take their state from IsClosed(), so the match bits have to be changed first.
    UpdateGateCells();
    Logger().InfoObject(m_Handle->GetHID(), "Mauertor %s\n", close ? "zu" : "offen");
    return 1;
}

// The passage is marked by the model's points frei01 and frei02; a missing one is skipped.
void CPropertyPattern::UpdateGateCells()
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    IGameContext* game = GameContextOf(m_Handle);
    if (!manager || !game)
        return;
    const bool closed = IsClosed();
    for (int32_t n = 1; n <= 2; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "frei%02d", n);
        Fixed x = 0, z = 0, y = 0;
        if (!m_Handle->GetDummyMapPos(name, x, z, y))
            continue;
        game->UpdatePathCell(kWallAllPlanes, x >> 12, z >> 12, closed);
        manager->Costs().SetBuildingGridCell(x >> 12, z >> 12, true, true);
    }
    // Flushed once after the loop, so that both cells are changed before the planner takes them
    // up.
    if (PathPlanner* planner = game->GetPathPlanner())
        planner->FlushDirtyRegion();
    manager->GetEconomy().RefreshHud(m_Handle->GetHandleList(), kWallGateHudFlag);
    if (CHeightMap* map = manager->World().GetHeightMap()) {
        // The handle is taken out and registered again, so that it is not entered twice.
        map->RemoveHID(m_Handle->GetHID());
        map->RegisterHandle(*m_Handle, true);
    }
}

CPoint3D CPropertyPattern::GetPitchPosition() const
{
    // TODO: the named point "siedendes_oel01" comes with the pattern render handle's model.
    return m_Handle->GetPos();
}

// Each pour uses up one unit of the player's pitch. The answer is 1 even when nothing is poured,
// and pouring again restarts the time instead of adding to it.
int32_t CPropertyPattern::OnPourPitch(CMessageBlock&)
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    const int32_t list = m_Handle->GetHandleList();
    if (!manager || !IsIntact() || manager->GetGuidGroups().GetGuidCount(list, kWallPitchGuid) < 1)
        return 1;
    manager->Guids().AddGuidCount(list, kWallPitchGuid, -1);
    m_PechTimeout = PITCH_MS;
    Logger().InfoObject(m_Handle->GetHID(), "Mauer giesst Pech\n");
    return 1;
}

void CPropertyPattern::HitWithPitch()
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    CSectorGrid* grid = manager ? manager->GetSectorGrid() : nullptr;
    if (!grid || !grid->IsInitialized())
        return;
    const CPoint3D at = GetPitchPosition();
    MatchRule rule;
    rule.m_Mode = kWallPitchRuleMode;
    rule.m_StatusMask = STATUS_ONWALL;
    rule.m_MatchCode = kWallPitchRuleCode;
    rule.m_PropertyId = 0;
    HandlePtrList hit;
    // The range search covers three cells around the pitch position; height is checked separately
    // below.
    grid->CollectInRange(hit, at, rule, kWallPitchReach, m_Handle->GetHandleList(), false);
    // The difference is taken in 64 bits so that it cannot overflow. With the wall at 3000, a unit
    // at 5000 is hit, while one at 5048 is exactly 2048 away and is spared.
    for (CHandle* unit : hit)
        if (std::abs(int64_t(unit->GetPos().m_y) - m_Handle->GetPos().m_y) < kWallPitchHeightBand)
            unit->SendMessage(CMessageBlock(PMSG_DIE_INFECT, {1, 1, 2}));
}

// The amount replaces what is left of an earlier rise. Zero or less starts nothing, so the
// completion steps in DoGameTick do not run either.
int32_t CPropertyPattern::OnRise(CMessageBlock& msg)
{
    if (!GetPattern())
        return -1;
    m_Rise = msg.Param(0);
    return 0;
}

void CPropertyPattern::DoGameTick(int32_t ms)
{
    // The load's own application of the upgrades is past: later ones apply again.
    m_StageLoaded = false;
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (CPattern* pattern = GetPattern(); pattern && m_Rise > 0) {
        // The last step is shortened so that m_Rise ends at exactly zero: 12 goes as 5, 5 and 2.
        const int32_t step = std::min(m_Rise, kWallRiseStep);
        m_Rise -= step;
        pattern->SetTransform(Vector3{pattern->m_Pos.x, pattern->m_Pos.y + static_cast<float>(step), pattern->m_Pos.z}, pattern->m_Rot);
        // Reached once per rise, in the tick that finishes it, so the wall is counted for its
        // player a single time.
        if (m_Rise == 0 && manager) {
            Logger().Info("Mauer %d fertig gebaut auf Burgfeld %d/%d\n", m_Handle->GetTypeGUID(), pattern->m_row,
                          pattern->m_col);
            if (CHeightMap* map = manager->World().GetHeightMap())
                map->RegisterHandle(*m_Handle, true);
            manager->Guids().AddGuidCount(m_Handle->GetHandleList(), m_Handle->GetTypeGUID(), 1);
        }
    }
    if (m_Handle->GetValues().GetCurrent(VALUE_HITPOINTS) != m_Hitpoints)
        UpdateDamage();
    // Runs in every tick while the wall is not intact; docked units that no longer exist are
    // skipped by the lookup.
    if (!IsIntact() && manager)
        for (int32_t hid : m_towerHIDs)
            if (CHandle* docked = manager->GetHandle(HID(hid), false))
                docked->SendMessage(CMessageBlock(PMSG_DIE, {}));
    // Counts a fixed 100 ms per tick, whatever ms says. The hit follows the subtraction, so a
    // remainder counts as a full step: 250 would give three hits.
    if (m_PechTimeout > 0) {
        m_PechTimeout -= kWallPitchStepMs;
        HitWithPitch();
    }
    ProcessEvents(ms);
}
