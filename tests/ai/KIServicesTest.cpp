// The game's services that answer the AI beyond the scripts' services: counts in squares and
// rectangles over one list or the players' lists, the production questions, the owner's queue,
// toolbars, the AI engines' variables; a missing object always answers 0 or "no".
#include "objects/CommandTestWorld.h"

#include "ai/KIControl.h"
#include "ai/KIEngine.h"
#include "ai/KIGameHandler.h"
#include "game/ProductionQueue.h"
#include "objects/FogState.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"
#include "support/GameEngineProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each block from GUID to ENDGUID is the toolbar of one object type. The production questions
// below find the soldier and upgrade 9100 in the house's block, while 7777 is in none of them.
constexpr const char* kServiceToolbars = "GUID 5201\nBUTTONID 2\nBUTTONMSG 5101\nMAKE_MSG\nREQUIRED_GUID 5201\n"
                                         "BUTTONID 4\nBUTTONMSG 9100\nUPGRADE_MSG\nREQUIRED_GUID 5201\nENDGUID\n"
                                         "GUID 5102\nBUTTONID 1\nBUTTONMSG 5201\nBUILD_MSG\nREQUIRED_GUID 5102\nENDGUID\n"
                                         "GUID 5301\nBUTTONID 5\nBUTTONMSG 9200\nUPGRADE_MSG\nENDGUID\n";

// A small map with known objects and a handler answering for it. The soldiers of list 1 stand at x
// = 10 and x = 14 on one row and the enemy is far away, so the bounds of an area decide what is
// counted.
class KIServiceWorld {
public:
    KIServiceWorld() : handler(&w.world.engine)
    {
        soldierA = Hid(w.world.Create(GUID_SOLDIER, 1, 10, 10, CREATE_COUNTS_FOR_PLAYER));
        soldierB = Hid(w.world.Create(GUID_SOLDIER, 1, 14, 10, CREATE_COUNTS_FOR_PLAYER));
        house = Hid(w.world.Create(GUID_HOUSE, 1, 30, 30, CREATE_COUNTS_FOR_PLAYER));
        enemy = Hid(w.world.Create(GUID_SOLDIER, 0, 40, 40, CREATE_COUNTS_FOR_PLAYER));
        // Player 7's objects are never counted over all players.
        w.world.Create(GUID_SOLDIER, 7, 41, 40, 0);
        w.hm().GetEconomy().Toolbar().ReadText(kServiceToolbars);
    }
    // A failed creation gives -1 rather than a null access here; the questions about that object
    // then give wrong answers.
    static int32_t Hid(CHandle* h) { return h ? static_cast<int32_t>(h->GetHID()) : -1; }
    // A message block is the id, the number of slots and then the slots. The handler answers by
    // overwriting slots in place, so what comes back is the same block without its first two
    // numbers.
    std::vector<int32_t> Ask(int32_t id, std::vector<int32_t> slots)
    {
        std::vector<int32_t> block = {id, static_cast<int32_t>(slots.size())};
        block.insert(block.end(), slots.begin(), slots.end());
        handler.HandleMessage(block);
        return std::vector<int32_t>(block.begin() + 2, block.end());
    }
    // The answer is in slot 0, which is also an input; a question that goes unanswered gives back
    // the value put there. At least one slot is needed, or at() throws.
    int32_t Answer(int32_t id, std::vector<int32_t> slots) { return Ask(id, std::move(slots)).at(0); }

    // Must stay before handler: members are built in order of declaration, and handler is given
    // the address of an engine inside w.
    CommandWorld w;
    CKIGameHandler handler;
    int32_t soldierA = 0, soldierB = 0, house = 0, enemy = 0;
};

struct KIServiceCase {
    const char* name;
    int32_t id;
    std::vector<int32_t> slots;
    int32_t expected;
};

} // namespace

TEST(KIServices, CountsInSquaresAndRectangles)
{
    KIServiceWorld k;
    // Around x = 12, radius 2 reaches from 10 to 14 and takes in both soldiers, while radius 1
    // stops at 11 and 13. The rectangle from 11 to 14 holds only the soldier at 14, on its right
    // edge. Over the whole map, two soldiers and the enemy make 3, without player 7's.
    const std::vector<KIServiceCase> cases = {
        {"square holds both soldiers", 20043, {1, 1, GUID_SOLDIER, 12, 10, 2}, 2},
        {"square of radius 1 holds neither", 20043, {1, 1, GUID_SOLDIER, 12, 10, 1}, 0},
        {"another list's soldiers are not counted", 20043, {1, 0, GUID_SOLDIER, 12, 10, 2}, 0},
        {"an unknown target counts nothing", 20043, {1, 1, 77, 12, 10, 2}, 0},
        {"rectangle, right and bottom included", 20365, {1, 1, GUID_SOLDIER, 11, 10, 14, 10}, 1},
        {"an empty rectangle", 20365, {1, 1, GUID_SOLDIER, 14, 10, 11, 10}, 0},
        {"a rectangle past the map edges", 20365, {1, 1, GUID_SOLDIER, -100, -100, 1000, 1000}, 2},
        {"all players: list 7 is left out", 20310, {1, GUID_SOLDIER, 40, 40, 2}, 1},
        {"all players in a rectangle", 20370, {1, GUID_SOLDIER, 0, 0, 63, 63}, 3},
        {"all players, unknown target", 20370, {1, 77, 0, 0, 63, 63}, 0},
        {"a wrong slot count leaves slot 0", 20370, {1, GUID_SOLDIER, 0, 0, 63}, 1},
    };
    for (const KIServiceCase& c : cases)
        EXPECT_EQ(k.Answer(c.id, c.slots), c.expected) << c.name;
}

