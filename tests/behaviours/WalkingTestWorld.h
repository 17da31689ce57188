#pragma once
// A level for the walking tests: the demo types with walking speeds, cells that can be blocked
// on every path plane, and an observer unit whose recording behaviour receives the replies of
// walk orders.
#include "behaviours/locomotion/PropPtToPtWalking.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "game/GameEngine.h"
#include "objects/HandleManagerWorld.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "world/TerrainGround.h"

#include <cstdint>
#include <string>

namespace walk_test {

// "Geschwindigkeit" of the test soldier: 512 / 1280 = 0.4 cells per tick (1638 raw).
inline constexpr int32_t kSoldierSpeedValue = 512;
inline constexpr Fixed kSoldierSpeed = 1638;
// Sight of the test soldier, so that the units it attacks are visible to its player.
inline constexpr int32_t kSoldierSight = 18;
inline constexpr int32_t kReplyProperty = PROPERTY_BOND_SLAVE;
inline constexpr int32_t kArrived = 7 * 256 + kReplyProperty;
inline constexpr int32_t kGaveUp = 8 * 256 + kReplyProperty;
inline constexpr Fixed kDeg = 4096;
inline constexpr int32_t kStepMs = 50;
inline constexpr int32_t kSingleCellPlanes = 0x3;  // planes 0 and 1

inline Fixed Cells(double v) { return static_cast<Fixed>(v * 4096.0); }

class WalkingTestWorld {
public:
    WalkingTestWorld()
    {
        world.SetDefaults(GUID_SOLDIER,
                          {{13, 30}, {14, 120}, {16, kSoldierSpeedValue}, {18, kSoldierSight}, {19, 12}, {22, 1}, {28, 100}});
        world.SetDefaults(GUID_WORKER, {{14, 60}, {16, kSoldierSpeedValue}, {17, 10}, {22, 1}, {28, 100}});
        planner().BuildPlanes(PATH_MASK_ALL);
        observer = world.Create(GUID_WORKER, 1, 60, 60);
        replies = world.Record(observer, kReplyProperty);
    }
    CHandleManager& hm() { return world.hm(); }
    // One game tick of every object: the manager ticks half of the objects per 50 ms step.
    void Round()
    {
        hm().DoGameTick(kStepMs);
        hm().DoGameTick(kStepMs);
    }
    PathPlanner& planner() { return *hm().World().GetPathPlanner(); }

    CHandle* Soldier(int32_t cx, int32_t cz) { return world.Create(GUID_SOLDIER, 1, cx, cz); }
    static CPropPtToPtWalking& Walk(CHandle* unit)
    {
        return *static_cast<CPropPtToPtWalking*>(unit->GetProperty(PROPERTY_WALKING));
    }

    // Blocks the single-cell planes; the flush derives the large ones and the regions.
    void Block(int32_t x, int32_t z) { BlockRect(x, z, x, z); }
    void BlockRect(int32_t x0, int32_t z0, int32_t x1, int32_t z1)
    {
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t x = x0; x <= x1; ++x)
                planner().SetCell(kSingleCellPlanes, x, z, true);
        planner().FlushDirtyRegion();
    }
    bool IsBlocked(Fixed x, Fixed z) { return planner().GetCellCost(FixedToInt(x), FixedToInt(z), 0) != 0; }

    // Flat ground at height over the whole map, the water at waterLevel, every tile of one
    // catalogue texture with the given TEX_BITS.
    bool LayGround(float height, float waterLevel, int32_t texBits)
    {
        CTerrainGround& terrain = *world.engine.GetGround();
        if (!terrain.SetDimensions(kTestMapSize, kTestMapSize, kTestTile, kTestTile, kTestMapSize, 1))
            return false;
        for (int32_t z = 0; z <= kTestMapSize; ++z)
            for (int32_t x = 0; x <= kTestMapSize; ++x)
                terrain.GetVertex(x, z)->m_Position.y = height;
        terrain.Water().m_Level = waterLevel;
        world.engine.GetProjectCatalog().LoadText("PROJECTFILE 1.0\nTEX_NAME \"Boden\"\nTEX_GUID " +
                                                  std::to_string(kGroundTexture) + "\nTEX_BITS " +
                                                  std::to_string(texBits) + "\n");
        for (int32_t z = 0; z < kTestMapSize; ++z)
            for (int32_t x = 0; x < kTestMapSize; ++x)
                terrain.GetTile(x, z)->m_TextureGUID = kGroundTexture;
        return true;
    }
    static constexpr int32_t kGroundTexture = 7001;

    // An order to unit with the replies going to the observer.
    COrder Order(CMessageBlock msg)
    {
        return COrder(std::move(msg), CMessageBlock(kArrived, {}), observer->GetHID(), CMessageBlock(kGaveUp, {}),
                      observer->GetHID());
    }
    int32_t Count(int32_t id) const
    {
        int32_t n = 0;
        for (const JournalEntry& e : world.journal)
            n += e.what == "msg" && e.id == id ? 1 : 0;
        return n;
    }

    ObjectTestWorld world;
    CHandle* observer = nullptr;
    CRecordingProperty* replies = nullptr;
};

} // namespace walk_test
