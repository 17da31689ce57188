// The define list, the rule blocks and the target definition files: what a text gives, what
// bad input costs, and the demo set's rules on soldiers of two players.
#include "ObjectTestWorld.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "core/DataLines.h"
#include "game/GameEngine.h"
#include "objects/ButtonMouseMode.h"
#include "objects/DefineList.h"
#include "objects/FogState.h"
#include "objects/MatchRule.h"
#include "objects/TargetDefinitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace {

// Reads rule texts from strings and from the demo set, then asks the resulting rules about real
// units. Define lines turn names into numbers, rule blocks use those names to fill chains of
// MatchRule, and definition files bundle two such chains with a button message. The first tests
// check that path on text alone, counting warnings to tell what bad input costs. The DemoRules
// tests load the demo files into a small world; there units have to exist before the fog is run,
// and active targets have to be updated after each change of selection.
CDefineList Defines(const std::string& text)
{
    CDefineList list;
    CDataLines lines(text);
    list.ReadLines(lines, "defines");
    return list;
}

TEST(DefineList, NamesNumbersAndBadLines)
{
    // Has to exist before Defines runs, as the warnings counted at the end are logged while the
    // lines are read.
    LogCapture log;
    // The last line's name is one character longer than DEFINE_NAME_MAX allows, so that line is
    // dropped rather than cut to fit.
    const CDefineList list = Defines("PROP_A 3\n"
                                     "PROP_A 9\n"
                                     "CODE 131327xyz\n"
                                     "NEG -5\n"
                                     "NONUMBER x\n"
                                     "NOBLANK\n"
                                     "// a comment\n"
                                     "\n" +
                                     std::string(DEFINE_NAME_MAX + 1, 'N') + " 1\n");
    struct Case {
        const char* name;
        bool found;
        int32_t number;
    };
    const Case cases[] = {
        {"PROP_A", true, 3},   // duplicates resolve to the first line
        {"CODE", true, 131327}, // digits only
        {"NEG", true, -5},
        {"prop_a", false, 0},   // case-sensitive
        {"NONUMBER", false, 0},
        {"NOBLANK", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at 0 and is compared on a miss too, so a failed Lookup may not leave a stray
        // number behind.
        int32_t number = 0;
        EXPECT_EQ(list.Lookup(c.name, number), c.found);
        EXPECT_EQ(number, c.number);
    }
    // The number-less, blank-less and over-long lines, each with its line.
    EXPECT_EQ(log.Count(LOG_WARNING), 3u) << log.All();
    // Lines count from 1 and accepted ones count as well: two PROP_A, CODE, NEG, then NONUMBER as
    // the fifth.
    EXPECT_TRUE(log.Contains("defines Zeile 5")) << log.All();
}

// Gives each test a define list with good and bad values. BAD_PROP and BAD_CODE resolve like any
// other name, so a rule that uses them fails for its number, not for an unknown word.
class RuleBlocks : public ::testing::Test {
protected:
    RuleBlocks()
        : defines(Defines("PROP_ATTACK 17\nMATCH_SOLDIER 131327\nMATCH_HERO 8388863\nBAD_PROP 77\nBAD_CODE 4160\n"))
    {
    }
    // Reads text as one block into the target chain; the result of ParseRules.
    bool Parse(CButtonMouseMode& mode, const std::string& text, bool target = true)
    {
        CDataLines lines(text);
        return mode.ParseRules(target, lines, "rules");
    }
    // Each mode under test gets this list's address; as a fixture member it outlives the modes,
    // which are locals of the tests.
    CDefineList defines;
};

TEST_F(RuleBlocks, KeywordsSetTheirBits)
{
    CButtonMouseMode mode(&defines);
    ASSERT_TRUE(Parse(mode, "MM_MODE MM_ANDALL\n"
                            "MM_MODE MM_HL_ENEMYLIST\n"
                            "MM_MODE2 MM2_SHOOTABLE\n"
                            "MM_MODE MM_CHECKHANDLETYPE\n"
                            "MM_MATCHBITS MATCH_SOLDIER\n"
                            "MM_MATCHBITS MATCH_HERO\n"
                            "MM_STATUS ISCREW\n"
                            "MM_STATUS MOVE\n"
                            "MM_STATUS SLEEPING\n"
                            "MM_IS_ATTACKING_WHO ME\n"
                            "MM_IS_ATTACKING_WHO MY_FORMATION\n"
                            "MM_PROPID PROP_ATTACK\n"
                            "MM_GUID 5101\n"
                            "MM_GUID 5102\n"
                            "MM_METHODINDEX 3\n"
                            "MM_MODE MM_ANDNEXTMATCH\n"
                            "MM_NEXT\n"
                            "MM_MODE MM_CHECKPROPERTY\n"
                            "MM_END\n"));
    const MatchRule& head = mode.m_TargetRules;
    // Repeated MM_MODE lines add their bits instead of replacing each other. MM_ANDNEXTMATCH
    // belongs to the rule before MM_NEXT and MM_CHECKPROPERTY to the one after it.
    EXPECT_EQ(head.m_Mode, MM_ANDALL | MM_HL_ENEMYLIST | MM_CHECKHANDLETYPE | MM_ANDNEXTMATCH);
    EXPECT_EQ(head.m_Mode2, MM2_SHOOTABLE);
    // The two codes are joined with OR: 131327 is 0x200FF and 8388863 is 0x8000FF, together
    // 0x8200FF.
    EXPECT_EQ(head.m_MatchCode, 0x200FF | 0x8000FF);
    // SLEEPING is in the text but adds no bit; read by itself further down it leaves the mask at
    // 0.
    EXPECT_EQ(head.m_StatusMask, 0x5000000u | STATUS_MOVE);
    EXPECT_EQ(head.m_AttackingWho, MM_ATTACKING_ME | MM_ATTACKING_MY_FORMATION);
    EXPECT_EQ(head.m_PropertyId, 17);
    // A GUID is a single value, not a set of bits, so the second MM_GUID line replaces 5101.
    EXPECT_EQ(head.m_MatchGUID, 5102);
    EXPECT_EQ(head.m_MethodIndex, 3);
    ASSERT_NE(head.m_Next, nullptr);
    // A node of the reader is zero throughout: it tests property 0 without MM_PROPID.
    EXPECT_EQ(head.m_Next->m_Mode, MM_CHECKPROPERTY);
    EXPECT_EQ(head.m_Next->m_PropertyId, 0);
    EXPECT_EQ(head.m_Next->m_Player, 0);
    EXPECT_EQ(head.m_Next->m_QuestionerHID, 0);
    EXPECT_EQ(head.m_Next->m_Target.m_MaxRange, 0);
    // The block was read into the target chain; the chain for the player's own unit has to stay
    // untouched.
    EXPECT_EQ(mode.m_MyRules.m_Mode, 0u);
    EXPECT_TRUE(mode.IsEnabled());
    EXPECT_FALSE(mode.IsFaulty());
    // The questioner reaches every linked node.
    mode.SetQuestioner(1234);
    // Both nodes need it, since a rule further down the chain may measure from the questioner as
    // well.
    EXPECT_EQ(head.m_QuestionerHID, 1234);
    EXPECT_EQ(head.m_Next->m_QuestionerHID, 1234);
}

TEST_F(RuleBlocks, EndMarkerAndDisablingAreExactLines)
{
    CButtonMouseMode mode(&defines);
    // The trailing blank keeps the first line from being the end marker, so reading goes on and
    // DISABLERBUTTON still takes effect. With false as last argument the block goes into
    // m_MyRules.
    EXPECT_TRUE(Parse(mode, "MM_END \nDISABLERBUTTON\nMM_END\nMM_MODE MM_ANDALL\n", false));
    EXPECT_FALSE(mode.IsEnabled());
    // The block ended at the exact marker: the line after it was not read into the rule.
    EXPECT_EQ(mode.m_MyRules.m_Mode, 0u);
    CButtonMouseMode open(&defines);
    // Without an MM_END the text runs out inside the block, which counts as a fault even though
    // the one rule line is valid.
    EXPECT_FALSE(Parse(open, "MM_MODE MM_ANDALL\n"));
    EXPECT_TRUE(open.IsFaulty());
}

TEST_F(RuleBlocks, LinesThatWouldChangeTheRuleMakeItFaulty)
{
    struct Case {
        const char* name;
        const char* line;
    };
    // Some of these are nearly right: MM_ANDALL is a real word but belongs to MM_MODE, and method
    // 12 is refused where 3 was accepted above. Each row damages one line between two good ones.
    const Case cases[] = {
        {"mode keyword alone", "MM_MODE2"},
        {"unknown mode word", "MM_MODE MM_ANDSOME"},
        {"unknown mode2 word", "MM_MODE2 MM_ANDALL"},
        {"unknown define", "MM_PROPID PROP_NONE"},
        {"property out of range", "MM_PROPID BAD_PROP"},
        {"match code of no behaviour", "MM_MATCHBITS BAD_CODE"},
        {"missing GUID", "MM_GUID"},
        {"method out of range", "MM_METHODINDEX 12"},
        {"over-long line", "MM_MODE MM_ANDALL                                                                       "
                           "                                                  x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CButtonMouseMode mode(&defines);
        // The block is read to its end marker, so the next definition starts cleanly.
        CDataLines lines(std::string("MM_MODE MM_HL_MYLIST\n") + c.line + "\nMM_MODE MM_ANDALL\nMM_END\nAFTER\n");
        // False although the end marker is there: one bad line spoils the whole block.
        EXPECT_FALSE(mode.ParseRules(true, lines, "rules"));
        EXPECT_TRUE(mode.IsFaulty());
        std::string next;
        ASSERT_TRUE(lines.Next(next));
        // The good line and MM_END behind the bad line were consumed. Had the reader stopped at
        // the fault, these leftovers would be taken for lines of the next definition.
        EXPECT_EQ(next, "AFTER");
        // One warning for the bad line alone: the good lines read after it must not log follow-up
        // messages.
        EXPECT_EQ(log.Count(LOG_WARNING), 1u) << log.All();
    }
}

TEST_F(RuleBlocks, UnknownWordsOfListsAreSkippedWithALogLine)
{
    LogCapture log;
    CButtonMouseMode mode(&defines);
    // Still true, unlike a bad MM_MODE word, which makes the rule faulty. The three warnings are
    // for SLEEPING, YOU and GARBAGE; the note and the empty line pass silently.
    EXPECT_TRUE(Parse(mode, "MM_STATUS SLEEPING\nMM_IS_ATTACKING_WHO YOU\nGARBAGE\n// note\n\nMM_END\n"));
    EXPECT_FALSE(mode.IsFaulty());
    EXPECT_EQ(mode.m_TargetRules.m_StatusMask, 0u);
    EXPECT_EQ(log.Count(LOG_WARNING), 3u) << log.All();
}

TEST_F(RuleBlocks, ChainLengthIsBounded)
{
    std::string text;
    // Each MM_NEXT opens one more rule behind the head, so this text asks for MATCH_CHAIN_MAX + 1
    // rules, one too many.
    for (int32_t i = 0; i < MATCH_CHAIN_MAX; ++i)
        text += "MM_MODE MM_ORNEXTMATCH\nMM_NEXT\n";
    CButtonMouseMode mode(&defines);
    LogCapture log;
    // The end marker is supplied, so the block fails for its length and not for being left open.
    EXPECT_FALSE(Parse(mode, text + "MM_END\n"));
    EXPECT_TRUE(log.Contains("zu viele Regeln")) << log.All();
}

// Five exact BEGIN lines and one with a leading blank. In order they give a complete definition, a
// disabled one with the same message 7, a faulty one, one whose numbers are missing, and one the
// text ends in.
const char* kDefinitions = "BEGIN\n"
                           "BUTTONMSG 7\n"
                           "MAUSICONID 3\n"
                           "ALTERNATEMSG 9\n"
                           "MY_MM\n"
                           "MM_MODE MM_HL_MYLIST\n"
                           "MM_END\n"
                           "TARGET_MM\n"
                           "MM_MODE MM_HL_ENEMYLIST\n"
                           "MM_END\n"
                           "END\n"
                           " BEGIN\n"
                           "BEGIN\n"
                           "BUTTONMSG 7\n"
                           "DISABLERBUTTON\n"
                           "END\n"
                           "BEGIN\n"
                           "BUTTONMSG 8\n"
                           "TARGET_MM\n"
                           "MM_MODE MM_NOSUCHWORD\n"
                           "MM_END\n"
                           "END\n"
                           "BEGIN\n"
                           "BUTTONMSG\n"
                           "MAUSICONID x\n"
                           "END\n"
                           "BEGIN\n"
                           "BUTTONMSG 10\n";

TEST(TargetDefinitionFile, BlocksBadLinesAndFaultyDefinitions)
{
    LogCapture log;
    CTargetDefinitions targets;
    TargetDefinitionList list;
    CDataLines lines(kDefinitions);
    targets.ReadDefinitionLines(lines, "targets", list);
    // The faulty definition (8) and the one without END (10) are dropped, the rest kept.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->m_ButtonMsg, 7);
    EXPECT_EQ(list[0]->m_PointerId, 3);
    EXPECT_EQ(list[0]->m_AlternateMsg, 9);
    EXPECT_EQ(list[0]->m_MyRules.m_Mode, MM_HL_MYLIST);
    EXPECT_EQ(list[0]->m_TargetRules.m_Mode, MM_HL_ENEMYLIST);
    // Two definitions may share a message: the disabled one with 7 stands beside the first instead
    // of replacing or removing it.
    EXPECT_FALSE(list[1]->IsEnabled());
    // Missing or unreadable numbers cost just the value, which stays 0, and not the definition,
    // unlike a bad word inside a rule block.
    EXPECT_EQ(list[2]->m_ButtonMsg, 0);
    EXPECT_EQ(list[2]->m_PointerId, 0);
    // " BEGIN", the bad word, the two missing numbers and the definition left open.
    EXPECT_EQ(log.Count(LOG_WARNING), 5u) << log.All();
}

// The demo set's rule files on a small level with soldiers of players 0 and 1.
class DemoRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        LogCapture log;
        // The rule files are looked up from the working folder, so it has to be the source folder
        // while they are read.
        const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
        ASSERT_TRUE(world.hm().GetTargets().ReadRuleFiles()) << log.All();
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u) << log.All();
        // The 12 for property 18 is the soldier's sight, which the pair tests below count on; the
        // worker gets 4.
        world.SetDefaults(GUID_SOLDIER, {{14, 120}, {18, 12}});
        world.SetDefaults(GUID_WORKER, {{14, 60}, {18, 4}});
        world.hm().SetLocalPlayer(0);
    }
    // Runs fog cycles until the visible grids were replaced.
    void SeeAll()
    {
        // Call this after the units are created, since the visible grids come from where they
        // stand. The bound of 40 keeps a cycle that does not finish from hanging the test.
        for (int32_t i = 0; i < 40 && world.hm().GetFog().GetFogCycleState() != FOG_CYCLE_FINISHED; ++i)
            world.hm().GetFog().UpdateFog();
    }
    ObjectTestWorld world;
};

