/*
 * Runs a tower on a castle wall: its building or rising, repair, demolition stages and the units
 * registered on it. Other objects reach it through HandleMessage. UpdateDemolition turns changed
 * hit points into a stage, SetDemolition records it and passes it on to the wall pieces, and a
 * timer a second later lets ApplyDemolition show it. The wall pattern is looked up afresh from
 * m_PID at each use, so demolition does nothing until PMSG_TOWER_SET_PID has attached the tower.
 * Stage -1 means undamaged, the last stage a ruin whose cells are open to paths.
 */
#include "behaviours/walls/PropertyTower.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "engine/models/ModelGeometry.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "world/HeightMap.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"
#include "world/PatternObjectDef.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
constexpr uint32_t kTowerShowStatus = 0x400002;
constexpr uint32_t kTowerFinishedShowStatus = 3;
constexpr int32_t kTowerOwnTimerGroup = 128;
constexpr int32_t kTowerShowStageDelayMs = 1000;
constexpr uint32_t kTowerBuildTimeValue = 13;
constexpr int32_t kTowerBuildTimeScale = 10;
constexpr int32_t kTowerRiseStep = 5;
// Map positions have 4096 units to a cell, as the shifts by 12 in Init show, so this is one and a
// half cells.
constexpr Fixed kTowerSideOffset = 6144;
constexpr int32_t kTowerRasterPointsMax = 10;
// World units of battlements above the walk on a tower's top.
constexpr float kTowerBattlementHeight = 75.0f;
constexpr int32_t kTowerRepairInfo = 8;
constexpr uint32_t kTowerRepairInfoFlags = 0x3010000;
constexpr GUID kTowerUpgradeGuids[] = {9180, 9185, 9580, 9585, 9980, 9985};
} // namespace

// An attached tower frees its cells, sends its units a retry message and tells the wall. The exit
// cell is freed separately because Init takes it in the building grid even before the tower has a
// wall.
CPropertyTower::~CPropertyTower()
{
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!manager)
        return;
    if (m_PID != -1) {
        SetRasterCells(false, true);
        RetryAll(false);
        if (CHandle* wall = WallHandle())
            wall->SendMessage(CMessageBlock(PMSG_PATTERN_TOWER_GONE, {static_cast<int32_t>(m_Handle->GetHID())}));
    }
    if (m_FFBDummy[0] != -1)
        manager->Costs().SetBuildingGridCell(m_FFBDummy[0], m_FFBDummy[1], false, false);
}

// Reserves the exit cell and derives the per-step values for BuildStep. handleList picks the owner
// whose costs and build time apply; flag true gives a tower that counts as finished at once.
bool CPropertyTower::Init(const CValueArray* values, int32_t handleList, bool flag)
{
    InitFromValues(values);
    m_Handle->SetShowStatus(kTowerShowStatus);
    m_Handle->SetSelectable(true);
    CHandleManager* manager = m_Handle->GetHandleManager();
    CPoint3D exit;
    if (manager && m_Handle->GetDummyPoint("ausgang", exit)) {
        const int32_t x = exit.m_x >> 12, z = exit.m_z >> 12;
        m_FFBDummy[0] = x;
        m_FFBDummy[1] = z;
        manager->Costs().SetBuildingGridCell(x, z, true, false);
        // Only the building grid is taken here; the path cell stays open until SetRasterCells
        // blocks it when the tower is attached.
        if (IGameContext* game = GameContextOf(m_Handle))
            game->UpdatePathCell(-1, x, z, false);
        m_RasterPoints.emplace_back(x, z);
    }
    int32_t costs[PLAYER_RESOURCE_COUNT] = {};
    if (IGameContext* game = GameContextOf(m_Handle))
        if (const CPlayer* player = game->GetPlayer(handleList))
            player->GetCostsFixed(m_Handle->GetTypeGUID(), costs);
    const int32_t buildTime = manager ? manager->GetConfigStore().GetConfigValue(handleList, m_Handle->GetTypeGUID(), kTowerBuildTimeValue) : 0;
    // At least 1, since the divisions below use it. A configured 30 gives 300 steps.
    m_BuildTime = std::max(1, buildTime * kTowerBuildTimeScale);
    m_BuildCounter = m_BuildTime;
    for (int32_t i = 0; i < 5; ++i)
        m_CostPerStep[i] = costs[i] / m_BuildTime;
    // The added 1 makes up for the division's remainder, so m_BuildTime steps at rate 100 add up
    // to at least the full value.
    m_HitpointsPerStep = VALUE_FRACTION_FULL / m_BuildTime + 1;
    if (flag)
        m_BuildFinished = true;
    return true;
}

