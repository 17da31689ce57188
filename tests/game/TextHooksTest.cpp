// The live pieces the GUI's texts ask the running game for: a type's costs for a player (red
// where he cannot pay), a button's requirements, the formation's name, and the state of build
// buttons with the count of open upgrades.
#include "objects/ObjectTestWorld.h"

#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/ToolbarDefs.h"
#include "objects/Banners.h"
#include "script/TriggerEngine.h"
#include "support/GameEngineProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace game_text_hooks_test {

// Checks the strings and states the engine hands to the GUI, against a small fixed text table so
// that expected strings can be written out in full. The fixture builds a world, installs the table
// and reads a toolbar of seven buttons; a test then changes counts, resources, locks or quests and
// asks the engine again. The table has to be in place before a text is asked for and taken out
// before it is destroyed. The hired hunter's test builds its own world, because its extra type
// must be in the property text the world is made from.
class TableTexts : public IGameFrontEnd {
public:
    // An id without an entry gives an empty string, so a missing name shows up as a gap in the
    // compared text.
    std::u16string GetText(int32_t id) const override
    {
        auto it = texts.find(id);
        return it == texts.end() ? std::u16string() : it->second;
    }
    bool IsKeyHeld(const char*) const override { return false; }
    // The requirement line is put together from five of these: 300, then 3 for met or 1 for
    // missing, then 7, the type's name and 2, which gives "R:+ Worker." Type names stand under the
    // type's own number, such as 5102 for the worker.
    std::map<int32_t, std::u16string> texts{{300, u"R:"}, {3, u"+"}, {1, u"-"}, {7, u" "}, {2, u"."},
                                            {5102, u"Worker"}, {5201, u"Dwelling"}, {513, u"Wedge"},
                                            {299, u"Turns into:"}, {6200, u"Keep B"}, {6270, u"Tower B"},
                                            {6000, u"Keep A"}, {2780, u"Wall B"}, {1780, u"Wall A"},
                                            {1020, u"Big farm"}, {1010, u"Farm"}, {77, u"the baron"}};
};

// Button 901 builds a dwelling once a worker is there; 902 is an upgrade that needs a dwelling;
// 903 a one-only building; 904 a shortcut; 905 a command; 906 an upgrade needing nothing;
// 907 a head-hunter choice.
constexpr const char* kToolbar =
    "GUID 5102\n"
    "BUTTONID 0\nBUTTONMSG 901\nBUILD_MSG\nREQUIRED_GUID 5102\n"
    "BUTTONID 1\nBUTTONMSG 902\nUPGRADE_MSG\nREQUIRED_GUID 5201\n"
    "BUTTONID 2\nBUTTONMSG 903\nONLYONCE_MSG\n"
    "BUTTONID 3\nBUTTONMSG 904\nSHORTCUT_MSG\n"
    "BUTTONID 4\nBUTTONMSG 905\nDO_MSG\n"
    "BUTTONID 5\nBUTTONMSG 906\nUPGRADE_MSG\n"
    "BUTTONID 6\nBUTTONMSG 907\nSELECTHEADHUNTER_MSG\n"
    "ENDGUID\n";

class TextHooks : public ::testing::Test {
protected:
    // A world that did not come up ends the set-up at the assertion, and the test body is then not
    // run.
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        world.engine.SetFrontEnd(&texts);
        world.hm().GetEconomy().Toolbar().ReadText(kToolbar);
        // Wood 40, stone 25, two living space; the type gives six.
        world.SetDefaults(GUID_HOUSE, {{1, 1}, {11, 40}, {10, 25}, {22, 2}, {27, 6}});
        // The soldier gives living space as a share: its 127 with 15 is shown as "+15%", where the
        // house's 27 with 6 is shown as "+6".
        world.SetDefaults(GUID_SOLDIER, {{1, 1}, {34, 10}, {127, 15}});
    }
    // The table is declared after the world and so is destroyed before it; without this step the
    // engine would be left with a pointer to a dead table while the world is torn down.
    void TearDown() override { world.engine.SetFrontEnd(nullptr); }
    CPlayer& Player(int32_t p) { return *world.engine.GetPlayer(p); }

    ObjectTestWorld world;
    TableTexts texts;
};

