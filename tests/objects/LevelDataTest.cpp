// Level object data: default.dat and the player sections of a level's .lvl file.
#include "core/ValueArray.h"
#include "game/GameEngine.h"
#include "game/LevelServices.h"
#include "game/Player.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerLevelData.h"
#include "objects/HandleTypeCatalog.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "world/CastleLots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Builds the text of default.dat and .lvl files piece by piece, feeds it to the level data reader
// of a fresh CGameEngine, and checks what arrives in the configuration store, the players and the
// log. The helpers nest: Value blocks go into Object, objects go into Section, and Player wraps a
// player's head, resources and sections. Defaults are stored under player -1 and level values
// under the slot from PLAYER_COLOR. Further tests run InitPlayerFactors on prepared players and
// read files that hold no usable entries.
constexpr GUID kSoldier = 5101;
constexpr GUID kHouse = 5201;

// Stands in for the game's text table. An id without an entry gives an empty string, which the
// name cases depend on: 1201 has no entry and must stay as written.
class TextTable : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t id) const override
    {
        const auto it = texts.find(id);
        return it == texts.end() ? std::u16string() : it->second;
    }
    bool IsKeyHeld(const char*) const override { return false; }
    std::map<int32_t, std::u16string> texts;
};

// Keeps the id and name of a player handed to the accounting, so a test can see which slots were
// reported. The other services do nothing or answer false.
class Accounts : public ILevelServices {
public:
    bool ExecuteScript(const std::string&) override { return false; }
    void StartAmbient(const std::string&, const int32_t (&)[4]) override {}
    void SetAccountPlayer(int32_t id, const std::u16string& name, int32_t, int32_t, int32_t) override
    {
        accounts[id] = name;
    }
    bool IsMinimapEnabled() override { return false; }
    std::map<int32_t, std::u16string> accounts;
};

// Writes one configuration entry. With enable left null there is no CONFIG_ENABLE line at all,
// which differs from "FALSE": a level takes such an entry, the defaults skip it. The value is put
// in quotes here, so tests of unquoted values must write their block by hand.
std::string Value(int32_t id, const std::string& value, const char* enable = nullptr)
{
    std::string text = "CONFIG_GUID " + std::to_string(id) + "\n{\n";
    if (enable)
        text += std::string("CONFIG_ENABLE ") + enable + "\n";
    return text + "CONFIG_VALUE \"" + value + "\"\n}\n";
}

// The keyword has to suit the section the object goes into: OBJECT_GUID, UPGRADE_GUID or
// PATTERN_GUID. The values must be finished lines, since the closing brace follows them directly.
std::string Object(const char* keyword, GUID guid, const std::string& values)
{
    return std::string(keyword) + " " + std::to_string(guid) + "\n{\n" + values + "}\n";
}

// Ends with a line break, so sections can be joined with + and the next header starts on its own
// line.
std::string Section(const char* header, const std::string& objects)
{
    return std::string(header) + "\n{\n" + objects + "}\n";
}

// The head is a run of PLAYER_ lines that must end in a line break, because the brace opening the
// unnamed resource block comes right after it. The three sections follow inside the same player
// block, with upgrades and patterns left empty.
std::string Player(const std::string& head, const std::string& resources = "", const std::string& config = "")
{
    return "[PLAYER]\n{\n" + head + "{\n" + resources + "}\n" + Section("[CONFIGDATA]", config) +
           Section("[UPGRADES]", "") + Section("[PATTERNS]", "") + "}\n";
}