CPattern* CPropertyTower::GetWallPattern() const
{
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    return manager && m_PID > 0 ? manager->Castle().PatternEngine().FindPattern(m_PID) : nullptr;
}

// Null unless the pattern's tower entry carries this very handle's HID, so a tower cannot change
// an entry that belongs to another handle.
CPatternEntrance* CPropertyTower::GetTowerPattern() const
{
    CPattern* pattern = GetWallPattern();
    CPatternEntrance* tower = pattern && pattern->m_TID != 0 ? pattern->GetTowerPattern() : nullptr;
    return tower && tower->m_HID == static_cast<int32_t>(m_Handle->GetHID()) ? tower : nullptr;
}

// Stages run from 0 to this count less one. Without an attached tower the count is 0.
int32_t CPropertyTower::StageCount() const
{
    const CPatternEntrance* tower = GetTowerPattern();
    const CPatternObject* object = tower ? tower->GetTowerObject() : nullptr;
    return object && object->GetDef() ? object->GetDef()->GetDemolitionCount() : 0;
}

CHandle* CPropertyTower::WallHandle() const
{
    const CPattern* pattern = GetWallPattern();
    CHandleManager* manager = m_Handle->GetHandleManager();
    return pattern && manager ? manager->GetHandle(HID(pattern->m_HID), false) : nullptr;
}

// A model 375 high with a vertical tile size of 100 gives 3 cells, or 12288 in fixed point. Models
// lower than the battlements give 0.
Fixed CPropertyTower::TopHeight() const
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    const ModelGeometry* model = m_Handle->GetGeometry();
    if (!GetTowerPattern() || !manager || !model)
        return 0;
    // The model's height less the battlements, in vertical cells above the ground it stands on
    // (its model starts at the ground).
    const float height = model->m_Bounds.m_Corners[7].y - model->m_Bounds.m_Corners[0].y - kTowerBattlementHeight;
    return std::max<Fixed>(FloatToFixed(height / static_cast<float>(std::max(manager->GetTileSize(1), 1))), 0);
}

// Damage shows only below 25 percent, and with two or more stages the rounding leaves the last one
// to 0 percent alone. With 4 stages, 24 gives 12 * 1 / 100 = 0, 10 gives 180 / 100 = 1, 1 gives
// 288 / 100 = 2 and 0 gives 300 / 100 = 3.
int32_t CPropertyTower::StageOfPercent(int32_t percent, int32_t stages)
{
    return percent > 24 ? -1 : (stages * 4 - 4) * (25 - percent) / 100;
}