TEST_F(TextHooks, CostsShowWhatThePlayerCannotPayInRed)
{
    // Ten covers the largest case for player 0, three houses at two each. Player 1 is given none
    // here and so falls short of the two that one house needs.
    Player(0).SetResource(RESOURCE_LIVINGSPACE, 10);
    // One below the house's 40, so wood turns red for player 1 while stone keeps the default
    // colour.
    Player(1).SetResource(RESOURCE_WOOD, 39);
    struct Case {
        const char* name;
        GUID guid;
        int32_t player;
        int32_t multiplier;
        std::u16string text;
    };
    // The multiplier scales what is paid but not what is given: three houses cost 3 x 40 = 120
    // wood, 3 x 25 = 75 stone and 3 x 2 = 6 living space, while the "+6" after the line break
    // stays that of one house. A colour tag precedes the icon of each cost, so a red one is ended
    // by the tag that follows it.
    const Case cases[] = {
        {"everything paid", GUID_HOUSE, 0, 1,
         u"[DEFAULTCOLOR][ICON INFOICONS 17]40 [DEFAULTCOLOR][ICON INFOICONS 18]25 [DEFAULTCOLOR][ICON INFOICONS 12]2 "
         u"[DEFAULTCOLOR][CR][ICON INFOICONS 12]+6 [DEFAULTCOLOR]"},
        {"three at once", GUID_HOUSE, 0, 3,
         u"[DEFAULTCOLOR][ICON INFOICONS 17]120 [DEFAULTCOLOR][ICON INFOICONS 18]75 [DEFAULTCOLOR][ICON INFOICONS 12]6 "
         u"[DEFAULTCOLOR][CR][ICON INFOICONS 12]+6 [DEFAULTCOLOR]"},
        {"too little wood and no living space", GUID_HOUSE, 1, 1,
         u"[COLOR 0xFFFF0000][ICON INFOICONS 17]40 [DEFAULTCOLOR][ICON INFOICONS 18]25 "
         u"[COLOR 0xFFFF0000][ICON INFOICONS 12]2 [DEFAULTCOLOR][CR][ICON INFOICONS 12]+6 [DEFAULTCOLOR]"},
        {"living space as a percentage", GUID_SOLDIER, 0, 1,
         u"[DEFAULTCOLOR][ICON INFOICONS 16]10 [DEFAULTCOLOR][CR][ICON INFOICONS 12]+15% [DEFAULTCOLOR]"},
        {"a type without costs", GUID_TREE, 0, 1, u"[DEFAULTCOLOR][DEFAULTCOLOR]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::u16string> text = world.engine.GetCostText(c.guid, c.player, c.multiplier);
        // A type without costs still has a text, made of two colour tags alone. The assertion also
        // guards the dereference below, which is undefined for an empty optional.
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text);
    }
    // Players 8 and -1 are outside the range, and the answer is no text at all, unlike the bare
    // tags of a costless type.
    EXPECT_FALSE(world.engine.GetCostText(GUID_HOUSE, 8, 1).has_value());
    EXPECT_FALSE(world.engine.GetCostText(GUID_HOUSE, -1, 1).has_value());
}

TEST_F(TextHooks, RequirementsAreMarkedMetOrMissing)
{
    // Counts are kept per player: this worker meets button 901's requirement for player 0 and
    // leaves it missing for player 1.
    world.hm().Guids().AddGuidCount(0, GUID_WORKER, 1);
    EXPECT_EQ(world.engine.GetRequirementText(901, 0), std::optional<std::u16string>(u"R:+ Worker."));
    EXPECT_EQ(world.engine.GetRequirementText(901, 1), std::optional<std::u16string>(u"R:- Worker."));
    EXPECT_EQ(world.engine.GetRequirementText(902, 0), std::optional<std::u16string>(u"R:- Dwelling."));
    // Nothing required, or no such button: no text at all.
    EXPECT_FALSE(world.engine.GetRequirementText(903, 0).has_value());
    EXPECT_FALSE(world.engine.GetRequirementText(999, 0).has_value());
}