TEST_F(DemoRules, SoldiersOfTwoPlayersAreEnemies)
{
    CHandle* red = world.Create(GUID_SOLDIER, 0, 10, 10);
    CHandle* blue = world.Create(GUID_SOLDIER, 1, 13, 10);
    // 40 cells away on both axes, far beyond a sight of 12, so this enemy is refused for not being
    // seen, not for its player.
    CHandle* farBlue = world.Create(GUID_SOLDIER, 1, 50, 50);
    CHandle* redWorker = world.Create(GUID_WORKER, 0, 11, 11);
    ASSERT_TRUE(red && blue && farBlue && redWorker);
    SeeAll();
    constexpr int32_t kAttack = 411;
    MouseTarget result;
    // Each soldier may attack the other, once the other stands in its player's sight.
    ASSERT_TRUE(world.hm().GetTargets().FindTargetForPair(*red, *blue, result));
    EXPECT_EQ(result.buttonMsg, kAttack);
    EXPECT_EQ(result.kind, MOUSE_TARGET_PAIR);
    EXPECT_EQ(result.hid, blue->GetHID());
    // Asked from the other side the answer is the same, although the local player is 0: sight is
    // that of the asking unit's player, not of whoever sits at this machine.
    ASSERT_TRUE(world.hm().GetTargets().FindTargetForPair(*blue, *red, result));
    EXPECT_EQ(result.buttonMsg, kAttack);
    EXPECT_FALSE(world.hm().GetTargets().FindTargetForPair(*red, *farBlue, result));
    EXPECT_FALSE(world.hm().GetTargets().FindTargetForPair(*red, *redWorker, result));
    // Allies do not fight.
    world.hm().GetFog().SetEnemy(0, 1, false);
    // Just the relation changed since the first check; positions and fog are as they were, so it
    // alone explains the refusal.
    EXPECT_FALSE(world.hm().GetTargets().FindTargetForPair(*red, *blue, result));
}

