#pragma once
// The crossing scenario of the crowd test and benchmark: two blocks of soldiers on the demo
// level, each unit ordered to the mirrored place in the other block, so that both blocks walk
// through each other. Measures per step what a crowd must not do (overlap for long, stand
// still with an order) and hashes every position of every step.
#include "behaviours/locomotion/PropPtToPtWalking.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "game/GameEngine.h"
#include "objects/ConfigValueStore.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace crowd {

inline constexpr GUID kSoldier = 5101;
// The walking tests' soldier speed (0.4 cells per tick), so that the scenario does not depend
// on the demo data's speed values.
inline constexpr int32_t kSpeedValue = 512;
inline constexpr int32_t kValueSpeed = 16;
inline constexpr int32_t kStepMs = 50;
// Units per handle list (the level's lists hold 1,000 objects, some of them its own).
inline constexpr int32_t kListCapacity = 900;
// A unit counts as arrived when its walk has ended this close to its goal.
inline constexpr Fixed kArrivedWithin = 2 * 4096;

struct Block {
    int32_t x0 = 0;  // first column
    int32_t z0 = 0;  // first row
    int32_t columns = 10;
};

struct Unit {
    HID hid = HID_INVALID;
    CPoint2D goal;
    Fixed radius = 0;
    CPoint2D last;
    int32_t stillRun = 0;
    bool arrived = false;
};

struct Stats {
    int32_t units = 0;
    int32_t arrived = 0;
    int32_t steps = 0;
    int32_t longestOverlap = 0;  // steps in a row some pair's centres lay closer than their radii
    int32_t longestStill = 0;    // steps in a row some unit with an order stood still
    int32_t overlapSteps = 0;    // pair-steps with an overlap, over the whole run
    uint64_t traceHash = 1469598103934665603ull;
};

class Crossing {
public:
    explicit Crossing(CGameEngine& engine) : m_Engine(engine), m_Manager(*engine.GetHandleManager()) {}

    // Puts perSide soldiers on the free cells of each block (column by column, one per cell),
    // the first side in lists 0, 2, ... and the second in 1, 3, ...; false when a block has
    // too few free cells.
    bool SetUp(int32_t perSide, const Block& a, const Block& b)
    {
        for (int32_t list : {CONFIG_DEFAULT_LIST, 0, 1, 2, 3})
            if (CValueArray* values = m_Manager.GetConfigStore().FindOwnData(list, kSoldier))
                if (CValueEntry* speed = values->Lookup(kValueSpeed))
                    speed->SetInt(kSpeedValue);
        std::vector<CPoint2D> cellsA = FreeCells(a, perSide), cellsB = FreeCells(b, perSide);
        if (static_cast<int32_t>(cellsA.size()) < perSide || static_cast<int32_t>(cellsB.size()) < perSide)
            return false;
        for (int32_t i = 0; i < perSide; ++i) {
            if (!Place(cellsA[static_cast<size_t>(i)], cellsB[static_cast<size_t>(i)], 2 * (i / kListCapacity)) ||
                !Place(cellsB[static_cast<size_t>(i)], cellsA[static_cast<size_t>(i)], 2 * (i / kListCapacity) + 1))
                return false;
        }
        return true;
    }

    // The second side gets its orders delaySteps after the first (0: both at once).
    void SetDelay(int32_t delaySteps) { m_Delay = delaySteps; }

    // One game tick of every object.
    void Step()
    {
        m_Manager.DoGameTick(kStepMs);
        m_Manager.DoGameTick(kStepMs);
    }