TEST(LevelData, DefaultsTakeOnlyEnabledValuesTheLevelTakesAll)
{
    CGameEngine engine;
    CHandleManager& hm = *engine.GetHandleManager();
    // Three kinds of object in three sections, read in one call; the checks below find them all in
    // the same store under player -1, told apart by their GUID alone.
    hm.LevelData().ReadDefaultDatText(Section("[CONFIGDATA]", Object("OBJECT_GUID", kSoldier,
                                                         Value(13, "30", "TRUE") + Value(14, "120", "FALSE") +
                                                             Value(16, "4"))) +
                          Section("[UPGRADES]", Object("UPGRADE_GUID", 9100, Value(1, "2", "TRUE"))) +
                          Section("[PATTERNS]", Object("PATTERN_GUID", 6001, Value(2, "3", "TRUE"))));
    const CValueArray* defaults = hm.GetConfigStore().GetConfigData(-1, kSoldier);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->GetInt(13), 30);
    // A skipped value is absent, not zero: Lookup gives null both for 14, which is switched off,
    // and for 16, which has no CONFIG_ENABLE.
    EXPECT_EQ(defaults->Lookup(14), nullptr);
    EXPECT_EQ(defaults->Lookup(16), nullptr);
    EXPECT_EQ(hm.GetConfigStore().GetConfigData(-1, 9100)->GetInt(1), 2);
    EXPECT_EQ(hm.GetConfigStore().GetConfigData(-1, 6001)->GetInt(2), 3);

    // Capturing starts after the defaults are read, so the count of warnings and errors at the end
    // covers the level text alone.
    LogCapture log;
    hm.LevelData().ReadLevelPlayersText(Player("PLAYER_NAME \"A\"\nPLAYER_COLOR 0\n", "",
                                   Object("OBJECT_GUID", kSoldier, Value(14, "99")) +
                                       Object("OBJECT_GUID", kHouse, Value(13, "7"))));
    // The level's array starts as a copy of the defaults, and takes values without CONFIG_ENABLE.
    const CValueArray* soldier = hm.GetConfigStore().FindOwnData(0, kSoldier);
    ASSERT_NE(soldier, nullptr);
    // The level names only value 14 for the soldier, so 13 can have come from nowhere but the
    // copied defaults.
    EXPECT_EQ(soldier->GetInt(13), 30);
    EXPECT_EQ(soldier->GetInt(14), 99);
    // The house has no defaults to copy, yet it still gets an array of its own for the slot.
    EXPECT_EQ(hm.GetConfigStore().FindOwnData(0, kHouse)->GetInt(13), 7);
    EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u) << log.All();
}

// One repeated object gives two differently worded messages, and reading goes on after both.
TEST(LevelData, DuplicateObjectsAreReportedAtTheObjectLineAndAtItsFirstValue)
{
    CGameEngine engine;
    CHandleManager& hm = *engine.GetHandleManager();
    hm.LevelData().ReadDefaultDatText(Section("[CONFIGDATA]", Object("OBJECT_GUID", kSoldier, Value(13, "30", "TRUE"))));
    LogCapture log;
    hm.LevelData().ReadLevelPlayersText(Player("PLAYER_COLOR 0\n", "",
                                   Object("OBJECT_GUID", kSoldier, Value(13, "31")) +
                                       Object("OBJECT_GUID", kSoldier, Value(13, "32"))));
    EXPECT_TRUE(log.Contains("GUID wurde in .lvl-File doppelt definiert (5101)")) << log.All();
    EXPECT_TRUE(log.Contains("GUID wurde doppelt definiert (5101)")) << log.All();
    // The later block wins: the default 30 gives way to 31, and that to 32.
    EXPECT_EQ(hm.GetConfigStore().GetConfigValue(0, kSoldier, 13), 32);
}