TEST_F(TextHooks, TheFormationNamesItsTextOrNothing)
{
    // Formation 2 finds its name in the table under 513. Formation 6 yields an empty string, so
    // the caller has no missing value to deal with here.
    world.hm().GetBanners().SetFormationID(2);
    EXPECT_EQ(world.engine.GetFormationText(), u"Wedge");
    world.hm().GetBanners().SetFormationID(6);
    EXPECT_EQ(world.engine.GetFormationText(), u"");
}

TEST_F(TextHooks, ButtonStatesFollowKindOwnershipLocksAndRequirements)
{
    world.SetDefaults(903, {{1, 1}});
    // One worker for player 0 and none for player 1 makes the same button 901 available to the one
    // and short of a requirement for the other.
    world.hm().Guids().AddGuidCount(0, GUID_WORKER, 1);
    struct Case {
        const char* name;
        int32_t button;
        int32_t player;
        int32_t state;
    };
    // An unmet requirement still leaves the button on show in a state of its own, whereas a
    // shortcut without a target, a head-hunter choice and an unknown button are not offered at
    // all.
    const Case cases[] = {
        {"requirements met", 901, 0, CGameEngine::BUTTON_STATE_AVAILABLE},
        {"a requirement missing", 901, 1, CGameEngine::BUTTON_STATE_REQUIREMENT_MISSING},
        {"upgrade without its building", 902, 0, CGameEngine::BUTTON_STATE_REQUIREMENT_MISSING},
        {"one-only, not owned", 903, 0, CGameEngine::BUTTON_STATE_AVAILABLE},
        {"shortcut to nothing owned", 904, 0, CGameEngine::BUTTON_STATE_NOT_OFFERED},
        {"a command with nothing required", 905, 0, CGameEngine::BUTTON_STATE_AVAILABLE},
        {"a head-hunter choice is no build button", 907, 0, CGameEngine::BUTTON_STATE_NOT_OFFERED},
        {"unknown button", 999, 0, CGameEngine::BUTTON_STATE_NOT_OFFERED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.engine.GetButtonState(GUID_WORKER, c.button, c.player, 0, nullptr), c.state);
    }
    // A one-only building the player has, or makes, is shown as such.
    world.hm().Guids().AddGuidCount(0, 903, 1);
    EXPECT_EQ(world.engine.GetButtonState(GUID_WORKER, 903, 0, 0, nullptr), CGameEngine::BUTTON_STATE_UNIQUE_OWNED);
    // A shortcut works the other way round from a one-only building: owning the type its number
    // names makes it available, and owning none hides it. The button's number serves as the type's
    // number in both.
    world.hm().Guids().AddGuidCount(0, 904, 1);
    EXPECT_EQ(world.engine.GetButtonState(GUID_WORKER, 904, 0, 0, nullptr), CGameEngine::BUTTON_STATE_AVAILABLE);
    // A locked button is not offered even with every requirement met.
    world.hm().Players().SetButtonLocked(901, true);
    EXPECT_EQ(world.engine.GetButtonState(GUID_WORKER, 901, 0, 0, nullptr), CGameEngine::BUTTON_STATE_NOT_OFFERED);
    // A type not allowed by the player's configuration is not offered either.
    world.SetDefaults(901, {{1, 0}});
    // The lock has to go before the last check, since it would give the same answer by itself.
    // With the worker still counted, the type's value 1 set to 0 is what keeps the button back.
    world.hm().Players().SetButtonLocked(901, false);
    EXPECT_EQ(world.engine.GetButtonState(GUID_WORKER, 901, 0, 0, nullptr), CGameEngine::BUTTON_STATE_NOT_OFFERED);
}