int32_t CPropertyTower::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_TOWER_REGISTER:
        return -1; // the battlement test needs the model (see the header)
    case PMSG_TOWER_UNREGISTER: {
        const auto it = std::find_if(m_Registrations.begin(), m_Registrations.end(),
                                     [&](const PatternRegistration& r) { return r.hid == msg.Param(0); });
        if (it == m_Registrations.end())
            return -1;
        m_Registrations.erase(it);
        return 0;
    }
    case PMSG_TOWER_GET_STAIRS_POS: {
        Fixed x = m_Handle->GetPos().m_x, z = m_Handle->GetPos().m_z, y = 0;
        m_Handle->GetDummyMapPos("Aufgang01", x, z, y);
        msg.SetParam(0, x);
        msg.SetParam(1, z);
        return 0;
    }
    case PMSG_TOWER_HIT:
        if (!GetTowerPattern() || !m_BuildFinished)
            return -1;
        return UpdateDemolition();
    case PMSG_TOWER_WALLPOINT:
        return TopHeight();
    case PMSG_TOWER_IS_FREE: {
        CMessageBlock engine(PMSG_TOWER_GET_SIEGEENGINE, {});
        return m_curDemolition == -1 && m_BuildFinished && HandleMessage(engine) == -1 ? 1 : 0;
    }
    case PMSG_TOWER_GET_SIEGEENGINE: {
        CHandleManager* manager = m_Handle->GetHandleManager();
        // Registrations without a handle are dropped first, and the whole list when there is no
        // manager, so the loop below may use the manager and the handle without a test.
        std::erase_if(m_Registrations, [&](const PatternRegistration& r) { return !manager || !manager->GetHandle(HID(r.hid), false); });
        for (const PatternRegistration& r : m_Registrations)
            if (manager->GetHandle(HID(r.hid), false)->HasProperty(PROPERTY_SIEGE_ENGINE, true))
                return r.hid;
        return -1;
    }
    case PMSG_TOWER_APPLY_DEMOLITION:
        // The stage now, not the one the timer was set for: timers of quick changes run out
        // together and in no order a stage could rely on.
        return ApplyDemolition(m_curDemolition);
    case PMSG_TOWER_SET_DEMOLITION:
        return SetDemolition(msg.Param(0));
    case PMSG_TOWER_SET_PID: {
        m_PID = msg.Param(0);
        if (m_PID == -1)
            return 1;
        CPatternEntrance* tower = GetTowerPattern();
        if (!tower)
            return 0;
        // The stage comes from the pattern and the hit points are fitted to it, not the other way
        // round, so attaching to a damaged pattern keeps its damage. A tower in its last stage
        // does not block its cells.
        m_curDemolition = tower->GetObjectDemolitionStage();
        SetHitpointsFromStage();
        if (m_curDemolition + 1 != StageCount())
            SetRasterCells(true, true);
        if (CHandleManager* manager = m_Handle->GetHandleManager())
            if (CHeightMap* map = manager->World().GetHeightMap())
                map->RegisterHandle(*m_Handle, true);
        return 0;
    }
    case PMSG_TOWER_GET_DEMOLITION:
        return m_curDemolition;
    case PMSG_TOWER_GET_RASTER_POINTS: {
        // Each point takes two parameters: a message with room for 6 gets at most 3 points, and
        // its length is then set to the 2 * n parameters really filled.
        const int32_t room = std::min(msg.Count() / 2, kTowerRasterPointsMax);
        const int32_t n = std::min(room, static_cast<int32_t>(m_RasterPoints.size()));
        for (int32_t i = 0; i < n; ++i) {
            msg.SetParam(2 * i, m_RasterPoints[size_t(i)].m_x);
            msg.SetParam(2 * i + 1, m_RasterPoints[size_t(i)].m_z);
        }
        msg.Words()[1] = 2 * n; // the answer's length
        return 0;
    }
    case PMSG_TOWER_BUILD_STEP:
        return BuildStep(msg.Param(0));
    case PMSG_TOWER_MOVE_REGISTERED: {
        CHandleManager* manager = m_Handle->GetHandleManager();
        const std::vector<PatternRegistration> moved = std::exchange(m_Registrations, {});
        for (const PatternRegistration& r : moved)
            if (CHandle* unit = manager ? manager->GetHandle(HID(r.hid), false) : nullptr) {
                const CPoint3D& at = unit->GetPos();
                unit->SetPosition(CPoint3D(CPoint2D(WrapAdd(at.m_x, msg.Param(0)), WrapAdd(at.m_z, msg.Param(2))),
                                           WrapAdd(at.m_y, msg.Param(1))),
                                  false, false);
                unit->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_RETRY, {}));
            }
        return 1;
    }
    case PMSG_TOWER_GET_SIDE_POS: {
        const CPoint3D& own = m_Handle->GetPos();
        // Picks the side facing the given point. For a tower at x 40960 and a point at x 20480
        // with equal z, dx is 20480 and the answer is x 34816. Exact diagonals go to the z axis.
        // The 64 bits keep the difference from overflowing.
        const int64_t dx = int64_t(own.m_x) - msg.Param(0), dz = int64_t(own.m_z) - msg.Param(1);
        Fixed x = own.m_x, z = own.m_z;
        if (std::abs(dz) < dx)
            x = own.m_x - kTowerSideOffset;
        else if (std::abs(dz) < -dx)
            x = own.m_x + kTowerSideOffset;
        else if (dz < std::abs(dx))
            z = own.m_z + kTowerSideOffset;
        else
            z = own.m_z - kTowerSideOffset;
        msg.SetParam(0, x);
        msg.SetParam(1, z);
        return 1;
    }
    case PMSG_TOWER_RISE: {
        if (!GetWallPattern())
            return -1;
        // Sinks the tower by this many world units; DoGameTick lifts it back step by step.
        m_Rise = msg.Param(0);
        const Vector3 world = m_Handle->GetWorldPos(m_Handle->GetPos());
        m_Handle->SetWorldPosition(Vector3{world.x, world.y - static_cast<float>(m_Rise), world.z}, false);
        return 0;
    }
    case PMSG_TOWER_GET_PID:
        return m_PID;
    default:
        return -1;
    }
}