// The game's own pair test (a new unit and the object its meeting point is on) asks about the
// unit itself: a rule that measures from the questioner must not measure from whatever this
// machine's player has selected, and the selection's questioner is kept for the HUD.
TEST_F(DemoRules, APairTestAsksAboutItsActorNotTheSelection)
{
    CHandle* near = world.Create(GUID_SOLDIER, 0, 10, 10);
    CHandle* far = world.Create(GUID_SOLDIER, 0, 40, 40);
    CHandle* worker = world.Create(GUID_WORKER, 0, 12, 10);
    ASSERT_TRUE(near && far && worker);
    SeeAll();
    // Any own object within a third of the questioner's sight (12 / 3 = 4 cells).
    constexpr int32_t kNearMethod = 3, kCloseBy = 950;
    // Built by hand rather than read from a file, so the test does not depend on the demo set
    // having a rule that measures distance.
    auto definition = std::make_unique<CButtonMouseMode>(&world.hm().GetTargets().GetDefines());
    definition->m_ButtonMsg = kCloseBy;
    definition->m_MyRules.m_Mode = MM_HL_MYLIST | MM_ANDALL;
    definition->m_TargetRules.m_Mode = MM_HL_MYLIST | MM_ANDALL;
    definition->m_TargetRules.m_Mode2 = MM2_CALLMETHOD;
    definition->m_TargetRules.m_MethodIndex = kNearMethod;
    // Taken before the move below. The list then owns the definition, but the object stays where
    // it is on the heap, so this pointer is good as long as the list keeps it.
    const CButtonMouseMode* closeBy = definition.get();
    world.hm().GetTargets().GetTargetDefinitions().push_back(std::move(definition));
    world.hm().GetSelection().SelectHandle(near, false);
    // Writes the selected unit's HID into the rules as questioner, so it has to come after both
    // the new definition and the selection.
    world.hm().Services().UpdateActiveTargets();
    ASSERT_EQ(closeBy->m_TargetRules.m_QuestionerHID, static_cast<int32_t>(near->GetHID()));
    MouseTarget result;
    ASSERT_TRUE(world.hm().GetTargets().FindTargetForPair(*near, *worker, result));
    EXPECT_EQ(result.buttonMsg, kCloseBy);
    // The worker stands 2 cells from the near soldier, within the 4 allowed, but 28 from the far
    // one on each axis. Measured from the selected near soldier, this pair would wrongly match.
    EXPECT_FALSE(world.hm().GetTargets().FindTargetForPair(*far, *worker, result)) << "measured from the far soldier";
    // A pair test may put its own actor in while it runs, but has to leave the selection's
    // questioner as it found it.
    EXPECT_EQ(closeBy->m_TargetRules.m_QuestionerHID, static_cast<int32_t>(near->GetHID())) << "the HUD's questioner";
}