TEST(KIServices, ProductionQueueAndToolbarQuestions)
{
    KIServiceWorld k;
    // An id well away from those of the fixture's objects, standing for an object that does not
    // exist.
    const int32_t missing = k.soldierA + 77;
    k.w.hm().GetEconomy().ProductionQueue().Add(GUID_SOLDIER, 1);
    k.w.hm().GetEconomy().ProductionQueue().Add(GUID_SOLDIER, 1);
    ASSERT_EQ(k.w.hm().GetEconomy().ProductionQueue().GetQueue(1).size(), 2u);
    // The progress questions start slot 0 at 5, a value that is neither a "no" nor a "yes", so a
    // slot left alone can be told from an answer of 0.
    const std::vector<KIServiceCase> cases = {
        {"production of an object that does not answer", 20105, {1, k.house}, 0},
        {"production of a missing object", 20105, {1, missing}, 0},
        {"progress unanswered leaves slot 0", 20280, {5, k.house}, 5},
        {"progress of a missing object leaves slot 0", 20280, {5, missing}, 5},
        {"owner's queue: two entries", 20290, {1, k.soldierA}, 1},
        {"an empty queue answers -1", 20290, {1, k.enemy}, -1},
        {"queue of a missing object", 20290, {1, missing}, 0},
        {"the house makes soldiers", 20275, {1, GUID_HOUSE, GUID_SOLDIER}, 1},
        {"the worker's toolbar does not make soldiers", 20275, {1, GUID_WORKER, GUID_SOLDIER}, 0},
        {"an upgrade in the house's list", 20275, {1, GUID_HOUSE, 9100}, 1},
        {"an upgrade not in the tree's list", 20275, {1, GUID_TREE, 9100}, 0},
        {"a type without toolbar", 20275, {1, 4711, GUID_SOLDIER}, 0},
        {"a button that no toolbar has", 20275, {1, GUID_HOUSE, 7777}, 0},
    };
    for (const KIServiceCase& c : cases)
        EXPECT_EQ(k.Answer(c.id, c.slots), c.expected) << c.name;

    // Unusual start values make a write to the outputs visible even though the call reports
    // failure.
    int32_t a = 11, b = 12;
    EXPECT_FALSE(k.w.world.engine.QueryHandleProgress(static_cast<HID>(k.house), a, b));
    EXPECT_EQ(a, 11) << "outputs unchanged";
    EXPECT_EQ(b, 12);
    int32_t x = 3, z = 4;
    EXPECT_FALSE(k.w.world.engine.GetHandlePosition(static_cast<HID>(missing), x, z));
    EXPECT_TRUE(k.w.world.engine.GetHandlePosition(static_cast<HID>(k.soldierB), x, z));
    EXPECT_EQ(x, 14);
    EXPECT_EQ(z, 10);
}