TEST_F(TextHooks, OpenUpgradesAreThoseOfStateOne)
{
    // The count for player -1 below is taken for the local player, so this must be set first.
    world.hm().SetLocalPlayer(0);
    // 906 needs nothing; 902 needs a dwelling.
    EXPECT_EQ(world.engine.CountAvailableUpgrades(GUID_WORKER, 0), 1);
    world.hm().Guids().AddGuidCount(0, GUID_HOUSE, 1);
    // The new dwelling opens 902 beside 906, which makes two for player 0. Player 1 has no
    // dwelling and stays at one, and the tree has no toolbar block to count from.
    EXPECT_EQ(world.engine.CountAvailableUpgrades(GUID_WORKER, -1), 2);
    EXPECT_EQ(world.engine.CountAvailableUpgrades(GUID_WORKER, 1), 1);
    EXPECT_EQ(world.engine.CountAvailableUpgrades(GUID_TREE, 0), 0);
}

TEST_F(TextHooks, HeadHunterPricesNamesAndTargets)
{
    world.engine.SetAktPlayer(0);
    // Without a hunter in the slot the neutral type's price counts, 500 when it has none.
    world.SetDefaults(4101, {{12, 300}});
    // 400 lies between the two prices, so 300 is shown plain and the fallback of 500 in red.
    Player(0).SetResource(RESOURCE_ORE, 400);
    struct Case {
        const char* name;
        int32_t code;
        std::u16string cost;
    };
    // The colour tag is written without the "0x" that the cost text uses, and an affordable price
    // carries no colour tags at all. The strings are compared exactly, so the two forms must not
    // be mixed.
    const Case cases[] = {
        {"affordable neutral price", 4101, u"[ICON INFOICONS 0]300"},
        {"default price beyond the silver", 4100, u"[COLOR FFFF0000][ICON INFOICONS 0]500[DEFAULTCOLOR]"},
        {"a code of no slot", 4200, u"[COLOR FFFF0000][ICON INFOICONS 0]500[DEFAULTCOLOR]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.engine.GetHeadHunterCostText(c.code), c.cost);
        EXPECT_EQ(world.engine.GetHeadHunterTargetText(c.code), u"");
        EXPECT_EQ(world.engine.GetHeadHunterOwnerText(c.code), u"");
    }
    // A hunter that answers no contract names nobody and asks nothing.
    CHandle* hunter = world.Create(GUID_SOLDIER, HANDLE_LIST_NEUTRAL);
    ASSERT_NE(hunter, nullptr);
    // Slot 1 belongs to code 4101. Once a hunter stands there its own answer replaces the neutral
    // price, so the 300 set above becomes 0.
    world.hm().Guids().SetHeadHunter(1, hunter);
    EXPECT_EQ(world.engine.GetHeadHunterCostText(4101), u"[ICON INFOICONS 0]0");
    EXPECT_EQ(world.engine.GetHeadHunterTargetText(4101), u"");
    EXPECT_EQ(world.engine.GetHeadHunterOwnerText(4101), u"");
}

TEST(TextHooksOfAHiredHunter, ThePanelNamesTheHuntedTypeItsPlayerTheCustomerAndTheRaisedPrice)
{
    // The type is appended to the property text before the world is built, which is why this test
    // does without the fixture.
    ObjectTestWorld world(ReadDemoFile("data/gifcon/property.ini") +
                          "\nGUID 4102\nNAME Hunter\nVALUEID 100 0 0 327680\nPROPID 34\n");
    ASSERT_TRUE(world.ready);
    TableTexts texts;
    world.engine.SetFrontEnd(&texts);
    // Value 12 is the first price and 14 what a contract adds to it: 200 at first, then 200 + 50 =
    // 250.
    world.SetDefaults(4102, {{14, 50}, {12, 200}});
    world.engine.SetAktPlayer(0);
    // 240 pays the first price but not the raised one, so the text must change colour along with
    // the number.
    world.engine.GetPlayer(0)->SetResource(RESOURCE_ORE, 240);
    world.engine.GetPlayer(1)->SetColor(1);
    world.engine.GetPlayer(3)->SetColor(3);
    world.engine.GetPlayer(3)->SetName(u"Hilde");
    CHandle* hunter = world.Create(4102, HANDLE_LIST_NEUTRAL, 20, 20);
    ASSERT_NE(hunter, nullptr);
    EXPECT_EQ(world.engine.GetHeadHunterCostText(4102), u"[ICON INFOICONS 0]200");
    EXPECT_EQ(world.engine.GetHeadHunterTargetText(4102), u"") << "no contract yet";
    EXPECT_EQ(world.engine.GetHeadHunterOwnerText(4102), u"");

    // Player 3 hires it against player 1's workers: the next contract costs 50 more.
    hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {1, GUID_WORKER, 3}));
    EXPECT_EQ(world.engine.GetHeadHunterTargetText(4102), u"[CR;COLOR FF0073E6]Worker");
    EXPECT_EQ(world.engine.GetHeadHunterOwnerText(4102), u"[CR;COLOR FFC41800]Hilde");
    EXPECT_EQ(world.engine.GetHeadHunterCostText(4102), u"[COLOR FFFF0000][ICON INFOICONS 0]250[DEFAULTCOLOR]");
    // The table is destroyed before the world here too, so the engine has to let go of it first.
    world.engine.SetFrontEnd(nullptr);
}

