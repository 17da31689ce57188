// Castle lots changing hands: the level script's hand-over passes the lot's main building at
// once and the lot with its walls at the next tick, leaving the other buildings to their owner;
// a captured building's lot goes at the next tick too and takes the old owner's buildings on and
// around it with it, the headquarters excepted. A game saved between the mark and the tick
// carries the hand-over out after loading.
#include "objects/CommandTestWorld.h"

#include "core/TextArchive.h"
#include "support/ArchiveText.h"
#include "support/GameFolder.h"
#include "support/LogCapture.h"
#include "world/CastleTemplates.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleStatus.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/WallLineTools.h"

#include <gtest/gtest.h>

namespace {
constexpr int32_t kOld = 0;
constexpr int32_t kNew = 1;
constexpr int32_t kLotX = 12, kLotZ = 39, kRows = 3, kColumns = 4;
constexpr int32_t kOtherLotX = 30;
constexpr GUID kMainBuilding = 1290; // a castle's main building (0x10003800)
constexpr GUID kWorkshop = 1291;     // a castle building (0x10000000)
constexpr GUID kHeadquarters = 1500;
// Objects that count for their player stand finished.
constexpr uint32_t kFinished = CREATE_COUNTS_FOR_PLAYER;

// The demo types with a castle's main building and workshop, and headquarters that count as
// castle buildings.
std::string CastleTypes()
{
    std::string text = ReadDemoFile("data/gifcon/property.ini");
    const std::string hq = "GUID 1500\nNAME Haupthaus\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 571392";
    const size_t at = text.find(hq);
    if (at != std::string::npos)
        text.replace(at, hq.size(), "GUID 1500\nNAME Haupthaus\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 269006848");
    text += "\nGUID 1290\nNAME Burghaus\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 268449792\n";
    text += "\nGUID 1291\nNAME Werkstatt\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 268435456\n";
    return text;
}

struct HandOverWorld : CommandWorld {
    GameFolder game{"lot-hand-over"};
    ScopedWorkingFolder inside{game.Scratch().Absolute()};

    explicit HandOverWorld(bool withCastle = true)
    {
        world.PrepareLevel(CastleTypes());
        for (GUID guid : {kMainBuilding, kWorkshop, kHeadquarters})
            world.SetDefaults(guid, {{14, 800}});
        for (int32_t slot : {kOld, kNew}) {
            hm().Castle().Lots().SetupLot(slot, slot, slot == kOld ? kLotX : kOtherLotX, kLotZ, kRows, kColumns);
            CCastlePlanner& planner = *hm().Castle().Lots().GetLot(slot)->planner;
            planner.SetEngine(&hm().Castle().PatternEngine());
            AddNationTemplates(planner, hm().Castle().PatternEngine(), 0);
        }
        hm().Castle().Lots().SetLineToolInitialized(true);
        if (!withCastle)
            return;
        // A wall along the old owner's top row, standing.
        for (int32_t column : {0, 2, 2}) {
            const int32_t x = kLotX + 3 * column + 1, z = kLotZ - 2;
            Run(kOld, {PCMD_LINE_TOOL, kOld, x, z, WALL_TOOL_LINE, x * kTestTile, z * kTestTile});
        }
        Run(kOld, {PCMD_BUILD_CASTLE_PLAN, kOld});
        main = world.Create(kMainBuilding, kOld, kLotX + 4, kLotZ - 6, kFinished)->GetHID();
        workshop = world.Create(kWorkshop, kOld, kLotX + 9, kLotZ - 7, kFinished)->GetHID();
        beside = world.Create(kWorkshop, kOld, kLotX - 2, kLotZ - 5, kFinished)->GetHID();
        afar = world.Create(kWorkshop, kOld, kLotX - 6, kLotZ - 5, kFinished)->GetHID();
        headquarters = world.Create(kHeadquarters, kOld, kLotX + 7, kLotZ - 3, kFinished)->GetHID();
        world.TickCycle();
    }
    int32_t Owner(int32_t slot) { return hm().Castle().Lots().GetLot(slot)->owner; }
    // The lists of the walls on the old owner's lot.
    std::vector<int32_t> WallLists()
    {
        std::vector<int32_t> lists;
        const CCastlePlanner& planner = *hm().Castle().Lots().GetLot(kOld)->planner;
        for (int32_t column = 0; column < kColumns; ++column)
            if (const CPattern* p = hm().Castle().PatternEngine().FindPattern(planner.GetMatrixCell(0, column)))
                if (const CHandle* wall = hm().GetHandle(HID(p->m_HID), false))
                    lists.push_back(wall->GetHandleList());
        return lists;
    }
    // Whether the object of the type still stands in the list (not dying).
    bool Stands(GUID guid, int32_t list, int32_t cx, int32_t cz)
    {
        for (int32_t slot = 0; slot < hm().Registry().GetCapacity(list); ++slot)
            if (const CHandle* h = hm().Registry().InSlot(list, slot))
                if (h->GetTypeGUID() == guid && h->GetRasterPos().x == cx && h->GetRasterPos().y == cz)
                    return !h->HasStatus(STATUS_DIED);
        return false;
    }

    HID main = HID_NONE, workshop = HID_NONE, beside = HID_NONE, afar = HID_NONE, headquarters = HID_NONE;
};
} // namespace