    // Runs until every unit has arrived or maxSteps passed; measure adds the per-step checks.
    Stats Run(int32_t maxSteps, bool measure)
    {
        Stats stats;
        stats.units = static_cast<int32_t>(m_Units.size());
        const size_t n = m_Units.size();
        std::vector<uint16_t> overlapRun(measure ? n * n : 0, 0);
        for (stats.steps = 0; stats.steps < maxSteps; ++stats.steps) {
            for (size_t i = 0; i < n; ++i)
                if (stats.steps == (i % 2 == 0 ? 0 : m_Delay) && !Order(m_Units[i]))
                    return stats;
            Step();
            if (!measure)
                continue;
            int32_t arrived = 0;
            for (Unit& u : m_Units) {
                CHandle* h = m_Manager.GetHandle(u.hid, false);
                const CPoint2D at = h ? CPoint2D(h->GetPos()) : u.last;
                for (int32_t v : {at.m_x, at.m_z})
                    for (int i = 0; i < 4; ++i) {
                        stats.traceHash ^= static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
                        stats.traceHash *= 1099511628211ull;
                    }
                if (!u.arrived && h && !h->HasStatus(STATUS_MOVE) && PointDistance(at, u.goal) <= kArrivedWithin)
                    u.arrived = true;
                const bool ordered = stats.steps >= (&u - m_Units.data()) % 2 * m_Delay;
                u.stillRun = ordered && !u.arrived && at == u.last ? u.stillRun + 1 : 0;
                stats.longestStill = std::max(stats.longestStill, u.stillRun);
                u.last = at;
                arrived += u.arrived ? 1 : 0;
            }
            for (size_t i = 0; i < n; ++i)
                for (size_t j = i + 1; j < n; ++j) {
                    const Unit &a = m_Units[i], &b = m_Units[j];
                    uint16_t& run = overlapRun[i * n + j];
                    if (PointDistance(a.last, b.last) < a.radius + b.radius) {
                        ++run;
                        ++stats.overlapSteps;
                        stats.longestOverlap = std::max<int32_t>(stats.longestOverlap, run);
                    } else {
                        run = 0;
                    }
                }
            stats.arrived = arrived;
            if (arrived == stats.units) {
                ++stats.steps;
                break;
            }
        }
        return stats;
    }

    const std::vector<Unit>& Units() const { return m_Units; }

    // Every unit's order at once, for a caller that steps the game itself (the benchmark).
    bool OrderAll()
    {
        for (const Unit& u : m_Units)
            if (!Order(u))
                return false;
        return true;
    }

private:
    std::vector<CPoint2D> FreeCells(const Block& block, int32_t count) const
    {
        const PathPlanner& planner = *m_Manager.World().GetPathPlanner();
        const int32_t plane = SoldierPlane();
        std::vector<CPoint2D> cells;
        for (int32_t i = 0; static_cast<int32_t>(cells.size()) < count && i < 8 * count; ++i) {
            const int32_t x = block.x0 + i % block.columns, z = block.z0 + i / block.columns;
            if (x < 0 || z < 0 || x >= m_Manager.GetLevelXSize() || z >= m_Manager.GetLevelZSize())
                break;
            if (planner.GetCellCost(x, z, plane) == 0)
                cells.emplace_back(IntToFixed(x) + 2048, IntToFixed(z) + 2048);
        }
        return cells;
    }

    // The soldiers walk on the first single-cell plane.
    static int32_t SoldierPlane() { return 0; }

    bool Order(const Unit& u)
    {
        CHandle* h = m_Manager.GetHandle(u.hid, false);
        const CMessageBlock order(PMSG_PTTOPT_FINDTO,
                                  {u.goal.m_x, u.goal.m_z, 0, walking::NO_DIRECTION, 5, walking::WALKFLAG_OWN});
        return h && h->IssueOrder(COrder(order));
    }

    bool Place(const CPoint2D& at, const CPoint2D& goal, int32_t list)
    {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION;
        request.guid = kSoldier;
        request.handleList = list;
        request.position = Vector3(FixedToFloat(at.m_x) * static_cast<float>(m_Manager.GetTileSize(0)), 0.0f,
                                   FixedToFloat(at.m_z) * static_cast<float>(m_Manager.GetTileSize(2)));
        CHandle* h = m_Manager.CreateHandle(request, "");
        if (!h)
            return false;
        Unit u;
        u.hid = h->GetHID();
        u.goal = goal;
        u.radius = h->GetColRadius();
        u.last = CPoint2D(h->GetPos());
        m_Units.push_back(u);
        return true;
    }

    CGameEngine& m_Engine;
    CHandleManager& m_Manager;
    std::vector<Unit> m_Units;
    int32_t m_Delay = 0;
};

} // namespace crowd