// PLAYER_COLOR chooses the slot, PLAYER_PLAYER gives the nation and PLAYER_TYPE the type. Lines
// left out give an empty name, nation 0 and a human player.
TEST(LevelData, PlayerBlocksSetUpTheirPlayers)
{
    struct Case {
        const char* name;
        std::string lvl;
        int32_t player;       // -1: nobody gets set up
        std::u16string expectedName;
        int32_t type;
        int32_t nation;
    };
    // Longer than the 255 characters a name may keep, so the cut shows.
    const std::string longName(300, 'x');
    // A numeric name is replaced only when the text table has an entry for it. In the Latin-1 case
    // the escape \xfc ends at the l because l is no hex digit; a letter from a to f there would be
    // drawn into the escape.
    const Case cases[] = {
        {"human player", Player("PLAYER_NAME \"Anna\"\nPLAYER_PLAYER \"2\"\nPLAYER_TYPE 0\nPLAYER_COLOR 3\n"), 3,
         u"Anna", PLAYER_TYPE_HUMAN, 2},
        {"computer player", Player("PLAYER_NAME \"KI\"\nPLAYER_TYPE 1\nPLAYER_COLOR 7\n"), 7, u"KI",
         PLAYER_TYPE_COMPUTER, 0},
        {"slot 8 sets up nobody", Player("PLAYER_NAME \"A\"\nPLAYER_COLOR 8\n"), -1, u"", 0, 0},
        {"slot -1 sets up nobody", Player("PLAYER_NAME \"A\"\nPLAYER_COLOR -1\n"), -1, u"", 0, 0},
        {"name 29320 is literal", Player("PLAYER_NAME \"29320\"\nPLAYER_COLOR 0\n"), 0, u"29320",
         PLAYER_TYPE_HUMAN, 0},
        {"name 0 is literal", Player("PLAYER_NAME \"0\"\nPLAYER_COLOR 0\n"), 0, u"0", PLAYER_TYPE_HUMAN, 0},
        {"name 1200 is a text-table entry", Player("PLAYER_NAME \"1200\"\nPLAYER_COLOR 0\n"), 0, u"Graf",
         PLAYER_TYPE_HUMAN, 0},
        {"a number without an entry stays as written", Player("PLAYER_NAME \"1201\"\nPLAYER_COLOR 0\n"), 0, u"1201",
         PLAYER_TYPE_HUMAN, 0},
        {"Latin-1 bytes become their own characters", Player("PLAYER_NAME \"M\xfcller\"\nPLAYER_COLOR 0\n"), 0,
         u"M\u00fcller", PLAYER_TYPE_HUMAN, 0},
        {"a long name is cut to 255 characters", Player("PLAYER_NAME \"" + longName + "\"\nPLAYER_COLOR 0\n"), 0,
         std::u16string(255, u'x'), PLAYER_TYPE_HUMAN, 0},
        {"a type out of range keeps the last one", Player("PLAYER_TYPE 1\nPLAYER_TYPE 5\nPLAYER_COLOR 0\n"), 0,
         u"", PLAYER_TYPE_COMPUTER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Table and accounts are declared before the engine, which gets pointers to them, so they
        // are destroyed after it.
        TextTable table;
        table.texts[1200] = u"Graf";
        Accounts accounts;
        CGameEngine engine;
        // Both must be attached before the text is read, because reading looks up the names and
        // reports the players.
        engine.SetFrontEnd(&table);
        engine.SetLevelServices(&accounts);
        engine.GetHandleManager()->LevelData().ReadLevelPlayersText(c.lvl);
        // Goes through all slots, not just the expected one, so a player set up in the wrong place
        // fails too. With an expected slot of -1 no index matches and every slot has to be
        // inactive.
        for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
            const CPlayer* player = engine.GetPlayer(i);
            EXPECT_EQ(player->IsPlayerActive(), i == c.player) << i;
            if (i != c.player)
                continue;
            EXPECT_EQ(player->GetName(), c.expectedName);
            EXPECT_EQ(player->GetType(), c.type);
            EXPECT_EQ(player->GetNationID(), c.nation);
            EXPECT_EQ(player->GetGameEndStatus(), GAMEEND_PLAYING);
            // A single-player level hands its players to the accounting.
            EXPECT_EQ(accounts.accounts.count(i), 1u);
        }
    }
}

// The second block names nothing but its colour, so name, type and nation must come from the block
// before it. Both blocks have to be in the same text, as the carrying over is checked within one
// read.
TEST(LevelData, ValuesCarryOverToTheNextPlayerBlock)
{
    CGameEngine engine;
    engine.GetHandleManager()->LevelData().ReadLevelPlayersText(
        Player("PLAYER_NAME \"Erster\"\nPLAYER_PLAYER \"1\"\nPLAYER_TYPE 1\nPLAYER_COLOR 0\n") +
        Player("PLAYER_COLOR 1\n"));
    EXPECT_EQ(engine.GetPlayer(1)->GetName(), u"Erster");
    EXPECT_EQ(engine.GetPlayer(1)->GetType(), PLAYER_TYPE_COMPUTER);
    EXPECT_EQ(engine.GetPlayer(1)->GetNationID(), 1);
}

