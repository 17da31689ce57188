// The computer player's castle template on the castle level: the demo's template fits the east
// lot, its command lays the template's patterns out as the lot's plan (the cells of the wall
// standing there already are left alone), and the build command gives each its rising wall
// object; the AI's questions read the laid-out template back.
#include "LevelTestSupport.h"

#include "ai/KIGameHandler.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManagerCastle.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "behaviours/Property.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/WallLineTools.h"

#include <gtest/gtest.h>

namespace demo_castle_template_test {

constexpr const char* kBurgtal = "data/levels/multiplayer/burgtal.lvl";
constexpr int32_t kEast = 1;
constexpr int32_t kWallRow = 4;

bool RunCommand(CHandleManager& hm, const std::vector<int32_t>& words)
{
    CMessageBlock block = CMessageBlock::WithCount(words[0], static_cast<int32_t>(words.size()) - 1);
    for (size_t i = 1; i < words.size(); ++i)
        block.SetParam(static_cast<int32_t>(i - 1), words[i]);
    return hm.Commands().ExecuteCommandFrom(block, kEast, true, true);
}

TEST(DemoLevelCastleTemplate, TheEastsTemplateIsLaidOutAsItsPlanAndBuiltAsRisingWalls)
{
    GameFolder folder("demo_castle_template");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kBurgtal);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    ASSERT_TRUE(engine.ReadCastleTemplates());
    CHandleManager& hm = *engine.GetHandleManager();
    hm.Castle().InitPlanners();
    CHandleManagerCastle& castle = hm.Castle();
    const CastleLot* lot = castle.Lots().GetLot(kEast);
    ASSERT_TRUE(lot && lot->planner);
    const CCastlePlanner& planner = *lot->planner;
    ASSERT_EQ(planner.GetRows(), 5);
    ASSERT_EQ(planner.GetColumns(), 6);

    // 17 x 14 cells fit 6 x 5 castle cells lying, not standing on end.
    CHandleManagerCastle::TemplateChoice choice;
    ASSERT_TRUE(castle.ChooseCastleTemplate(kEast, 0, 7, choice));
    EXPECT_EQ(choice.index, 0);
    EXPECT_EQ(choice.left, lot->originX);
    EXPECT_EQ(choice.bottom, lot->originZ);
    EXPECT_EQ(choice.right - choice.left, 17);
    EXPECT_FALSE(castle.ChooseCastleTemplate(kEast, 1, 0, choice));
    EXPECT_FALSE(castle.ChooseCastleTemplate(4, 0, 0, choice)) << "no lot";

    const int32_t standingWall = planner.GetMatrixCell(kWallRow, 0);
    ASSERT_NE(standingWall, 0) << "the level's wall down the lot's west edge";
    RunCommand(hm, {PCMD_PATTERN_COMMAND, kEast, 0, 0});
    const std::vector<int32_t>& plan = castle.Lots().AddPatternLists()[kEast];
    ASSERT_EQ(plan.size(), 4u);
    for (int32_t column = 1; column <= 4; ++column) {
        const CPattern* p = castle.PatternEngine().FindPattern(planner.GetMatrixCell(kWallRow, column));
        ASSERT_NE(p, nullptr) << column;
        EXPECT_EQ(p->m_GUID, column == 3 ? 6070 : 6000) << column;
        EXPECT_EQ(p->m_HID, 0) << "planned, not built";
    }
    EXPECT_EQ(planner.GetMatrixCell(kWallRow, 0), standingWall);
    EXPECT_GT(hm.GetConfigStore().GetConfigValue(kEast, CASTLE_PLAN_GUID, 10), 0) << "the plan has its price";

