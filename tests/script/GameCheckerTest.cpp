// Victory and defeat rules: the rule file's grammar (outside input) and the tests over a small
// world of objects, players and trigger engines.
#include "objects/ObjectTestWorld.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "game/GameEnd.h"
#include "game/Player.h"
#include "objects/TargetDefinitions.h"
#include "script/GameChecker.h"
#include "script/TriggerEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace {

// Feeds victory and defeat rule texts to a CGameChecker and asks it for answers over a small world
// in which players 0 to 2 take part. GameCheckerWorld owns both: Load() wraps a rule body for game
// type 0 and nation 0, the slot its Check() asks about, while LoadFile() takes a whole file. Rules
// have to be loaded before they are checked. The answer follows the state of the world at the time
// of the call, so a test can load once, change players, objects or enmities and check again.
class GameCheckerWorld {
public:
    GameCheckerWorld() : folder("game_checker")
    {
        {
            // ReadRuleFiles takes no path, so the working folder is the source tree for this one
            // call; the inner block ends the change right after it.
            const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
            world.hm().GetTargets().ReadRuleFiles();
        }
        for (int32_t p = 0; p < 8; ++p) {
            // Active and playing are separate states, and an enemy has to be both to count.
            // Players 3 to 7 are neither, so they can't keep CHECKENEMY false.
            world.engine.GetPlayer(p)->SetActive(p < 3);
            world.engine.GetPlayer(p)->SetGameEndStatus(p < 3 ? GAMEEND_PLAYING : GAMEEND_NOT_PLAYING);
        }
    }
    // Loads rule text for game type 0, nation 0 wrapped around body.
    bool Load(const std::string& body)
    {
        // The body has to bring its own outer block and end with a line break, as /NATION follows
        // it directly.
        return LoadFile("GAMETYPE 0\nNATION 0\n" + body + "/NATION\n");
    }
    bool LoadFile(const std::string& text)
    {
        folder.Write("rules.ini", text);
        return checker.Load(folder.File("rules.ini"), &world.engine);
    }
    bool Check(int32_t player = 0) { return checker.Check(0, 0, player); }

    ScratchFolder folder;
    ObjectTestWorld world;
    // Load hands the checker the address of the engine in world. Members are destroyed in reverse
    // order, so declared last, the checker goes before that engine does.
    CGameChecker checker;
};

struct RuleCase {
    const char* name;
    std::string body;
    bool expected;
};

} // namespace