TEST(KIServices, VariablesOfThePlayersAIEngines)
{
    KIServiceWorld k;
    CGameEngine& game = k.w.world.engine;
    CKIControl& ai = *game.GetKIEngine();
    ASSERT_TRUE(ai.CreateEngine(2));
    // The list has to be sized first, because setting a variable does not make it grow; three
    // items allow the indices 0 to 2.
    ai.GetEngine(2)->GetGlobalList().assign(3, 0);
    game.SetKIVariable(2, 1, 42);
    game.SetKIVariable(2, 3, 99);   // index equal to the size: nothing
    game.SetKIVariable(3, 0, 5);    // no engine: nothing
    game.SetKIVariable(8, 0, 5);    // outside 0..7: nothing
    const struct {
        const char* name;
        int32_t player, index, expected;
    } cases[] = {
        {"set item", 2, 1, 42},
        {"untouched item", 2, 0, 0},
        {"index equal to the size", 2, 3, 0},
        {"negative index", 2, -1, 0},
        {"player without engine", 3, 0, 0},
        {"player outside 0..7", 8, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(game.GetKIVariable(c.player, c.index), c.expected) << c.name;
    // The refused write to index 3 must not have appended an item either.
    EXPECT_EQ(ai.GetEngine(2)->GetGlobalList().size(), 3u);
    game.DeleteKIEngine(2);
    EXPECT_FALSE(ai.HasEngine(2));
    // Item 1 held 42 before; with the engine gone, its variables read 0 again.
    EXPECT_EQ(game.GetKIVariable(2, 1), 0);

    game.ToggleShowKISelection();
    EXPECT_TRUE(GameEngineProbe(game).m_IsShowKISelection);
    EXPECT_TRUE(game.SetKISelectionFlag(static_cast<HID>(k.soldierA), 3, true));
    EXPECT_TRUE(k.w.hm().GetHandle(static_cast<HID>(k.soldierA), false)->HasKISelectionFlag(3));
    EXPECT_FALSE(game.SetKISelectionFlag(static_cast<HID>(k.soldierA + 77), 3, true));
}

TEST(KIServices, APlaceForABuildingTypeWithoutModelIsRefusedAndNothingPosted)
{
    KIServiceWorld k;
    std::vector<int32_t> posted;
    // Replaces the executor of the building command by one that only notes it, so an empty list at
    // the end shows that the refusal came before any command was posted.
    k.w.hm().Commands().SetCommandExecutor(PCMD_SET_BUILDING_CLICK,
                                [&posted](CHandleManager&, const CMessageBlock& cmd, bool) { posted.push_back(cmd.Id()); });
    // {u, g, x, z, out x, out z, d}: the fixture's house has no model to measure.
    EXPECT_EQ(k.Ask(20100, {1, k.soldierA, GUID_HOUSE, 12, 12, 7, 8, 0}), (std::vector<int32_t>{0, k.soldierA, GUID_HOUSE, 12, 12, 7, 8, 0}));
    // The slots differ from the question before only in the type, which shows that a type that is
    // no building is refused as well.
    EXPECT_EQ(k.Answer(20100, {1, k.soldierA, GUID_SOLDIER, 12, 12, 7, 8, 0}), 0) << "no building type";
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(k.w.world.engine.BuildBuildingByName("nobody", GUID_HOUSE, 12, 12)) << "a name that names no object";
}

TEST(KIServices, SquaresThePlayerHasDiscoveredOrSees)
{
    KIServiceWorld k;
    CHandleManager& hm = k.w.hm();
    // Player 3's scout at (50, 20) with sight 12 (value 18): three cells seen, two more discovered.
    constexpr int32_t kSight = 18;
    // The sight has to be set before the scout is created, so that the scout is made with it.
    k.w.world.SetDefaults(GUID_SOLDIER, {{14, 120}, {kSight, 12}});
    k.w.world.Create(GUID_SOLDIER, 3, 50, 20);
    // The fog is worked out in steps, and the queries mean nothing until a cycle has finished. The
    // limit of 100 keeps a cycle that never ends from hanging the test; the assertions after it
    // would then fail.
    for (int32_t i = 0; i < 100 && hm.GetFog().GetFogCycleState() != FOG_CYCLE_FINISHED; ++i)
        hm.GetFog().UpdateFog();
    ASSERT_NE(hm.FogQueries().GetFogState(50, 20, 3) & FOG_DISCOVERED, 0);
    ASSERT_EQ(hm.FogQueries().GetFogState(20, 50, 3), 0);
    ASSERT_NE(hm.FogQueries().GetFogState(50, 20, 3) & FOG_VISIBLE, 0);
    // Slot 0 starts at 3, so every 0 or 1 is a real answer. Around (20, 50), radius 30 spans x up
    // to 50 and z from 20, which just touches the scout with its corner. The square at x = 55 is 5
    // away: beyond the three cells seen, yet within the two more that are discovered.
    const std::vector<KIServiceCase> cases = {
        {"discovered where the scout stands", 20470, {3, 3, 50, 20, 0}, 1},
        {"nothing discovered far away", 20470, {3, 3, 20, 50, 1}, 0},
        {"a large square reaches the scout", 20470, {3, 3, 20, 50, 30}, 1},
        {"another player's view is not asked", 20470, {3, 2, 50, 20, 0}, 0},
        {"a player outside 0..7", 20470, {3, 9, 50, 20, 3}, 0},
        {"seen where the scout looks", 20490, {3, 3, 50, 20, 0}, 1},
        {"not seen far away", 20490, {3, 3, 20, 50, 1}, 0},
        {"discovered beyond sight", 20470, {3, 3, 55, 20, 0}, 1},
        {"but not seen there", 20490, {3, 3, 55, 20, 0}, 0},
        {"a short block is read all the same", 20490, {3, 3, 20, 50}, 0},
    };
    for (const KIServiceCase& c : cases)
        EXPECT_EQ(k.Answer(c.id, c.slots), c.expected) << c.name;
}