    // The tower entry names the second piece and the stairs of its tower.
    GUID tower = 0;
    int32_t pid = 0, entrance = 0;
    ASSERT_TRUE(castle.GetTemplatePatternInfo(kEast, 0, 0, 0, 0, tower, pid, entrance));
    EXPECT_EQ(tower, 1790 + 1000 * engine.GetPlayer(kEast)->GetNationID());
    EXPECT_EQ(pid, planner.GetMatrixCell(kWallRow, 2));
    EXPECT_EQ(entrance, 1);
    EXPECT_FALSE(castle.GetTemplatePatternInfo(kEast, 0, 0, 1, 0, tower, pid, entrance));

    engine.GetPlayer(kEast)->AddResource(RESOURCE_STONE, 1000);
    engine.GetPlayer(kEast)->AddResource(RESOURCE_GOLD, 1000);
    ASSERT_TRUE(RunCommand(hm, {PCMD_BUILD_CASTLE_PLAN, kEast}));
    EXPECT_TRUE(plan.empty());
    for (int32_t column = 1; column <= 4; ++column) {
        const CPattern* p = castle.PatternEngine().FindPattern(planner.GetMatrixCell(kWallRow, column));
        ASSERT_NE(p, nullptr);
        const CHandle* wall = hm.GetHandle(HID(p->m_HID), false);
        ASSERT_NE(wall, nullptr) << column;
        EXPECT_EQ(wall->GetHandleList(), kEast);
        EXPECT_GT(const_cast<CHandle*>(wall)->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})), 0) << "rising";
    }
}

// The template's frame is laid from the player's main building (building bits 0x100038): with
// one standing on the lot where the template's reference building lies (9 cells in, 7 up, here
// one cell further each way) the frame follows it; a main building off the lot, where the demo's
// keeps stand, leaves no template that fits.
TEST(DemoLevelCastleTemplate, TheFrameIsLaidFromTheMainBuildingAndNoneFitsOneOffTheLot)
{
    GameFolder folder("demo_castle_template_anchor");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kBurgtal);
    CGameEngine& engine = game.engine;
    ASSERT_TRUE(engine.ReadCastleTemplates());
    CHandleManager& hm = *engine.GetHandleManager();
    hm.Castle().InitPlanners();
    CHandleManagerCastle& castle = hm.Castle();
    const CastleLot& lot = *castle.Lots().GetLot(kEast);
    constexpr int32_t kMainBuildingBits = 0x10003800;
    auto mainBuildingAt = [&](int32_t x, int32_t z) {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_COUNTS_FOR_PLAYER;
        request.guid = 5202;
        request.handleList = kEast;
        request.position = Vector3((float(x) + 0.5f) * float(hm.GetTileSize(0)), 0.0f,
                                   (float(z) + 0.5f) * float(hm.GetTileSize(2)));
        CHandle* keep = hm.CreateHandle(request, "");
        if (keep && keep->GetProperty(PROPERTY_BUILDING))
            keep->GetProperty(PROPERTY_BUILDING)->SetMatchBits(kMainBuildingBits);
        return keep;
    };
    CHandleManagerCastle::TemplateChoice choice;
    ASSERT_TRUE(castle.ChooseCastleTemplate(kEast, 0, 0, choice));
    EXPECT_EQ(choice.left, lot.originX) << "the demo's keeps carry no main-building bits: the lot origin";

    CHandle* keep = mainBuildingAt(lot.originX + 10, lot.originZ - 8);
    ASSERT_NE(keep, nullptr);
    ASSERT_TRUE(castle.ChooseCastleTemplate(kEast, 0, 0, choice));
    EXPECT_EQ(choice.left, lot.originX + 1);
    EXPECT_EQ(choice.bottom, lot.originZ - 1);
    EXPECT_EQ(choice.referenceX, lot.originX + 10);
    EXPECT_EQ(choice.referenceZ, lot.originZ - 8);

    keep->GetProperty(PROPERTY_BUILDING)->ClearMatchBits(kMainBuildingBits);
    // Where the east's keep stands in the demo: 38 cells north of its lot.
    ASSERT_NE(mainBuildingAt(107, 34), nullptr);
    EXPECT_FALSE(castle.ChooseCastleTemplate(kEast, 0, 0, choice));
}