TEST_F(DemoRules, PrioritiesPutEnemySoldiersFirst)
{
    CHandle* red = world.Create(GUID_SOLDIER, 0, 10, 10);
    CHandle* blue = world.Create(GUID_SOLDIER, 1, 13, 10);
    CHandle* blueWorker = world.Create(GUID_WORKER, 1, 14, 10);
    CHandle* blueHouse = world.Create(GUID_HOUSE, 1, 16, 10);
    ASSERT_TRUE(red && blue && blueWorker && blueHouse);
    std::vector<const MatchRule*> rules;
    world.hm().GetTargets().CollectPriorityRules(*red, rules);
    ASSERT_EQ(rules.size(), 3u);
    // Gives the index of the first rule that matches, so a lower number means a higher priority;
    // -1 means that no rule names the target.
    const auto firstRuleOf = [&](const CHandle* target) {
        for (size_t i = 0; i < rules.size(); ++i)
            if (target->Match(*rules[i], red->GetHandleList(), nullptr))
                return static_cast<int32_t>(i);
        return -1;
    };
    EXPECT_EQ(firstRuleOf(blue), 0);
    EXPECT_EQ(firstRuleOf(blueWorker), 1);
    EXPECT_EQ(firstRuleOf(blueHouse), 2);
    // Red's own side is in none of the three rules, so a soldier does not pick itself or its own
    // player's soldiers by priority.
    EXPECT_EQ(firstRuleOf(red), -1);
    // A worker has no priorities: it is no soldier.
    rules.clear();
    // The list was emptied first, so what it holds afterwards speaks for the worker alone.
    world.hm().GetTargets().CollectPriorityRules(*blueWorker, rules);
    EXPECT_TRUE(rules.empty());
}

