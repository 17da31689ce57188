// The live pieces the GUI's texts ask the running game for: a type's costs for a player (red
// where he cannot pay), a button's requirements, the formation's name, and the state of build
// buttons with the count of open upgrades.
#include "objects/ObjectTestWorld.h"

#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/ToolbarDefs.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace game_text_hooks_test {

class TableTexts : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t id) const override
    {
        auto it = texts.find(id);
        return it == texts.end() ? std::u16string() : it->second;
    }
    bool IsKeyHeld(const char*) const override { return false; }
    std::map<int32_t, std::u16string> texts{{300, u"R:"}, {3, u"+"}, {1, u"-"}, {7, u" "}, {2, u"."},
                                            {5102, u"Worker"}, {5201, u"Dwelling"}, {513, u"Wedge"}};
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
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        world.engine.SetFrontEnd(&texts);
        world.hm().GetEconomy().Toolbar().ReadText(kToolbar);
        // Wood 40, stone 25, two living space; the type gives six.
        world.SetDefaults(GUID_HOUSE, {{1, 1}, {11, 40}, {10, 25}, {22, 2}, {27, 6}});
        world.SetDefaults(GUID_SOLDIER, {{1, 1}, {34, 10}, {127, 15}});
    }
    void TearDown() override { world.engine.SetFrontEnd(nullptr); }
    CPlayer& Player(int32_t p) { return *world.engine.GetPlayer(p); }

    ObjectTestWorld world;
    TableTexts texts;
};

TEST_F(TextHooks, CostsShowWhatThePlayerCannotPayInRed)
{
    Player(0).SetResource(RESOURCE_LIVINGSPACE, 10);
    Player(1).SetResource(RESOURCE_WOOD, 39);
    struct Case {
        const char* name;
        GUID guid;
        int32_t player;
        int32_t multiplier;
        std::u16string text;
    };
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
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text);
    }
    EXPECT_FALSE(world.engine.GetCostText(GUID_HOUSE, 8, 1).has_value());
    EXPECT_FALSE(world.engine.GetCostText(GUID_HOUSE, -1, 1).has_value());
}

TEST_F(TextHooks, RequirementsAreMarkedMetOrMissing)
{
    world.hm().AddGuidCount(0, GUID_WORKER, 1);
    EXPECT_EQ(world.engine.GetRequirementText(901, 0), std::optional<std::u16string>(u"R:+ Worker."));
    EXPECT_EQ(world.engine.GetRequirementText(901, 1), std::optional<std::u16string>(u"R:- Worker."));
    EXPECT_EQ(world.engine.GetRequirementText(902, 0), std::optional<std::u16string>(u"R:- Dwelling."));
    // Nothing required, or no such button: no text at all.
    EXPECT_FALSE(world.engine.GetRequirementText(903, 0).has_value());
    EXPECT_FALSE(world.engine.GetRequirementText(999, 0).has_value());
}

TEST_F(TextHooks, TheFormationNamesItsTextOrNothing)
{
    world.hm().SetFormationID(2);
    EXPECT_EQ(world.engine.GetFormationText(), u"Wedge");
    world.hm().SetFormationID(6);
    EXPECT_EQ(world.engine.GetFormationText(), u"");
}

TEST_F(TextHooks, ButtonStatesFollowKindOwnershipLocksAndRequirements)
{
    world.SetDefaults(903, {{1, 1}});
    world.hm().AddGuidCount(0, GUID_WORKER, 1);
    struct Case {
        const char* name;
        int32_t button;
        int32_t player;
        int32_t state;
    };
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
    world.hm().AddGuidCount(0, 903, 1);
    EXPECT_EQ(world.engine.GetButtonState(GUID_WORKER, 903, 0, 0, nullptr), CGameEngine::BUTTON_STATE_UNIQUE_OWNED);
    world.hm().AddGuidCount(0, 904, 1);
    EXPECT_EQ(world.engine.GetButtonState(GUID_WORKER, 904, 0, 0, nullptr), CGameEngine::BUTTON_STATE_AVAILABLE);
    // A locked button is not offered even with every requirement met.
    world.hm().SetButtonLocked(901, true);
    EXPECT_EQ(world.engine.GetButtonState(GUID_WORKER, 901, 0, 0, nullptr), CGameEngine::BUTTON_STATE_NOT_OFFERED);
    // A type not allowed by the player's configuration is not offered either.
    world.SetDefaults(901, {{1, 0}});
    world.hm().SetButtonLocked(901, false);
    EXPECT_EQ(world.engine.GetButtonState(GUID_WORKER, 901, 0, 0, nullptr), CGameEngine::BUTTON_STATE_NOT_OFFERED);
}

TEST_F(TextHooks, OpenUpgradesAreThoseOfStateOne)
{
    world.hm().SetLocalPlayer(0);
    // 906 needs nothing; 902 needs a dwelling.
    EXPECT_EQ(world.engine.CountAvailableUpgrades(GUID_WORKER, 0), 1);
    world.hm().AddGuidCount(0, GUID_HOUSE, 1);
    EXPECT_EQ(world.engine.CountAvailableUpgrades(GUID_WORKER, -1), 2);
    EXPECT_EQ(world.engine.CountAvailableUpgrades(GUID_WORKER, 1), 1);
    EXPECT_EQ(world.engine.CountAvailableUpgrades(GUID_TREE, 0), 0);
}

}  // namespace game_text_hooks_test