TEST(LevelData, StartResourcesFromTheLevelAndThePlayersOwnBlock)
{
    CGameEngine engine;
    LogCapture log;
    // The level's own resources come first and apply to both players; a player's block then
    // replaces single entries. Player 1 turns wood from 500 into 50 and sets ore to 7, but keeps
    // the level's 900 gold.
    const std::string lvl = "[RESOURCES]\n{\n" + Value(0, "500") + Value(3, "900") + Value(40, "2") + "}\n" +
                            Player("PLAYER_COLOR 0\n") +
                            Player("PLAYER_COLOR 1\n", Value(0, "50") + Value(2, "7") + Value(9, "1"));
    engine.GetHandleManager()->LevelData().ReadLevelPlayersText(lvl);
    // The ids in the text match these columns as 0 for wood, 2 for ore and 3 for gold.
    struct Row {
        int32_t player;
        int32_t wood, ore, gold;
    };
    // Resources the level does not name keep the record's start value.
    const Row rows[] = {{0, 500, PLAYER_START_RESOURCE, 900}, {1, 50, 7, 900}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.player);
        const CPlayer* player = engine.GetPlayer(r.player);
        EXPECT_EQ(player->GetResource(RESOURCE_WOOD), r.wood);
        EXPECT_EQ(player->GetResource(RESOURCE_ORE), r.ore);
        EXPECT_EQ(player->GetResource(RESOURCE_GOLD), r.gold);
    }
    EXPECT_TRUE(log.Contains("Guid 9 sollte als Resource nicht vorkommen")) << log.All();
    // Id 40 is no player resource. It stays in the level's resource table, and after
    // InitPlayerFactors its value is the terrain upgrade id.
    EXPECT_EQ(engine.GetHandleManager()->LevelData().Resources().at(40), 2);
    engine.GetHandleManager()->InitPlayerFactors();
    EXPECT_EQ(engine.GetHandleManager()->LevelData().GetTerrainUpgradeID(), 2);
}