TEST_F(DemoRules, ActiveTargetsFollowTheSelection)
{
    CHandle* red = world.Create(GUID_SOLDIER, 0, 10, 10);
    CHandle* blue = world.Create(GUID_SOLDIER, 1, 13, 10);
    CHandle* tree = world.Create(GUID_TREE, HANDLE_LIST_TREES, 12, 12);
    ASSERT_TRUE(red && blue && tree);
    SeeAll();
    world.hm().GetSelection().SelectHandle(red, false);
    // Selecting does not bring the active targets up to date by itself here; each change of
    // selection or switch in this test is followed by this call.
    world.hm().Services().UpdateActiveTargets();
    EXPECT_TRUE(world.hm().GetTargets().IsTargetActive(411));
    EXPECT_TRUE(world.hm().GetTargets().IsTargetActive(448));
    EXPECT_FALSE(world.hm().GetTargets().IsTargetActive(400));
    CTargetDefinitions& targets = world.hm().GetTargets();
    MouseTarget result;
    EXPECT_TRUE(targets.TestTargetOnHandle(*blue, result, 0));
    EXPECT_EQ(result.kind, MOUSE_TARGET_OBJECT);
    EXPECT_EQ(result.buttonMsg, 411);
    EXPECT_FALSE(targets.TestTargetOnHandle(*tree, result, 0));
    // The default target is asked without any object: 448 is what the selection offers when
    // nothing in particular is hit.
    ASSERT_TRUE(targets.GetDefaultTarget(result));
    EXPECT_EQ(result.buttonMsg, 448);
    // An enemy selected: nothing applies.
    world.hm().GetSelection().ClearSelection();
    world.hm().GetSelection().SelectHandle(blue, false);
    world.hm().Services().UpdateActiveTargets();
    EXPECT_TRUE(targets.GetActiveTargets().empty());
    // Unless the developer may order other players' units: then it aims at its own enemies.
    ASSERT_NE(world.hm().GetGameEngine(), nullptr);
    world.hm().GetGameEngine()->SetControlOtherUnits(true);
    // The same selection gives another result now, so the targets have to be worked out again once
    // the switch is on.
    world.hm().Services().UpdateActiveTargets();
    EXPECT_TRUE(world.hm().GetTargets().IsTargetActive(411));
    // With blue selected and player 1 asking, the sides are reversed: red becomes the target,
    // while blue is now an own unit and is refused below.
    EXPECT_TRUE(targets.TestTargetOnHandle(*red, result, 1));
    EXPECT_EQ(result.buttonMsg, 411);
    EXPECT_FALSE(targets.TestTargetOnHandle(*blue, result, 1));
}