// Runs every tick but works only when the hit points differ from m_Hitpoints, the value last
// judged. A stage set by other means therefore stands until the next damage or repair.
int32_t CPropertyTower::UpdateDemolition()
{
    if (!GetTowerPattern() || !m_BuildFinished)
        return -1;
    const CHandleValues& values = m_Handle->GetValues();
    const int32_t hp = values.GetCurrent(VALUE_HITPOINTS);
    if (hp == m_Hitpoints)
        return 0;
    m_Hitpoints = hp;
    const int32_t max = values.GetMax(VALUE_HITPOINTS);
    int32_t percent = max == 0 ? 100 : static_cast<int32_t>(int64_t(hp) * 100 / max);
    // Rounding down must not ruin a standing tower: 3 of 1000 hit points would be 0 percent, the
    // last stage.
    if (percent == 0 && hp > 0)
        percent = 1;
    return SetDemolition(StageOfPercent(percent, StageCount()));
}

// Fits the hit points to the current stage, from 25 percent at stage 0 to none at the last. With 4
// stages, stage 1 gives 25 - 25 / 3 = 17 percent. An undamaged tower is left as it is, and fewer
// than two stages give 100 instead of a division by 0.
void CPropertyTower::SetHitpointsFromStage()
{
    if (m_curDemolition < 0)
        return;
    const int32_t n = StageCount();
    const int32_t percent = n <= 1 ? 100 : 25 - m_curDemolition * 25 / (n - 1);
    CHandleValues& values = m_Handle->GetValues();
    values.SetCurrent(VALUE_HITPOINTS, static_cast<int32_t>(int64_t(values.GetMax(VALUE_HITPOINTS)) * percent / 100));
    // StageOfPercent would read the 17 percent of stage 1 as stage 0. Recording the value here
    // keeps the next tick from judging it anew.
    m_Hitpoints = values.GetCurrent(VALUE_HITPOINTS);
}

// Makes the stage current at once but leaves showing it to the timer, then pulls the wall pieces
// along. Returns -1, with the stage unchanged, when the tower is not attached.
int32_t CPropertyTower::SetDemolition(int32_t stage)
{
    if (stage == m_curDemolition)
        return 0;
    CHandle* wall = WallHandle();
    const CPattern* pattern = GetWallPattern();
    if (!GetTowerPattern() || !pattern || !wall)
        return -1;
    AddTimer(kTowerShowStageDelayMs, CMessageBlock(PMSG_TOWER_APPLY_DEMOLITION, {stage}), false, kTowerOwnTimerGroup);
    // Has to be worked out before m_curDemolition is overwritten below.
    const bool rebuild = stage < m_curDemolition;
    if (!rebuild)
        if (CHandleManager* manager = m_Handle->GetHandleManager())
            manager->GetEconomy().Feedback().PlayActionSound3D(101, 35, m_Handle->GetWorldPos(m_Handle->GetPos()),
                                                               m_Handle->GetTypeGUID(), -1);
    m_curDemolition = stage;
    if (stage <= 0 && !rebuild)
        return 0;
    // The wall pieces under the tower follow, three of their stages per stage of the tower.
    const int32_t n = StageCount();
    // The tower's last stage maps to a piece's last. For 4 tower stages and a piece with 8, stage
    // 3 gives 8 - 1 = 7, stage 2 gives 8 - 4 = 4 and stage 1 gives 8 - 7 = 1.
    const int32_t offset = (stage - (n - 1)) * 3 - 1;
    for (int32_t i = 0; i < pattern->m_NumSubTiles; ++i) {
        const int32_t d = wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_PIECE_STAGE, {i}));
        int32_t e = pattern->GetPieceDemolitionStageCount(i) + offset;
        if (rebuild) {
            // A rebuild only lowers a piece's stage, and a result below -1 becomes -1, undamaged.
            // Damage only raises it, except in the tower's last stage, where a piece gets the
            // computed stage whatever it had.
            if (std::min(e, d) < -1)
                e = -1;
            else if (e >= d)
                continue;
        } else if (stage < n - 1 && e <= d) {
            continue;
        }
        // Still possible here: an undamaged piece whose result was cut to -1, or a piece already
        // in its last stage under a ruined tower.
        if (e == d)
            continue;
        wall->SendMessage(CMessageBlock(PMSG_PATTERN_SET_PIECE_STAGE, {i, e}));
        wall->SendMessage(CMessageBlock(PMSG_PATTERN_RESET_PIECE_HITPOINTS, {i}));
        wall->SendMessage(CMessageBlock(PMSG_PATTERN_SPREAD_DAMAGE, {i, e}));
    }
    return 0;
}