// Game type -1 is the single-player game, where the difficulty replaces a computer player's
// handicap: 0 gives 8 and 2 gives 0. In the cases with game type 0 the handicap counts as set.
TEST(LevelData, PlayerFactorsFollowTheHandicap)
{
    struct Case {
        const char* name;
        int32_t gameType;
        int32_t difficulty;
        int32_t type;
        int32_t handicap;
        int32_t attack, hit, resource;
    };
    // The expected numbers are linear in the handicap h. A human has attack 100 - 12h, hit 100 +
    // 15h and resource 100 - 10h, so h = 2 gives 76, 130 and 80. A computer has attack 100 - 15h,
    // hit 100 + 15h and resource 200 - 20h, so h = 8 gives -20, 220 and 40. Attack may go below
    // zero and is not clamped.
    const Case cases[] = {
        {"human, handicap 2", 0, 1, PLAYER_TYPE_HUMAN, 2, 76, 130, 80},
        {"computer, handicap 8", 0, 1, PLAYER_TYPE_COMPUTER, 8, -20, 220, 40},
        {"computer, handicap 0", 0, 1, PLAYER_TYPE_COMPUTER, 0, 100, 100, 200},
        {"single player, easy: computer handicap 8", -1, 0, PLAYER_TYPE_COMPUTER, 3, -20, 220, 40},
        {"single player, hard: computer handicap 0", -1, 2, PLAYER_TYPE_COMPUTER, 3, 100, 100, 200},
        {"single player, unknown difficulty keeps it", -1, 7, PLAYER_TYPE_COMPUTER, 2, 70, 130, 160},
        {"single player human keeps its handicap", -1, 0, PLAYER_TYPE_HUMAN, 1, 88, 115, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameEngine engine;
        engine.SetGameType(c.gameType);
        engine.SetDifficultyLevel(c.difficulty);
        CPlayer* player = engine.GetPlayer(4);
        // Type and handicap, like game type and difficulty above, must be in place before
        // InitPlayerFactors, which works the factors out from them.
        player->SetType(c.type);
        player->SetHandicap(c.handicap);
        CHandleManager& hm = *engine.GetHandleManager();
        hm.InitPlayerFactors();
        EXPECT_EQ(hm.PlayerFactors().GetAttackFactor(4), c.attack);
        EXPECT_EQ(hm.Services().GetHitFactor(4), c.hit);
        EXPECT_EQ(hm.PlayerFactors().GetResourceFactor(4), c.resource);
        // No level was read here, so there is no resource 40 and the id stays 0.
        EXPECT_EQ(hm.LevelData().GetTerrainUpgradeID(), 0);
        EXPECT_TRUE(hm.Castle().Lots().IsLineToolInitialized()) << "the castle lots are set up with the factors";
    }
}

TEST(LevelData, BadLinesAreLoggedAndSkipped)
{
    struct Case {
        const char* name;
        std::string lvl;
        const char* logged;
    };
    // The object blocks are written out by hand because Value and Object cannot produce a missing
    // number or a value without quotes. 99999999999 is above 2147483647, the largest 32-bit slot
    // number, and is treated like a missing one.
    const Case cases[] = {
        {"value without quotes", Player("PLAYER_COLOR 0\n", "", "OBJECT_GUID 5101\n{\nCONFIG_GUID 13\n{\nCONFIG_VALUE 5\n}\n}\n"),
         "CONFIG_VALUE ohne Text"},
        {"configuration id without number", Player("PLAYER_COLOR 0\n", "", "OBJECT_GUID 5101\n{\nCONFIG_GUID x\n{\nCONFIG_VALUE \"5\"\n}\n}\n"),
         "CONFIG_GUID ohne"},
        {"object without number", Player("PLAYER_COLOR 0\n", "", "OBJECT_GUID\n{\nCONFIG_GUID 13\n{\nCONFIG_VALUE \"5\"\n}\n}\n"),
         "OBJECT_GUID ohne"},
        {"slot beyond 32 bits", "PLAYER_COLOR 99999999999\n", "PLAYER_COLOR ohne"},
        {"resource that is no number", Player("PLAYER_COLOR 0\n", Value(0, "viel")), "Ressource 0 ohne"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CGameEngine engine;
        engine.GetHandleManager()->LevelData().ReadLevelPlayersText(c.lvl);
        EXPECT_TRUE(log.Contains(c.logged)) << log.All();
        // Passes when the soldier has no array or when the array has no value 13. The null check
        // has to come first, as Lookup is called on the same pointer.
        EXPECT_EQ(engine.GetHandleManager()->GetConfigStore().FindOwnData(0, kSoldier) != nullptr &&
                      engine.GetHandleManager()->GetConfigStore().FindOwnData(0, kSoldier)->Lookup(13),
                  false);
    }
    // An unclosed file ends its blocks.
    CGameEngine engine;
    // The text stops inside the resource block with two braces still open; the 5 gold must reach
    // player 2 all the same.
    engine.GetHandleManager()->LevelData().ReadLevelPlayersText("[PLAYER]\n{\nPLAYER_COLOR 2\n{\n" + Value(3, "5"));
    EXPECT_EQ(engine.GetPlayer(2)->GetResource(RESOURCE_GOLD), 5);
    // A file that cannot be opened is reported through the return value.
    EXPECT_FALSE(engine.GetHandleManager()->LevelData().ReadLevelPlayers("no/such.lvl"));
    EXPECT_FALSE(engine.GetHandleManager()->LevelData().ReadDefaultDat("no/such.dat"));
}

TEST(LevelData, ALevelWithoutPlayersOrTypesIsLogged)
{
    struct Case {
        const char* name;
        std::string lvl;
        bool logged;
    };
    const Case cases[] = {
        {"one player", Player("PLAYER_COLOR 0\n"), false},
        {"only neutral objects", Section("[NEUTRAL]", ""), true},
        {"an empty file", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CGameEngine engine;
        engine.GetHandleManager()->LevelData().ReadLevelPlayersText(c.lvl);
        // Compares both ways: the message must appear for the levels without a player and must
        // stay away when there is one.
        EXPECT_EQ(log.Contains("kein [PLAYER]-Block"), c.logged) << log.All();
    }

    ScratchFolder folder("level_data_types");
    // Both texts hold no type. Each round writes the same file again, so the catalogue is created
    // anew inside the loop.
    for (const char* text : {"", "// nothing but a comment\n"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(folder.Write("property.ini", text));
        LogCapture log;
        CHandleTypeCatalog types;
        // A file without types still counts as read; the log entry is the only sign that something
        // is missing.
        EXPECT_TRUE(types.Read(folder.File("property.ini")));
        EXPECT_EQ(types.GetCount(), 0);
        EXPECT_TRUE(log.Contains("property.ini: keine Objekttypen")) << log.All();
    }
}

} // namespace