TEST(LotHandOver, TheScriptsHandOverPassesTheMainBuildingAtOnceAndTheLotAndItsWallsAtTheNextTick)
{
    HandOverWorld w;
    ASSERT_TRUE(w.world.ready);
    ASSERT_EQ(w.WallLists(), (std::vector<int32_t>{kOld, kOld, kOld}));
    w.hm().Castle().TransferLot(kOld, kNew);
    w.hm().ProcessMoveList();
    EXPECT_TRUE(w.Stands(kMainBuilding, kNew, kLotX + 4, kLotZ - 6)) << "the main building goes at once";
    EXPECT_EQ(w.Owner(kOld), kOld) << "the lot waits for the tick";
    EXPECT_EQ(w.WallLists(), (std::vector<int32_t>{kOld, kOld, kOld}));
    w.world.TickCycle();
    EXPECT_EQ(w.Owner(kOld), kNew);
    EXPECT_EQ(w.WallLists(), (std::vector<int32_t>{kNew, kNew, kNew}));
    EXPECT_EQ(w.hm().Castle().Lots().LineToolAssimilate(), 0);
    for (int32_t t = 0; t < 5; ++t)
        w.world.TickCycle();
    EXPECT_TRUE(w.Stands(kWorkshop, kOld, kLotX + 9, kLotZ - 7)) << "the other buildings keep their owner";
    EXPECT_TRUE(w.Stands(kHeadquarters, kOld, kLotX + 7, kLotZ - 3));
    // A player who has a main building of the type already sends the next one to the neutral list.
    w.world.Create(kMainBuilding, kNew, kOtherLotX + 4, kLotZ - 6, kFinished);
    w.world.Create(kMainBuilding, kOld, kLotX - 6, kLotZ - 9, kFinished);
    w.hm().Castle().TransferLot(kNew, kOld);
    w.hm().ProcessMoveList();
    EXPECT_TRUE(w.Stands(kMainBuilding, HANDLE_LIST_NEUTRAL, kOtherLotX + 4, kLotZ - 6));
    w.world.TickCycle();
    EXPECT_EQ(w.Owner(kNew), kOld);
    // A hand-over to a player without a lot changes nothing.
    w.hm().Castle().TransferLot(kOld, 5);
    w.world.TickCycle();
    EXPECT_EQ(w.Owner(kOld), kNew);
}

TEST(LotHandOver, ACapturedLotTakesTheOldOwnersBuildingsOnAndAroundItExceptTheHeadquarters)
{
    HandOverWorld w;
    // Two marks of one tick: the later new owner wins.
    w.hm().Castle().AssimilateLotAt(kLotX + 4, kLotZ - 6, 3);
    w.hm().Castle().AssimilateLotAt(kLotX + 1, kLotZ - 1, kNew);
    // A cell beside every lot marks nothing.
    w.hm().Castle().AssimilateLotAt(kLotX - 1, kLotZ - 1, 4);
    EXPECT_EQ(w.hm().Castle().Lots().LineToolAssimilate(), 1 << kOld);
    for (int32_t t = 0; t < 20; ++t)
        w.world.TickCycle();
    EXPECT_EQ(w.Owner(kOld), kNew);
    EXPECT_EQ(w.WallLists(), (std::vector<int32_t>{kNew, kNew, kNew}));
    EXPECT_FALSE(w.Stands(kMainBuilding, kOld, kLotX + 4, kLotZ - 6));
    EXPECT_FALSE(w.Stands(kWorkshop, kOld, kLotX + 9, kLotZ - 7));
    EXPECT_FALSE(w.Stands(kWorkshop, kOld, kLotX - 2, kLotZ - 5)) << "two cells beside the lot";
    EXPECT_TRUE(w.Stands(kWorkshop, kOld, kLotX - 6, kLotZ - 5)) << "farther off";
    EXPECT_TRUE(w.Stands(kHeadquarters, kOld, kLotX + 7, kLotZ - 3));
}

TEST(LotHandOver, AGameSavedBetweenTheMarkAndTheTickHandsTheLotOverAfterLoading)
{
    const auto save = [](CHandleManager& hm) {
        return SaveArchiveText([&](CTextArchive& a) { a.Member("m_HandleManager", hm, 0); });
    };
    HandOverWorld played;
    played.hm().Castle().AssimilateLotAt(kLotX + 1, kLotZ - 1, kNew);
    const std::string text = save(played.hm());
    EXPECT_NE(text.find("m_LineToolAssimilate"), std::string::npos);

    HandOverWorld loaded(false);
    LogCapture log;
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_HandleManager", loaded.hm(), 0); }))
        << log.All();
    EXPECT_EQ(loaded.hm().Castle().Lots().LineToolAssimilate(), 1 << kOld);
    EXPECT_EQ(loaded.hm().Castle().Lots().LineToolNewOwners()[kOld], kNew);
    EXPECT_EQ(save(loaded.hm()), text);
    for (HandOverWorld* w : {&played, &loaded})
        for (int32_t t = 0; t < 20; ++t)
            w->world.TickCycle();
    EXPECT_EQ(loaded.Owner(kOld), kNew);
    EXPECT_EQ(loaded.WallLists(), (std::vector<int32_t>{kNew, kNew, kNew}));
    EXPECT_FALSE(loaded.Stands(kWorkshop, kOld, kLotX + 9, kLotZ - 7));
    EXPECT_EQ(save(loaded.hm()), save(played.hm()));
}
