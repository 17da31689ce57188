// A multi-part building watches its ground: a hostile object there makes it neutral, and the
// player whose objects alone stand there takes it, parts and all. Contested ground keeps it
// neutral until one side leaves.
#include "objects/ObjectTestWorld.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"
#include "world/SectorGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace building_capture_test {

constexpr int32_t kMasterX = 10, kPartX = 14, kRow = 10;
constexpr int32_t kOutsideX = 30;
constexpr uint32_t kAsleep = 0x40000;

struct CaptureWorld : ObjectTestWorld {
    CHandle* master = nullptr;
    CHandle* part = nullptr;
    std::vector<CHandle*> units;

    // Two houses of list 0, the second one the first one's part unless alone.
    explicit CaptureWorld(bool withPart)
    {
        master = Create(GUID_HOUSE, 0, kMasterX, kRow, CREATE_COUNTS_FOR_PLAYER);
        part = Create(GUID_HOUSE, 0, kPartX, kRow, CREATE_COUNTS_FOR_PLAYER);
        CMessageBlock list = CMessageBlock::WithCount(PMSG_BUILDING_SETSLAVELIST, withPart ? 2 : 1);
        list.SetParam(0, withPart ? 1 : 0);
        if (withPart)
            list.SetParam(1, int32_t(part->GetHID()));
        master->SendMessage(list);
    }
    static CPropertyBuilding& Of(const CHandle* h)
    {
        return *dynamic_cast<CPropertyBuilding*>(h->GetProperty(PROPERTY_BUILDING));
    }
    // A soldier of list, made away from the building and then put between the houses, so that
    // its status counts when it enters.
    CHandle* Enter(int32_t list, bool asleep)
    {
        CHandle* unit = Create(GUID_SOLDIER, list, kOutsideX, kRow + int32_t(units.size()) * 2);
        if (!unit)
            return nullptr;
        if (asleep)
            unit->SetStatus(kAsleep, true);
        unit->SetWorldPosition(Vector3((kMasterX + 2 + 0.5f) * kTestTile, 0.0f, (kRow + 0.5f) * kTestTile), true);
        units.push_back(unit);
        return unit;
    }
    void Leave(size_t index)
    {
        units[index]->SetWorldPosition(
            Vector3((kOutsideX + 0.5f) * kTestTile, 0.0f, (kRow + 10 + int32_t(index) + 0.5f) * kTestTile), true);
    }
    // Game time: each object is ticked with 100 ms at every second step.
    void Run(int32_t ms)
    {
        for (int32_t t = 0; t < ms; t += 50) {
            hm().DoGameTick(100);
            hm().ProcessMoveList();
        }
    }
};

TEST(BuildingCapture, TheGroundsOccupantsDecideWhoHoldsTheBuilding)
{
    struct Entrant {
        int32_t list;
        bool asleep;
    };
    struct Phase {
        int32_t ms;
        std::vector<size_t> leaving;  // indices of entrants that walk away first
        int32_t holder;               // the list of both houses afterwards
    };
    struct Row {
        const char* name;
        bool withPart;
        std::vector<Entrant> entrants;
        std::vector<Phase> phases;
    };
    const Row rows[] = {
        {"an enemy alone makes it neutral, then takes it",
         true, {{1, false}}, {{300, {}, 8}, {1500, {}, 8}, {1500, {}, 1}, {3000, {}, 1}}},
        {"the owner's own soldier changes nothing", true, {{0, false}}, {{3000, {}, 0}}},
        {"an enemy asleep does not count", true, {{1, true}}, {{3000, {}, 0}}},
        {"a building without parts keeps no watch", false, {{1, false}}, {{3000, {}, 0}}},
        {"two enemies contest it until one leaves",
         true, {{1, false}, {2, false}}, {{300, {}, 8}, {5000, {}, 8}, {2500, {0}, 2}}},
        {"it stays neutral while the owner's soldier stands with the enemy, until it leaves",
         true, {{0, false}, {1, false}}, {{300, {}, 8}, {5000, {}, 8}, {2500, {0}, 1}}},
        {"an enemy gone before the check leaves it neutral",
         true, {{1, false}}, {{300, {}, 8}, {5000, {0}, 8}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CaptureWorld w(row.withPart);
        ASSERT_TRUE(w.ready && w.master && w.part);
        if (row.withPart) {
            const BuildingRect& r = CaptureWorld::Of(w.master).GetCheckAreaRect();
            EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
                      (std::vector<int32_t>{kMasterX, kRow, kPartX, kRow}));
            EXPECT_NE(CaptureWorld::Of(w.master).GetCheckAreaID(), -1);
        } else {
            EXPECT_EQ(CaptureWorld::Of(w.master).GetCheckAreaID(), -1);
        }
        for (const Entrant& e : row.entrants)
            ASSERT_NE(w.Enter(e.list, e.asleep), nullptr);
        int32_t elapsed = 0;
        for (const Phase& phase : row.phases) {
            for (size_t i : phase.leaving)
                w.Leave(i);
            w.Run(phase.ms);
            elapsed += phase.ms;
            EXPECT_EQ(w.master->GetHandleList(), phase.holder) << "master after " << elapsed << " ms";
            EXPECT_EQ(w.part->GetHandleList(), row.withPart ? phase.holder : 0) << "part after " << elapsed << " ms";
        }
        // The links survive the changes of hands.
        if (row.withPart) {
            const CIntList& parts = CaptureWorld::Of(w.master).GetSlaveBuildings();
            ASSERT_EQ(parts.GetCount(), 1);
            EXPECT_EQ(*parts.begin(), int32_t(w.part->GetHID()));
            EXPECT_EQ(CaptureWorld::Of(w.part).GetMasterBuilding(), w.master->GetHID());
        }
    }
}

TEST(BuildingCapture, TheTakerWatchesForItsOwnEnemiesAfterwards)
{
    CaptureWorld w(true);
    ASSERT_TRUE(w.ready);
    LogCapture log;
    ASSERT_NE(w.Enter(1, false), nullptr);
    w.Run(3000);
    ASSERT_EQ(w.master->GetHandleList(), 1);
    EXPECT_TRUE(log.Contains("wird neutral"));
    EXPECT_TRUE(log.Contains("erobert von Liste 1"));
    // A second later the watch is back, now against list 1's enemies: list 0's soldier.
    w.Run(1000);
    const int32_t key = CaptureWorld::Of(w.master).GetCheckAreaID();
    ASSERT_NE(key, -1);
    const CArea* area = w.hm().GetSectorGrid()->GetArea(key);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetPlayer(), 1);
    EXPECT_EQ(area->GetCount(), 0) << "its own soldier is no intruder";
    ASSERT_NE(w.Enter(0, false), nullptr);
    w.Run(300);
    EXPECT_EQ(w.master->GetHandleList(), 8);
}