TEST_F(TextHooks, ScriptVariablesComeFromTheFirstEngineThatHasThem)
{
    auto& engines = world.engine.GetTriggerEngineMap();
    engines[1] = std::make_unique<CTriggerEngine>(&world.engine, 1);
    engines[2] = std::make_unique<CTriggerEngine>(&world.engine, 2);
    // Each name is set in a single engine at first, so finding both shows that the search goes on
    // past an engine that lacks the name.
    engines[2]->SetVariable("wolves", 7);
    engines[1]->SetVariable("gold", 3);
    EXPECT_EQ(world.engine.GetTriggerVariable("wolves"), 7);
    EXPECT_EQ(world.engine.GetTriggerVariable("WOLVES"), 7) << "names are looked up in lower case";
    EXPECT_EQ(world.engine.GetTriggerVariable("gold"), 3);
    // An unknown name reads as 0, which a caller cannot tell from a variable that holds 0.
    EXPECT_EQ(world.engine.GetTriggerVariable("sheep"), 0);
    // Both have it now: the first engine in the map's order answers.
    engines[1]->SetVariable("wolves", 9);
    // The test asks the map which engine comes first and does not assume an order: 9 is due if it
    // is engine 1, otherwise 7.
    const int32_t first = engines.begin()->first;
    EXPECT_EQ(world.engine.GetTriggerVariable("wolves"), first == 1 ? 9 : 7);
}