TEST_F(DemoRules, ButtonCommandsOfScripts)
{
    CHandle* red = world.Create(GUID_SOLDIER, 0, 10, 10);
    CHandle* redWorker = world.Create(GUID_WORKER, 0, 11, 10);
    CHandle* house = world.Create(GUID_HOUSE, 0, 20, 10);
    ASSERT_TRUE(red && redWorker && house);
    // One rule object serves all the calls below, so each call has to overwrite what the one
    // before left in it.
    MatchRule rule;
    ASSERT_TRUE(world.hm().Services().GetButtonCommand(1, rule));
    EXPECT_TRUE(red->Match(rule, 0, nullptr));
    EXPECT_FALSE(redWorker->Match(rule, 0, nullptr));
    EXPECT_FALSE(world.hm().Services().GetButtonCommand(999, rule));
    // The rule still held the soldier command from the call before; an unknown number has to clear
    // it, or a script would go on with the old rule.
    EXPECT_EQ(rule.m_Mode, 0u);
    // From 1000 on the number is a GUID; buildings count only when finished.
    ASSERT_TRUE(world.hm().Services().GetButtonCommand(GUID_WORKER, rule));
    EXPECT_TRUE(redWorker->Match(rule, 0, nullptr));
    EXPECT_FALSE(red->Match(rule, 0, nullptr));
    ASSERT_TRUE(world.hm().Services().GetButtonCommand(GUID_HOUSE, rule));
    EXPECT_EQ(rule.m_MatchCode, 0x403);
    // The house has the right GUID but not yet the match code of a finished building, so it does
    // not count.
    EXPECT_FALSE(house->Match(rule, 0, nullptr));
    // Setting the bits by hand stands for finishing the building; the same rule then accepts the
    // same house.
    house->SetMatchBits(0x403);
    EXPECT_TRUE(house->Match(rule, 0, nullptr));
    // Definitions found by their button message, disabled or not.
    EXPECT_NE(world.hm().GetTargets().FindTargetDefinition(410), nullptr);
    // An unknown message gives null rather than some default definition, so callers have to check
    // the result.
    EXPECT_EQ(world.hm().GetTargets().FindTargetDefinition(4711), nullptr);
}

} // namespace