TEST(BuildingCapture, TheWatchIsSavedAndASavegameWithoutItStillLoads)
{
    CaptureWorld w(true);
    ASSERT_TRUE(w.ready);
    CPropertyBuilding& master = CaptureWorld::Of(w.master);
    const int32_t key = master.GetCheckAreaID();
    ASSERT_NE(key, -1);
    const std::string saved = SaveObject(master);
    for (const char* member : {"<m_CheckAreaRect>", "<m_CheckAreaID>", "<m_CheckAreaMatch>"})
        EXPECT_NE(saved.find(member), std::string::npos) << member;

    // Loaded back, the area the grid kept is used again; nothing new is registered.
    ASSERT_TRUE(LoadObject(saved, master));
    EXPECT_EQ(master.GetCheckAreaID(), key);
    EXPECT_EQ(SaveObject(master), saved);

    // An older savegame has none of the three: the part loads without a watch.
    CPropertyBuilding& part = CaptureWorld::Of(w.part);
    std::string old = SaveObject(part);
    for (const char* member : {"m_CheckAreaRect", "m_CheckAreaID", "m_CheckAreaMatch"}) {
        const std::string open = std::string("<") + member + ">";
        const size_t from = old.find(open);
        ASSERT_NE(from, std::string::npos) << member;
        // The member ends at the closing tag that balances its opening one.
        size_t at = from + open.size();
        for (int depth = 1; depth > 0; ++at) {
            if (old.compare(at, 3, "</>") == 0) {
                --depth;
                at += 2;
            } else if (old[at] == '<') {
                ++depth;
            }
        }
        old.erase(from, at - from);
    }
    ASSERT_EQ(old.find("m_CheckArea"), std::string::npos);
    ASSERT_TRUE(LoadObject(old, part));
    EXPECT_EQ(part.GetCheckAreaID(), -1);
}

TEST(BuildingCapture, TheWatchEntersTheChecksumDumpAfterTheCreationFlag)
{
    CaptureWorld w(true);
    ASSERT_TRUE(w.ready);
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    CaptureWorld::Of(w.master).SerializeChecksum(archive);
    const std::string dump(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    const size_t loading = dump.find("<m_IsLoading>"), rect = dump.find("<m_CheckAreaRect>"),
                 key = dump.find("<m_CheckAreaID>"), explode = dump.find("<m_IsExplode>");
    ASSERT_NE(rect, std::string::npos);
    ASSERT_NE(key, std::string::npos);
    EXPECT_LT(loading, rect);
    EXPECT_LT(rect, key);
    EXPECT_LT(key, explode);
    EXPECT_EQ(dump.find("m_CheckAreaMatch"), std::string::npos) << "the filter is saved, not summed";
}

} // namespace building_capture_test
