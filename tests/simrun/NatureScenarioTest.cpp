// The demo level's decorations: rocks block the cell they stand on, reeds and pebbles on the
// banks block nothing, and a rock taken away gives its cell back to the walkers.
#include "DemoLevelScenario.h"
#include "behaviours/gathering/PropertyNatur.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace nature_scenario {

// The ids must match the object types the demo level places: a wrong one makes its entry in the
// counts below read 0 and fails the test.
constexpr GUID kRock = 5601;
constexpr GUID kBoulder = 5602;
constexpr GUID kReeds = 5603;
constexpr GUID kPebbles = 5604;
constexpr int32_t kGroundPlane = 0;

class NatureScenario : public DemoLevelScenario {
protected:
    NatureScenario() : DemoLevelScenario("nature_scenario") {}
    CGameEngine& engine() { return *m_Run.GetGame(); }
    // Walks the neutral list from its first HID to the no-HID mark and keeps the handles that have
    // PROPERTY_NATUR. The pointers are raw, so don't use one after its handle is deleted.
    std::vector<CHandle*> Decorations()
    {
        std::vector<CHandle*> found;
        for (HID hid = hm().GetFirstHIDOfList(HANDLE_LIST_NEUTRAL); !IsNoHID(hid); hid = hm().Registry().NextHID(hid))
            if (CHandle* h = hm().GetHandle(hid, false); h && h->HasProperty(PROPERTY_NATUR, true))
                found.push_back(h);
        return found;
    }
    // Positions are fixed-point numbers in cell units: 12.5 lies in cell 12.
    static int32_t CellX(const CHandle* h) { return FixedToInt(h->GetPosX()); }
    static int32_t CellZ(const CHandle* h) { return FixedToInt(h->GetPosZ()); }
};

TEST_F(NatureScenario, RocksBlockTheirCellAndTheBanksDetailsBlockNothing)
{
    std::map<GUID, int32_t> counts;
    for (CHandle* h : Decorations()) {
        SCOPED_TRACE(::testing::Message() << "type " << h->GetTypeGUID() << " at " << CellX(h) << "," << CellZ(h));
        ++counts[h->GetTypeGUID()];
        EXPECT_FALSE(h->GetSelectable());
        // This flag is the expected answer below, so the test fails both for a rock that lets
        // walkers through and for reeds that stop them.
        const bool rock = h->GetTypeGUID() == kRock || h->GetTypeGUID() == kBoulder;
        EXPECT_GE(engine().GetTerrainHeightAt(h->GetPos()), engine().GetWaterLevel()) << "stands on dry ground";
        EXPECT_EQ(engine().IsCellBlocked(kGroundPlane, CellX(h), CellZ(h)), rock);
        if (rock) {
            EXPECT_TRUE(hm().Costs().GetBuildingGridCell(CellX(h), CellZ(h))) << "nothing is built on a rock";
        }
    }
    // Without these totals an empty list would pass the loop above unchecked.
    EXPECT_EQ(counts[kRock], 3);
    EXPECT_EQ(counts[kBoulder], 3);
    EXPECT_EQ(counts[kReeds], 5);
    EXPECT_EQ(counts[kPebbles], 2);
}

TEST_F(NatureScenario, ARockTakenAwayFreesItsCell)
{
    CHandle* rock = nullptr;
    for (CHandle* h : Decorations())
        if (h->GetTypeGUID() == kRock)
            rock = h;
    ASSERT_NE(rock, nullptr);
    // The cell is kept now because the handle must not be read after the deletion.
    const int32_t x = CellX(rock), z = CellZ(rock);
    // If the cell were never blocked, the last check would prove nothing.
    ASSERT_TRUE(engine().IsCellBlocked(kGroundPlane, x, z));
    hm().DeleteHandle(rock->GetHID());
    m_Run.Step();
    EXPECT_FALSE(engine().IsCellBlocked(kGroundPlane, x, z));
}

} // namespace nature_scenario