// Brings cells, units, pattern and height map in line with the stage. The pattern entry holds the
// stage shown so far until SetObjectDemolitionStage, so the test for leaving the ruin has to come
// before that call.
int32_t CPropertyTower::ApplyDemolition(int32_t stage)
{
    CPatternEntrance* tower = GetTowerPattern();
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (!tower || !manager)
        return -1;
    const int32_t n = StageCount();
    if (stage == n - 1) {
        if (tower->m_EntranceIndex != -1 && tower->m_EntranceHID != 0)
            manager->KillHandle(HID(tower->m_EntranceHID));
        // Paths may cross the ruin, yet its cells stay taken in the building grid.
        SetRasterCells(false, false);
    } else if (tower->GetObjectDemolitionStage() == n - 1) {
        SetRasterCells(true, true);
    }
    if (stage != -1)
        RetryAll(true);
    tower->SetObjectDemolitionStage(stage);
    if (CHeightMap* map = manager->World().GetHeightMap()) {
        map->RemoveHID(m_Handle->GetHID());
        map->RegisterHandle(*m_Handle, true);
    }
    Logger().InfoObject(m_Handle->GetHID(), "Turm zeigt Stufe %d\n", stage);
    return 0;
}

// Does one step at rate percent, first of construction, later of repair. Returns 1 if the step did
// something, 0 when the tower is whole or its owner cannot pay.
int32_t CPropertyTower::BuildStep(int32_t rate)
{
    CHandleValues& values = m_Handle->GetValues();
    if (!m_BuildFinished) {
        --m_BuildCounter;
        values.AddFraction(VALUE_HITPOINTS, static_cast<int32_t>(int64_t(rate) * m_HitpointsPerStep / 100));
        if (m_BuildCounter <= 0) {
            m_Handle->SetBuildProgress(1.0f);
            values.AddFraction(VALUE_HITPOINTS, static_cast<int32_t>(int64_t(rate) * m_HitpointsPerStep / 100));
            m_Handle->SetShowStatus(kTowerFinishedShowStatus);
            // Set before UpdateDemolition, which refuses an unfinished tower.
            m_BuildFinished = true;
            UpdateDemolition();
            m_Handle->AddGuidCount(1);
            m_Handle->AddMakingGuidCount(m_Handle->GetTypeGUID(), -1);
        } else {
            // Not shown below 0.1: with 300 steps the first 30 share that value, and step 150
            // shows 0.5.
            m_Handle->SetBuildProgress(std::max(0.1f, 1.0f - static_cast<float>(m_BuildCounter) / static_cast<float>(m_BuildTime)));
        }
        return 1;
    }
    if (values.IsFull(VALUE_HITPOINTS))
        return 0;
    IGameContext* game = GameContextOf(m_Handle);
    CPlayer* player = game ? game->GetPlayer(m_Handle->GetHandleList()) : nullptr;
    // Repair runs at a quarter of the rate, for price and hit points alike: rate 100 pays 25
    // percent of a step's costs for 25 percent of its hit points.
    const int32_t percent = rate / 4;
    if (player && player->FindShortResourcePercent(m_CostPerStep, percent) != -1) {
        if (CHandleManager* manager = m_Handle->GetHandleManager())
            manager->GetEconomy().Feedback().ShowInfoMessageAtCell(kTowerRepairInfo, m_Handle->GetRasterPos().x,
                                                                   m_Handle->GetRasterPos().y, kTowerRepairInfoFlags);
        Logger().InfoObject(m_Handle->GetHID(), "Nicht genug resourcen zum weiterreparieren!\n");
        return 0;
    }
    if (player)
        player->PayPercent(m_CostPerStep, percent);
    values.AddFraction(VALUE_HITPOINTS, static_cast<int32_t>(int64_t(percent) * m_HitpointsPerStep / 100));
    UpdateDemolition();
    return 1;
}

// Blocks or opens the tower's cells for paths, and with grid true also in the building grid. The
// planner's dirty region is flushed once, after all cells have changed.
void CPropertyTower::SetRasterCells(bool blocked, bool grid)
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    IGameContext* game = GameContextOf(m_Handle);
    if (!manager || !game)
        return;
    for (const CPoint2D& cell : m_RasterPoints) {
        game->UpdatePathCell(-1, cell.m_x, cell.m_z, blocked);
        if (grid)
            manager->Costs().SetBuildingGridCell(cell.m_x, cell.m_z, blocked, false);
    }
    if (PathPlanner* planner = game->GetPathPlanner())
        planner->FlushDirtyRegion();
}