TEST_F(TextHooks, UpgradeTargetsOfThePlayersNation)
{
    world.engine.GetProjectCatalog().LoadText(
        "OBJ_NAME \"a\"\nOBJ_GUID 6000\nOBJ_UPGRADES\n{\nUPG_GUID 9100\n}\n"
        "OBJ_NAME \"b\"\nOBJ_GUID 6200\nOBJ_UPGRADES\n{\nUPG_GUID 9100\n}\n"
        "OBJ_NAME \"c\"\nOBJ_GUID 6210\nOBJ_UPGRADES\n{\nUPG_GUID 9100\n}\n"
        "OBJ_NAME \"d\"\nOBJ_GUID 2780\nOBJ_UPGRADES\n{\nUPG_GUID 9100\n}\n"
        "OBJ_NAME \"e\"\nOBJ_GUID 1780\nOBJ_UPGRADES\n{\nUPG_GUID 9100\n}\n"
        "OBJ_NAME \"f\"\nOBJ_GUID 1010\nOBJ_UPGRADES\n{\nUPG_GUID 9100\n}\n");
    Player(0).SetNationID(0);
    Player(1).SetNationID(1);
    // Nation 0 keeps 6000 and 1780 (thousands = nation + 1); nation 1 keeps 6200 and 2780;
    // 6210 is no nation type of the block; 1010 is shown as what it upgrades to for the player.
    // The types come in the catalogue's list order.
    std::vector<GUID> order;
    // Without this list the expected text would be the heading alone, so a failed lookup must stop
    // the test.
    ASSERT_TRUE(world.engine.GetProjectCatalog().GetObjectUpgrades(9100, order));
    // Builds the text from the catalogue's order and keeps the types named for the player. For
    // player 0 that drops 2780, as its thousands digit 2 is not 0 + 1, and keeps 1780.
    auto expected = [&](int32_t player, std::initializer_list<GUID> kept) {
        std::u16string text = u"[CR][COLOR FF0000FF]Turns into:";
        for (GUID u : order)
            if (std::find(kept.begin(), kept.end(), u) != kept.end())
                text += u"[CR]" + texts.GetText(int32_t(world.hm().Guids().GetUpgradedBuildingGuid(player, u)));
        return text + u"[DEFAULTCOLOR]";
    };
    EXPECT_EQ(world.engine.GetUpgradeText(9100, 0), expected(0, {6000, 1780, 1010}));
    EXPECT_EQ(world.engine.GetUpgradeText(9100, 1), expected(1, {6200, 2780, 1010}));
    // The expected text uses the same name lookups as the engine and would share an empty name
    // with it. Searching for written-out names rules that out.
    EXPECT_NE(world.engine.GetUpgradeText(9100, 0).find(u"Keep A"), std::u16string::npos);
    EXPECT_NE(world.engine.GetUpgradeText(9100, 1).find(u"Wall B"), std::u16string::npos);
    // With no type affected even the heading is left out, and just the line break remains.
    EXPECT_EQ(world.engine.GetUpgradeText(9999, 0), u"[CR]") << "an upgrade that affects no type";
}

TEST_F(TextHooks, QuestLinesAndTaskMarks)
{
    // The states the level scripts' quest actions set: 3 given, 6 solved, 10 neither.
    world.engine.SetMainQuest(0, {3, 8001});     // open
    world.engine.SetMainQuest(2, {6, 8003});     // solved
    world.engine.SetMainQuest(4, {10, 8005});    // not shown
    world.engine.SetMainQuest(5, {0x02, 8006});  // not shown
    world.engine.SetMainQuest(7, {0x05, 8008});  // solved wins over open
    world.engine.SetMainQuest(9, {0x01, 8010});  // open
    // The 42 must survive, since the lines are appended to what the list already holds.
    std::vector<int32_t> lines{42};
    world.engine.AppendQuestLines(lines);
    // A shown quest adds four numbers: 2 for open or 11 for solved, its text, then 2 and 12. Slots
    // come in ascending order and hidden ones leave no gap.
    EXPECT_EQ(lines, (std::vector<int32_t>{42, 2, 8001, 2, 12, 11, 8003, 2, 12, 11, 8008, 2, 12, 2, 8010, 2, 12}));
    // The quest page marks the same slots alike.
    std::vector<int32_t> page;
    world.engine.FillQuestList(page);
    EXPECT_EQ(std::count(page.begin(), page.end(), 11), 2);

    GameEngineProbe(world.engine).m_TaskMap[5] = true;
    GameEngineProbe(world.engine).m_TaskMap[6] = false;
    // A task entered as false gets mark 2, which differs from the 0 of a task that was not
    // entered.
    EXPECT_EQ(world.engine.GetQuestTaskMark(5), 1);
    EXPECT_EQ(world.engine.GetQuestTaskMark(6), 2);
    EXPECT_EQ(world.engine.GetQuestTaskMark(7), 0);
}

}  // namespace game_text_hooks_test