TEST(DemoLevelCastleTemplate, ADiscardedTemplatePlanLeavesTheLotAsItWas)
{
    GameFolder folder("demo_castle_template_discard");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kBurgtal);
    CGameEngine& engine = game.engine;
    ASSERT_TRUE(engine.ReadCastleTemplates());
    CHandleManager& hm = *engine.GetHandleManager();
    hm.Castle().InitPlanners();
    const CCastlePlanner& planner = *hm.Castle().Lots().GetLot(kEast)->planner;
    const int32_t cellX = hm.Castle().Lots().GetLot(kEast)->originX + 4, cellZ = hm.Castle().Lots().GetLot(kEast)->originZ - 14;
    const bool before = hm.Costs().GetBuildingGridCell(cellX, cellZ);
    RunCommand(hm, {PCMD_PATTERN_COMMAND, kEast, 0, 0});
    ASSERT_NE(planner.GetMatrixCell(kWallRow, 1), 0);
    RunCommand(hm, {PCMD_CANCEL_CASTLE_PLAN, kEast});
    EXPECT_TRUE(hm.Castle().Lots().AddPatternLists()[kEast].empty());
    for (int32_t column = 1; column <= 4; ++column)
        EXPECT_EQ(planner.GetMatrixCell(kWallRow, column), 0) << column;
    EXPECT_EQ(hm.Costs().GetBuildingGridCell(cellX, cellZ), before);
}

TEST(DemoLevelCastleTemplate, TheComputerPlayersCastleQuestionsAnswerFromItsLot)
{
    GameFolder folder("demo_castle_template_ai");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kBurgtal);
    CGameEngine& engine = game.engine;
    ASSERT_TRUE(engine.ReadCastleTemplates());
    CHandleManager& hm = *engine.GetHandleManager();
    hm.Castle().InitPlanners();
    const CastleLot& lot = *hm.Castle().Lots().GetLot(kEast);
    CKIGameHandler handler(&engine);
    const auto ask = [&](int32_t id, std::vector<int32_t> slots) {
        std::vector<int32_t> block = {id, static_cast<int32_t>(slots.size())};
        block.insert(block.end(), slots.begin(), slots.end());
        handler.HandleMessage(block);
        return std::vector<int32_t>(block.begin() + 2, block.end());
    };
    // 50000: the lot's centre and half sizes in map cells (6 x 5 castle cells).
    EXPECT_EQ(ask(50000, {kEast, 0, 0, 0, 0}),
              (std::vector<int32_t>{1, lot.originX + 9, lot.originZ - 7, 9, 7}));
    EXPECT_EQ(ask(50000, {4, 0, 0, 0, 0}).at(0), 0) << "a player without a lot";
    // 50001: the template is chosen and laid out by the player's own command.
    const std::vector<int32_t> chosen = ask(50001, {kEast, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(chosen, (std::vector<int32_t>{1, 0, 0, lot.originX, lot.originZ - 14, lot.originX + 17, lot.originZ,
                                            chosen.at(7), chosen.at(8)}));
    EXPECT_EQ(hm.Castle().Lots().AddPatternLists()[kEast].size(), 4u) << "laid out as the east's plan";
    EXPECT_EQ(ask(50001, {kEast, 1, 0, 0, 0, 0, 0, 0, 0}).at(0), 0) << "no template fits standing on end";
    // 50003: the template's tower entry, as laid out.
    const std::vector<int32_t> entry = ask(50003, {kEast, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(entry.at(0), 1);
    EXPECT_EQ(entry.at(6), lot.planner->GetMatrixCell(kWallRow, 2));
    EXPECT_EQ(ask(50003, {kEast, 0, 0, 1, 0, 0, 0, 0}).at(0), 0) << "one tower entry only";
}

} // namespace demo_castle_template_test