// Bounds are strict: with 500 units RESOURCEGREATERTHAN 0 500 is false and 499 makes it true. A
// mark before a nested block turns round each child, not the block's result. !AND over CHECKENEMY
// and CHECKPLAYERID 1, both false here, is therefore true, and !OR needs just one false child. An
// empty OR has no true child and is false; an empty AND has no false one and is true.
TEST(GameRules, TestsAnswerForThePlayerOnAFixtureWorld)
{
    // Player 0 holds two soldiers and 500 units of resource 0; count-down engine 3 has 4 s left.
    const std::vector<RuleCase> cases = {
        {"fewer soldiers than three", "OR\nMATCHLOWERTHAN 5101 3\n/OR\n", true},
        {"fewer soldiers than two", "OR\nMATCHLOWERTHAN 5101 2\n/OR\n", false},
        {"more soldiers than one", "OR\nMATCHGREATERTHAN 5101 1\n/OR\n", true},
        {"more soldiers than two", "OR\nMATCHGREATERTHAN 5101 2\n/OR\n", false},
        {"no worker", "OR\nMATCHLOWERTHAN 5102 1\n/OR\n", true},
        {"units by flow-control target", "OR\nMATCHGREATERTHAN 4 1\n/OR\n", true},
        {"resource exactly at the bound", "OR\nRESOURCEGREATERTHAN 0 500\n/OR\n", false},
        {"resource above", "OR\nRESOURCEGREATERTHAN 0 499\n/OR\n", true},
        {"resource below", "OR\nRESOURCELOWERTHAN 0 501\n/OR\n", true},
        {"resource outside 0..6 is 0", "OR\nRESOURCELOWERTHAN 9 1\n/OR\n", true},
        {"player id", "OR\nCHECKPLAYERID 0\n/OR\n", true},
        {"other player id", "OR\nCHECKPLAYERID 1\n/OR\n", false},
        {"count-down still running", "OR\nCHECKTIMER 3\n/OR\n", false},
        {"count-down that does not exist", "OR\nCHECKTIMER 7\n/OR\n", true},
        {"enemies left", "OR\nCHECKENEMY\n/OR\n", false},
        {"flag owner", "OR\nCHECKFLAGOWNER\n/OR\n", true},
        {"trigger flag of the first soldier", "OR\nCHECKGUIDTRIGGER 5101 2\n/OR\n", true},
        {"trigger flag not set", "OR\nCHECKGUIDTRIGGER 5101 3\n/OR\n", false},
        {"trigger flag without a matching object", "OR\nCHECKGUIDTRIGGER 5102 2\n/OR\n", false},
        {"empty OR", "OR\n/OR\n", false},
        {"empty AND", "AND\n/AND\n", true},
        {"lost without soldiers or when count-down 3 ran out", "OR\nMATCHLOWERTHAN 5101 1\nCHECKTIMER 3\n/OR\n", false},
        {"AND needs every child", "AND\nCHECKPLAYERID 0\nCHECKENEMY\n/AND\n", false},
        {"marked AND: every child false", "OR\n!AND\nCHECKENEMY\nCHECKPLAYERID 1\n/AND\n/OR\n", true},
        {"marked AND: one child true", "OR\n!AND\nCHECKENEMY\nCHECKFLAGOWNER\n/AND\n/OR\n", false},
        {"marked OR: some child false", "OR\n!OR\nCHECKPLAYERID 0\nCHECKENEMY\n/OR\n/OR\n", true},
        {"a mark before the outer block is not read", "!OR\nCHECKENEMY\n/OR\n", false},
        {"a test's own mark is not read", "OR\n!CHECKPLAYERID 0\n/OR\n", true},
        {"nested block", "AND\nCHECKPLAYERID 0\nOR\nCHECKENEMY\nCHECKFLAGOWNER\n/OR\n/AND\n", true},
        {"AND closed by /OR", "AND\nCHECKPLAYERID 0\n/OR\n", true},
        {"unknown lines skipped", "OR\nSOMETHING 1 2\n  CHECKPLAYERID 0\n/OR\n", true},
    };
    for (const RuleCase& c : cases) {
        // A new world for every row, so flags, resources and count-downs can't carry over from the
        // row before.
        GameCheckerWorld w;
        CHandle* a = w.world.Create(GUID_SOLDIER, 0, 3, 4);
        w.world.Create(GUID_SOLDIER, 0, 5, 4);
        // The other player's soldier must not be counted: with it there would be three, and "fewer
        // soldiers than three" would come out false.
        w.world.Create(GUID_SOLDIER, 1, 9, 9);
        ASSERT_NE(a, nullptr);
        w.world.hm().Players().SetTriggerFlag(a->GetHID(), 2, true);
        w.world.engine.GetPlayer(0)->SetResource(0, 500);
        w.world.engine.SetFlagOwner(0);
        // The game's count-down 3, not a level script's timer, is what the rules read.
        w.world.engine.AddCountDown(0, 4000, 3, 3, {0, 0});
        // Trigger engine 7 has a count-down of its own still running, yet CHECKTIMER 7 is expected
        // to be true. A check that read the trigger engines would fail that row.
        w.world.engine.GetTriggerEngineMap()[7] = std::make_unique<CTriggerEngine>(&w.world.engine, 7);
        w.world.engine.GetTriggerEngineMap()[7]->SetCountdown(4000);
        ASSERT_TRUE(w.Load(c.body)) << c.name;
        EXPECT_EQ(w.Check(), c.expected) << c.name;
    }
}