// Empties the list before sending, since a unit may unregister itself in answer. Units whose
// handles no longer exist are passed over.
void CPropertyTower::RetryAll(bool fall)
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    const std::vector<PatternRegistration> units = std::exchange(m_Registrations, {});
    for (const PatternRegistration& r : units)
        if (CHandle* unit = manager ? manager->GetHandle(HID(r.hid), false) : nullptr)
            unit->SendMessage(CMessageBlock(fall ? PMSG_PATTERNWALKING_FALL : PMSG_PATTERNWALKING_RETRY, {}));
}

void CPropertyTower::DoGameTick(int32_t ms)
{
    if (m_Rise > 0 && GetWallPattern()) {
        // The last step is cut to what is left: a rise of 12 takes 5, 5 and 2, so m_Rise ends at
        // exactly 0 and the completion below runs once.
        const int32_t step = std::min(m_Rise, kTowerRiseStep);
        m_Rise -= step;
        const Vector3 world = m_Handle->GetWorldPos(m_Handle->GetPos());
        m_Handle->SetWorldPosition(Vector3{world.x, world.y + static_cast<float>(step), world.z}, false);
        if (m_Rise == 0) {
            m_BuildFinished = true;
            if (CHandleManager* manager = m_Handle->GetHandleManager()) {
                // Registered at its final height. A risen tower is counted here and not in
                // BuildStep, which goes straight to repair once m_BuildFinished is set.
                if (GetTowerPattern())
                    if (CHeightMap* map = manager->World().GetHeightMap())
                        map->RegisterHandle(*m_Handle, true);
                manager->Guids().AddGuidCount(m_Handle->GetHandleList(), m_Handle->GetTypeGUID(), 1);
            }
        }
    }
    UpdateDemolition();
    ProcessEvents(ms);
}

void CPropertyTower::ApplyUpgrades(const std::vector<GUID>& upgrades)
{
    // TODO: the tower model's upgrade variants are the pattern render handle's; the level is
    // counted already so that the hit points follow the stage again.
    int32_t level = -1;
    // Ends as the number of known upgrades found less one, so -1 means none.
    for (GUID guid : kTowerUpgradeGuids)
        if (std::find(upgrades.begin(), upgrades.end(), guid) != upgrades.end())
            ++level;
    if (level >= 0 && GetTowerPattern()) {
        SetHitpointsFromStage();
        UpdateDemolition();
    }
}

// GetTowerPattern is no help here: it compares with the handle's own HID, while the entry may
// still carry the old one. Without this rewrite the tower would no longer find its entry.
void CPropertyTower::OnOwnerChange(HID oldHID, HID newHID)
{
    CPattern* pattern = GetWallPattern();
    CPatternEntrance* tower = pattern && pattern->m_TID != 0 ? pattern->GetTowerPattern() : nullptr;
    if (tower && tower->m_HID == static_cast<int32_t>(oldHID))
        tower->m_HID = static_cast<int32_t>(newHID);
}

bool CPropertyTower::SerializeMembers(CTextArchive& archive)
{
    archive.MemberList("m_Registrations", m_Registrations, 0);
    archive.MemberInt("m_PID", m_PID, 0);
    archive.MemberInt("m_curDemolition", m_curDemolition, 0);
    archive.MemberList("m_RasterPoints", m_RasterPoints, 0);
    archive.MemberIntArray("m_FFBDummy", m_FFBDummy, 2, 0);
    archive.MemberBool("m_BuildFinished", m_BuildFinished, 0);
    archive.MemberInt("m_BuildCounter", m_BuildCounter, 0);
    archive.MemberInt("m_BuildTime", m_BuildTime, 0);
    archive.MemberInt("m_Rise", m_Rise, 0);
    archive.MemberInt("m_Hitpoints", m_Hitpoints, 0);
    // m_HitpointsPerStep is not stored but derived again as in Init, after its divisor has been
    // lifted to at least 1.
    if (archive.IsLoading()) {
        m_BuildTime = std::max(1, m_BuildTime);
        m_HitpointsPerStep = VALUE_FRACTION_FULL / m_BuildTime + 1;
        // Blocks the cells anew, which needs the raster points loaded above; those of a ruin are
        // left out.
        if (GetTowerPattern() && m_curDemolition + 1 != StageCount())
            SetRasterCells(true, true);
    }
    return true;
}