TEST(GameRules, EnemiesLeftAreActivePlayingEnemiesInEitherDirection)
{
    GameCheckerWorld w;
    ASSERT_TRUE(w.Load("OR\nCHECKENEMY\n/OR\n"));
    CHandleManager& hm = w.world.hm();
    EXPECT_FALSE(w.Check());
    // Player 1 stops counting by its status alone, while still active. From here on player 2 is
    // the only one who can keep the answer false.
    w.world.engine.GetPlayer(1)->SetGameEndStatus(GAMEEND_LOST);
    EXPECT_FALSE(w.Check()) << "player 2 is still an enemy";
    // Player 2 is an ally that player 0 does not count as enemy, but 2 counts 0 as one.
    hm.GetFog().SetEnemy(0, 2, false);
    EXPECT_FALSE(w.Check());
    hm.GetFog().SetEnemy(2, 0, false);
    EXPECT_TRUE(w.Check());
    // Player 1 has lost already; becoming inactive as well must not make it count again.
    w.world.engine.GetPlayer(1)->SetActive(false);
    EXPECT_TRUE(w.Check());
}

TEST(GameRules, SlotsOutsideTheTableAndEmptySlotsDecideNothing)
{
    GameCheckerWorld w;
    // The blocks for game type 7 and nation 3 hold a rule that is true for player 0, so a false
    // answer below can't come from the rule itself. Naming a slot outside the table does not fail
    // the load.
    ASSERT_TRUE(w.LoadFile("GAMETYPE 0\nNATION 1\nOR\nCHECKPLAYERID 0\n/OR\n/NATION\n"
                           "NATION 2\n/NATION\n"
                           "GAMETYPE 7\nNATION 0\nOR\nCHECKPLAYERID 0\n/OR\n/NATION\n"
                           "GAMETYPE 1\nNATION 3\nOR\nCHECKPLAYERID 0\n/OR\n/NATION\n"));
    EXPECT_TRUE(w.checker.Check(0, 1, 0));
    EXPECT_FALSE(w.checker.Check(0, 0, 0)) << "no block for nation 0";
    EXPECT_FALSE(w.checker.Check(0, 2, 0)) << "a nation without a block";
    EXPECT_FALSE(w.checker.Check(7, 0, 0));
    EXPECT_FALSE(w.checker.Check(1, 3, 0));
    // Nation 1 has a true rule under game type 0, so a negative type must not end up there.
    EXPECT_FALSE(w.checker.Check(-1, 1, 0));
    EXPECT_FALSE(w.checker.HasRule(1, 0));
}

TEST(GameRules, BadFilesAreLoggedAndKeepTheRulesReadBefore)
{
    GameCheckerWorld w;
    {
        // This capture ends with its block, which keeps the missing file's message out of the
        // exact list compared below.
        LogCapture log;
        EXPECT_FALSE(w.checker.Load(w.folder.File("missing.ini"), &w.world.engine));
        EXPECT_TRUE(log.Contains("GameChecker: konnte")) << log.All();
    }
    LogCapture log;
    // Nation 1 is closed and stored before the text breaks off inside an AND within an OR. The end
    // of the file is reported once and the general error twice after it; the comparison fixes both
    // number and order.
    EXPECT_FALSE(w.LoadFile("GAMETYPE 0\nNATION 1\nOR\nCHECKPLAYERID 0\n/OR\n/NATION\n"
                            "NATION 0\nOR\nCHECKPLAYERID 0\nAND\nCHECKENEMY\n"));
    const std::vector<std::string> errors = log.Texts(LOG_ERROR);
    EXPECT_EQ(errors, (std::vector<std::string>{"error parsing commands, unexpected end of file\n",
                                                "error parsing commands\n", "error parsing commands\n"}));
    EXPECT_TRUE(w.checker.Check(0, 1, 0)) << "the rule stored before the fault stays";
    // The unfinished OR already held CHECKPLAYERID 0, which is true for this player, so false
    // shows that a half-read rule is not stored.
    EXPECT_FALSE(w.checker.Check(0, 0, 0));
}

TEST(GameRules, ArgumentsReadAsNumbersAndMissingOnesAreZero)
{
    GameCheckerWorld w;
    // Three units tell the readings apart: 3 is greater than 0, but would not be greater than a
    // number cut to the largest int32_t.
    w.world.engine.GetPlayer(0)->SetResource(1, 3);
    ASSERT_TRUE(w.Load("OR\nRESOURCEGREATERTHAN 1 99999999999\n/OR\n"));
    EXPECT_TRUE(w.Check()) << "an out-of-range number reads as 0";
    ASSERT_TRUE(w.Load("OR\nRESOURCEGREATERTHAN 1\n/OR\n"));
    const GameRule* rule = w.checker.GetRule(0, 0);
    ASSERT_NE(rule, nullptr);
    ASSERT_EQ(rule->m_Children.size(), 1u);
    EXPECT_EQ(rule->m_Children[0]->m_Arguments, (std::vector<int32_t>{1, 1}))
        << "without a further blank the text stays where it was";
    // A keyword only has to match the beginning of the text, so extra letters behind it do no
    // harm, while its case has to be right.
    EXPECT_EQ(CGameChecker::FindKeyword("CHECKENEMYX"), RULE_CHECKENEMY);
    EXPECT_EQ(CGameChecker::FindKeyword("checkenemy"), -1);
}

TEST(GameRules, SkirmishRulesOfTheDemoSet)
{
    GameCheckerWorld w;
    // Defeat and victory rules fill the same game type and nation slots, so each set needs a
    // checker of its own.
    CGameChecker defeat;
    CGameChecker victory;
    w.folder.Write("defeat.ini", ReadDemoFile("data/gifcon/gametypedefeat.ini"));
    w.folder.Write("victory.ini", ReadDemoFile("data/gifcon/gametypevictory.ini"));
    ASSERT_TRUE(defeat.Load(w.folder.File("defeat.ini"), &w.world.engine));
    ASSERT_TRUE(victory.Load(w.folder.File("victory.ini"), &w.world.engine));
    for (int32_t nation = 0; nation < 3; ++nation) {
        EXPECT_TRUE(defeat.HasRule(GAMETYPE_SKIRMISH, nation));
        EXPECT_TRUE(victory.HasRule(GAMETYPE_SKIRMISH, nation));
    }
    CHandle* worker = w.world.Create(GUID_WORKER, 1, 3, 4);
    w.world.Create(GUID_HOUSE, 1, 8, 8);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(defeat.Check(GAMETYPE_SKIRMISH, 0, 0)) << "player 0 holds nothing";
    EXPECT_FALSE(defeat.Check(GAMETYPE_SKIRMISH, 0, 1)) << "a unit is left";
    w.world.hm().DeleteHandle(worker->GetHID());
    EXPECT_TRUE(defeat.Check(GAMETYPE_SKIRMISH, 0, 1)) << "a house is no keep";
    // Players 0 and 2 are still playing, which is enough to hold back the victory of player 1.
    EXPECT_FALSE(victory.Check(GAMETYPE_SKIRMISH, 0, 1));
    // Only the status of the other two changes here. Player 1 still holds nothing but the house,
    // and its victory now comes out true.
    w.world.engine.GetPlayer(0)->SetGameEndStatus(GAMEEND_LOST);
    w.world.engine.GetPlayer(2)->SetGameEndStatus(GAMEEND_LOST);
    EXPECT_TRUE(victory.Check(GAMETYPE_SKIRMISH, 0, 1));
}
