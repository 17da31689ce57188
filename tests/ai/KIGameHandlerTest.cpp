// The game's answers to the AI's message blocks, on a small world: searches and counts, the
// game and its players, questions about objects and types, and orders, which run as commands
// of the module's player through the executor.
#include "objects/CommandTestWorld.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"

#include "ai/KIControl.h"
#include "ai/KIGameHandler.h"
#include "game/GameEnd.h"
#include "game/Player.h"
#include "game/GameServices.h"
#include "game/WorkerPool.h"
#include "core/Fixed.h"
#include "objects/CounterUpgrades.h"
#include "objects/FogState.h"
#include "objects/AttackModeMsg.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PlayerUpgrades.h"
#include "script/TriggerEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A fixture for questions that go to the handler as blocks {id, slot count, slots...}. Player 1 is
// the module's player in most tests, with two soldiers, a worker and a house; player 0 has the one
// enemy soldier. Tests that order things about build a fresh world per case, so one order leaves
// nothing behind for the next.
class KIMessageWorld {
public:
    // The handler gets the address of the engine inside w. Members are built in the order they are
    // declared, so w has to stay declared before handler.
    KIMessageWorld() : handler(&w.world.engine)
    {
        // The local player is 0 while the module speaks for player 1, so what the local player
        // hears of the module's orders comes from somebody else's commands.
        w.hm().SetLocalPlayer(0);
        // The two soldiers stand on one row at x 10 and 14. A search from x 13 is 1 tile from B
        // and 3 from A; from x 9 it is 1 from A and 5 from B, so the asked place alone decides
        // which is nearest.
        soldierA = Id(w.world.Create(GUID_SOLDIER, 1, 10, 10, CREATE_COUNTS_FOR_PLAYER));
        soldierB = Id(w.world.Create(GUID_SOLDIER, 1, 14, 10, CREATE_COUNTS_FOR_PLAYER));
        worker = Id(w.world.Create(GUID_WORKER, 1, 20, 20, CREATE_COUNTS_FOR_PLAYER));
        house = Id(w.world.Create(GUID_HOUSE, 1, 30, 30, CREATE_COUNTS_FOR_PLAYER));
        enemy = Id(w.world.Create(GUID_SOLDIER, 0, 40, 40, CREATE_COUNTS_FOR_PLAYER));
    }
    // A failed creation gives -1, which the tests' checks for an id above 0 catch before the id is
    // used in a question.
    static int32_t Id(CHandle* h) { return h ? static_cast<int32_t>(h->GetHID()) : -1; }
    // Sends {id, n, slots} and gives the block back.
    std::vector<int32_t> Ask(int32_t id, std::vector<int32_t> slots)
    {
        // The count word is taken from the slots given, so a wrong slot count is tested by passing
        // too many or too few slots; the count still agrees with the block's real length.
        std::vector<int32_t> block = {id, static_cast<int32_t>(slots.size())};
        block.insert(block.end(), slots.begin(), slots.end());
        handler.HandleMessage(block);
        // The handler writes its answers into the block it was sent. The two header words are cut
        // off, so index 0 of the result is slot 0.
        return std::vector<int32_t>(block.begin() + 2, block.end());
    }
    // The answer comes back in slot 0, which is also the first slot sent. An unanswered question
    // therefore gives back what was put there, and several cases expect exactly that. At least one
    // slot is needed, as at() throws on an empty block.
    int32_t Answer(int32_t id, std::vector<int32_t> slots) { return Ask(id, std::move(slots)).at(0); }
    CHandle* Object(int32_t hid) { return w.hm().GetHandle(static_cast<HID>(hid), false); }
    // Notes the words of every command of these ids instead of running it.
    std::vector<std::string>& Capture(std::initializer_list<int32_t> ids)
    {
        // The commands are noted in the order they are posted. A command posted under an id that
        // is not listed does not show up in the notes, so a test lists the commands it expects and
        // those that a wrong choice could post instead.
        for (int32_t id : ids)
            w.hm().Commands().SetCommandExecutor(id, [this](CHandleManager&, const CMessageBlock& cmd, bool) {
                posted.push_back(Words(cmd));
            });
        // This is a reference to the live list: a test takes it before asking and reads it
        // afterwards. The list is not emptied between questions on the same world.
        return posted;
    }

    // Declared before the handler, which points into it; this order also destroys the handler
    // first.
    CommandWorld w;
    CKIGameHandler handler;
    std::vector<std::string> posted;
    int32_t soldierA = 0, soldierB = 0, worker = 0, house = 0, enemy = 0;
};

// One question of a table: the slots to send and the value slot 0 must hold afterwards. The name
// is printed when the case fails.
struct KIAnswerCase {
    const char* name;
    int32_t id;
    std::vector<int32_t> slots;
    int32_t expected;
};

// Builds the text a noted command is compared with: the command number in hex without a prefix,
// then the rest as given. The rest brings its own leading space, so command 26 with " 5 1" gives
// "1a 5 1".
std::string KIHex(int32_t command, const std::string& rest)
{
    std::ostringstream out;
    out << std::hex << command << std::dec << rest;
    return out.str();
}

} // namespace

// The settings below give the questions answers that differ from the 1 sent in slot 0 wherever the
// case allows it, so an answer can be told from an untouched slot.
TEST(KIMessages, GameAndPlayerQuestions)
{
    KIMessageWorld k;
    k.w.world.engine.SetGameType(GAMETYPE_SKIRMISH);
    k.w.player(1).SetNationID(2);
    k.w.player(1).SetType(PLAYER_TYPE_COMPUTER);
    // Strength is 5 minus the handicap, so a handicap of 1 must answer 4.
    k.w.player(1).SetHandicap(1);
    k.w.player(1).SetResource(0, 250);
    // Resource 5 is the living space in use and resource 6 the whole of it: 10 minus 4 leaves the
    // 6 that the free living space question expects.
    k.w.player(1).SetResource(5, 4);
    k.w.player(1).SetResource(6, 10);
    // Turning off players 4 to 7 leaves players 0 to 3, the 4 active players expected below.
    for (int32_t p = 4; p < 8; ++p)
        k.w.player(p).SetActive(false);
    // A player outside 0..7 gets a fixed answer instead of a lookup: -1 for the nation, 0 for the
    // player type and the resource. Parity sends 3 so that its answer 1 differs from the slot. The
    // relation to itself is 1 + 4 = 5. The last two rows expect the 1 that was sent, as the
    // handler must not write to a block it does not accept.
    const std::vector<KIAnswerCase> cases = {
        {"nation", 20000, {1, 1}, 2},
        {"nation of a player outside 0..7", 20000, {1, 8}, -1},
        {"game type negative", 20013, {1}, 0},
        {"game type", 20014, {1}, GAMETYPE_SKIRMISH},
        {"active players", 20015, {1}, 4},
        {"player type", 20018, {1, 1}, PLAYER_TYPE_COMPUTER},
        {"player type outside 0..7", 20018, {1, -1}, 0},
        {"map width", 20023, {1}, kTestMapSize},
        {"map height", 20024, {1}, kTestMapSize},
        {"strength: 5 minus the handicap", 20025, {1}, 4},
        {"fixed setting", 20028, {1}, 2},
        {"upgrade range low end", 20029, {1, 9000}, 1},
        {"upgrade range past the end", 20029, {1, 12000}, 0},
        {"resource", 20030, {1, 1, 0}, 250},
        {"resource of a player outside 0..7", 20030, {1, 9, 0}, 0},
        {"free living space", 20052, {1, 1}, 6},
        {"living space", 20053, {1, 1}, 10},
        {"max living space", 20051, {1}, 125},
        {"parity", 20760, {3}, 1},
        {"relation: enemies", 20032, {1, 1, 0}, 2},
        {"relation: itself", 20032, {1, 1, 1}, 1 + 4},
        {"wrong slot count leaves slot 0", 20014, {1, 99}, 1},
        {"unknown id leaves slot 0", 20034, {1, 2, 3, 4}, 1},
    };
    for (const KIAnswerCase& c : cases)
        EXPECT_EQ(k.Answer(c.id, c.slots), c.expected) << c.name;
}

// The handler leaves a block with an unknown id as it was, and the log gets one warning for that
// id however often it is asked.
TEST(KIMessages, AnIdWithoutARowLeavesTheBlockAndWarnsOncePerId)
{
    KIMessageWorld k;
    // The capture has to start before the first question, because the first one of an id is the
    // one that warns.
    LogCapture log;
    // The two ids take turns for three rounds. A handler that remembered just the last unknown id
    // would warn six times here instead of twice.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(k.Answer(20034, {1, 2, 3, 4}), 1);
        EXPECT_EQ(k.Answer(50401, {1, 2, 3, 4}), 1);
    }
    // The game type was not set in this test, so the expected value is read from the engine.
    EXPECT_EQ(k.Answer(20014, {1}), k.w.world.engine.GetGameType()) << "a known id warns nothing";
    // The warnings come in the order in which the ids were first asked, so 20034 stands before
    // 50401.
    const std::vector<std::string> warnings = log.Texts(LOG_WARNING);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("20034"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("50401"), std::string::npos) << warnings[1];
    // The text of a warning ends its own line.
    EXPECT_EQ(warnings[0].back(), '\n');
}

// The AI draws from a generator with its own seed. The test fixes the seed, records 50 draws, then
// sets the seed again and expects the same row of numbers.
TEST(KIMessages, RandomNumbersComeFromTheAIsGeneratorWithinBounds)
{
    KIMessageWorld k;
    CKIControl* ai = k.w.world.engine.GetKIEngine();
    ASSERT_NE(ai, nullptr);
    ai->SetRandomSeed(7);
    // The place in the game's own random sequence is noted before the draws; a draw taken from the
    // wrong generator would move it.
    const int32_t gameIndex = k.w.world.engine.GetRandomIndex();
    std::vector<int32_t> first;
    for (int i = 0; i < 50; ++i) {
        // Slots 1 and 2 are the least and the greatest value, and both may be drawn: 3, 6 allows
        // 3, 4, 5 and 6.
        const int32_t r = k.Answer(20026, {1, 3, 6});
        EXPECT_GE(r, 3);
        EXPECT_LE(r, 6);
        first.push_back(r);
    }
    EXPECT_EQ(k.w.world.engine.GetRandomIndex(), gameIndex) << "the game's chance is not touched";
    // Setting the seed again starts the sequence over, so the draws below depend on nothing but
    // the seed and how many came before them.
    ai->SetRandomSeed(7);
    for (int32_t r : first)
        EXPECT_EQ(k.Answer(20026, {1, 3, 6}), r);
}

// The searches answer with the id of the nearest match, or 0 when there is none.
TEST(KIMessages, SearchesAndCounts)
{
    KIMessageWorld k;
    // The tiny circle's radius 40 is a Fixed number with 4096 to the tile, about a hundredth of a
    // tile, and the soldiers are 10 tiles and more away. Player 0 owns no worker, so a search of
    // its list answers 0 although player 1 has one. Units are the two soldiers and the worker, 3
    // in all; the house counts as a building.
    const std::vector<KIAnswerCase> cases = {
        {"nearest soldier", 20261, {1, 1, GUID_SOLDIER, 13, 10, 0}, k.soldierB},
        {"nearest soldier from the other side", 20261, {1, 1, GUID_SOLDIER, 9, 10, 0}, k.soldierA},
        {"radius as Fixed: a tiny circle", 20261, {1, 1, GUID_SOLDIER, 20, 20, 0, 40}, 0},
        {"nearest own building", 20002, {1, 1, 0, 0, 0, 0}, k.house},
        {"own GUID", 20003, {1, 1, 0, 0, GUID_WORKER, 0}, k.worker},
        {"nothing of a GUID", 20261, {1, 1, GUID_GOLD, 0, 0, 0}, 0},
        {"another list is not searched", 20261, {0, 0, GUID_WORKER, 0, 0, 0}, 0},
        {"has GUID", 20031, {1, GUID_SOLDIER}, 1},
        {"has no GUID", 20031, {1, GUID_TREE}, 0},
        {"count GUID", 20039, {1, 1, GUID_SOLDIER}, 2},
        {"count buildings", 20040, {1}, 1},
        {"count units", 20041, {1}, 3},
        {"count units of player 0", 20041, {0}, 1},
        {"count target by GUID", 20221, {1, 1, GUID_WORKER}, 1},
        {"count a target that does not exist", 20221, {1, 1, 77}, 0},
    };
    for (const KIAnswerCase& c : cases)
        EXPECT_EQ(k.Answer(c.id, c.slots), c.expected) << c.name;
}

// Question 20005 marks the object it returns for the asking player, so asking again with the same
// slots walks outwards through the matches: from x 11, soldier A is 1 tile away and soldier B 3.
TEST(KIMessages, PicksSkipWhatThePlayerPickedUntilUnmarked)
{
    KIMessageWorld k;
    const std::vector<int32_t> pick = {1, 1, GUID_SOLDIER, 11, 10, 0};
    const int32_t a = k.Answer(20005, pick);
    const int32_t b = k.Answer(20005, pick);
    EXPECT_EQ(a, k.soldierA);
    EXPECT_EQ(b, k.soldierB);
    // Both soldiers are marked by now, so the third search finds nothing, although both still
    // exist.
    EXPECT_EQ(k.Answer(20005, pick), 0);
    EXPECT_EQ(k.Answer(20375, {1, a}), 1);
    EXPECT_EQ(k.Answer(20375, {2, a}), 0) << "the flag is per player";
    // With B unmarked and A still marked, the next pick is B although A is nearer. That pick marks
    // B again.
    k.Ask(20037, {1, b});
    EXPECT_EQ(k.Answer(20005, pick), b);
    // 20037 takes A's mark away and 20036 sets it directly, without a search.
    k.Ask(20037, {1, a});
    k.Ask(20036, {1, a});
    EXPECT_EQ(k.Answer(20375, {1, a}), 1);
}

// For a missing object the questions differ: some answer 0, some -1, and 20009 does not write to
// slot 0 at all. Scripts see these values, so they have to stay apart.
TEST(KIMessages, QuestionsAboutObjectsAndTypes)
{
    KIMessageWorld k;
    // An id that no object of this small world has.
    const int32_t missing = k.soldierA + 77;
    // The missing object of 20009 is asked with 3 in slot 0, since a 0 or 1 there could be taken
    // for an answer. A wrong slot count for "alive" answers 0 instead of leaving the slot.
    const std::vector<KIAnswerCase> cases = {
        {"alive", 20010, {1, k.soldierA}, 1},
        {"missing is not alive", 20010, {1, missing}, 0},
        {"alive on a wrong slot count", 20010, {1, k.soldierA, 0}, 0},
        {"dead or gone", 20325, {1, missing}, 1},
        {"GUID of", 20425, {k.worker}, GUID_WORKER},
        {"GUID of a missing object", 20425, {missing}, -1},
        {"hit points in percent", 20011, {1, k.soldierA}, 100},
        {"hit points of a missing object", 20011, {1, missing}, 0},
        {"matches its GUID", 20009, {1, k.soldierA, GUID_SOLDIER}, 1},
        {"does not match another GUID", 20009, {1, k.soldierA, GUID_WORKER}, 0},
        {"a missing object leaves slot 0", 20009, {3, missing, GUID_SOLDIER}, 3},
        {"house is a building type", 20335, {GUID_HOUSE}, 1},
        {"soldier is no building type", 20335, {GUID_SOLDIER}, 0},
        {"unknown type", 20335, {4711}, 0},
        {"value", 50200, {1, k.soldierA, 14}, 120},
        {"value of a missing object", 50200, {1, missing, 14}, 0},
        {"no attacker yet", 20670, {1, k.soldierA}, 0},
    };
    for (const KIAnswerCase& c : cases)
        EXPECT_EQ(k.Answer(c.id, c.slots), c.expected) << c.name;
    // Slots 1 and 2 carry the position out (slot 3 is not read).
    EXPECT_EQ(k.Ask(20012, {1, k.worker, 5, 6}), (std::vector<int32_t>{1, 20, 20, 6}));
    // A missing object's outputs are 0, not what an earlier question left behind.
    EXPECT_EQ(k.Ask(20012, {1, missing, 5, 6}), (std::vector<int32_t>{0, 0, 0, 6}));
}

TEST(KIMessages, AttackStateOfUnitsThatAttackNobody)
{
    // Units walking to and fighting a target: SkirmishRun's test on the demo level.
    KIMessageWorld k;
    // An id that belongs to no object here.
    const int32_t missing = k.soldierA + 77;
    // The two questions treat a missing object differently: 20405 answers 0, while 20395 leaves
    // the slot. The 3 sent in the last row makes that visible, as an idle soldier's answer would
    // be 0.
    const std::vector<KIAnswerCase> cases = {
        {"an idle soldier attacks nobody", 20405, {1, k.soldierA}, 0},
        {"nor has a target", 20395, {1, k.soldierA}, 0},
        {"a house has no attack", 20405, {1, k.house}, 0},
        {"a missing object attacks nobody", 20405, {1, missing}, 0},
        {"a missing object leaves slot 0", 20395, {3, missing}, 3},
    };
    for (const KIAnswerCase& c : cases)
        EXPECT_EQ(k.Answer(c.id, c.slots), c.expected) << c.name;
}

// An object has to pass several tests to be offered: the right type, beyond the least range,
// within reach and seen by the player. The soldiers are placed so that each of these tests can
// rule one out, and deleting the nearest ones shows what remains.
TEST(KIMessages, NearestInRangeIsTheNearestSeenObjectBetweenTheLeastAndTheWeaponRange)
{
    KIMessageWorld k;
    // An archer: weapon range 80 quarter tiles (the square searched is 20 tiles either way),
    // least range 16 quarter tiles = 4 tiles, sight 20 tiles.
    constexpr GUID kArcherType = 5105;
    // The ranges are quarter tiles: 18 is the sight and 21 the weapon range, 80 / 4 = 20 tiles,
    // and 35 is the least range, 16 / 4 = 4 tiles.
    k.w.world.SetDefaults(kArcherType, {{14, 50}, {18, 80}, {21, 80}, {35, 16}});
    const int32_t archer = KIMessageWorld::Id(k.w.world.Create(kArcherType, 1, 12, 12, CREATE_COUNTS_FOR_PLAYER));
    // The target names the player's own soldiers here (the handler takes whatever passes it); they
    // see nothing themselves, so the one in the square but 27 tiles away stays unseen.
    k.w.world.SetDefaults(GUID_SOLDIER, {{14, 50}, {18, 0}});
    // It stands 19 tiles off on both axes, inside the searched square of 20, but the straight
    // distance is about 27 tiles, beyond the archer's sight of 20.
    const int32_t unseen = KIMessageWorld::Id(k.w.world.Create(GUID_SOLDIER, 1, 31, 31, CREATE_COUNTS_FOR_PLAYER));
    // 2 tiles from the archer, under its least range of 4. The fixture's own soldiers, about 2.8
    // tiles away, are ruled out the same way.
    const int32_t tooNear = KIMessageWorld::Id(k.w.world.Create(GUID_SOLDIER, 1, 14, 12, CREATE_COUNTS_FOR_PLAYER));
    // 10 tiles away, the nearest soldier that is far enough off.
    const int32_t near = KIMessageWorld::Id(k.w.world.Create(GUID_SOLDIER, 1, 22, 12, CREATE_COUNTS_FOR_PLAYER));
    // 16 tiles away, still within reach and sight; it is the answer once the one at 10 tiles is
    // gone.
    const int32_t far = KIMessageWorld::Id(k.w.world.Create(GUID_SOLDIER, 1, 28, 12, CREATE_COUNTS_FOR_PLAYER));
    ASSERT_GT(archer, 0);
    ASSERT_GT(tooNear, 0);
    CHandleManager& hm = k.w.hm();
    // Sight is worked out in steps, so the fog has to finish a cycle after the units are placed,
    // or the search would go by what was seen before them. The limit of 100 steps ends the loop if
    // the cycle does not finish.
    for (int32_t i = 0; i < 100 && hm.GetFog().GetFogCycleState() != FOG_CYCLE_FINISHED; ++i)
        hm.GetFog().UpdateFog();
    // If player 1 saw this cell, the last search below would say nothing about sight.
    ASSERT_EQ(hm.FogQueries().GetFogState(31, 31, 1) & FOG_VISIBLE, 0);
    const int32_t missing = far + 77;
    // The second row asks for a soldier with a sword, whose target, the worker, stands 10 tiles
    // off on both axes. The last row is one slot short and gets back the 1 it sent.
    const std::vector<KIAnswerCase> cases = {
        {"the nearest beyond the least range", 50202, {1, archer, GUID_SOLDIER}, near},
        {"a sword reaches none beyond its own least range", 50202, {1, k.soldierA, GUID_WORKER}, 0},
        {"nothing of the target in the square", 50202, {1, archer, GUID_HOUSE}, 0},
        {"no object", 50202, {1, missing, GUID_SOLDIER}, 0},
        {"no target", 50202, {1, archer, 77}, 0},
        {"wrong slot count leaves slot 0", 50202, {1, archer}, 1},
    };
    for (const KIAnswerCase& c : cases)
        EXPECT_EQ(k.Answer(c.id, c.slots), c.expected) << c.name;
    // The object is deleted outright, so the same question must move on to the soldier at 16
    // tiles.
    hm.DeleteHandle(static_cast<HID>(near));
    EXPECT_EQ(k.Answer(50202, {1, archer, GUID_SOLDIER}), far) << "the next one once the nearest is gone";
    // What is left are soldiers under the least range and the unseen one, so the answer is 0.
    hm.DeleteHandle(static_cast<HID>(far));
    EXPECT_EQ(k.Answer(50202, {1, archer, GUID_SOLDIER}), 0) << "one out of sight is not offered";
    // Makes sure the unseen soldier was really created; without it the 0 above would prove
    // nothing.
    EXPECT_GT(unseen, 0);
}

// These questions read the state of one object. The state is set straight on the objects, not
// through the handler, so the answers are checked against known values.
TEST(KIMessages, AttackModeReachStageAndStaminaOfOneObject)
{
    KIMessageWorld k;
    // An archer reaches 80 quarter tiles = 20 tiles; a soldier's sword one tile.
    constexpr GUID kArcherType = 5105;
    // Value 21 is the reach in quarter tiles: 80 / 4 = 20 tiles, which the question answers as the
    // Fixed number 20 * 4096 = 81920.
    k.w.world.SetDefaults(kArcherType, {{14, 50}, {21, 80}, {28, 100}});
    const int32_t archer = KIMessageWorld::Id(k.w.world.Create(kArcherType, 1, 12, 12, CREATE_COUNTS_FOR_PLAYER));
    ASSERT_GT(archer, 0);
    const int32_t missing = k.soldierA + 77;
    CHandle* soldier = k.Object(k.soldierA);
    SendFightMode(*soldier, 3, false);
    // These values count thousandths of a percent. The answer cuts off the rest and does not
    // round: 37500 gives 37, and 61999 below gives 61.
    soldier->GetValues().SetFraction(VALUE_ENDURANCE, 37500);
    soldier->GetValues().SetFraction(VALUE_EXTRAENERGY, 61999);
    // The second soldier has set its heels in: it gives up its target no more.
    k.Object(k.soldierB)->SendMessage(CMessageBlock(PMSG_ATTACK_SETSTUBBORNNESS, {4, 1}));
    // Stage 3 lies just under the last one, so the worker shows where the answer changes from 0 to
    // 1.
    k.Object(k.worker)->SendMessage(CMessageBlock(PMSG_ATTACK_SETSTUBBORNNESS, {3, 1}));
    // 20465 has no player slot: the object is in slot 0 and the answer overwrites it. It and 20380
    // answer in spite of an extra slot, while 20345, 20525 and 20385 leave a block with a wrong
    // count alone. A house without an attack mode gives -1, a missing object 0.
    const std::vector<KIAnswerCase> cases = {
        {"attack mode", 20345, {1, k.soldierA}, 3},
        {"a house has no attack mode", 20345, {1, k.house}, -1},
        {"attack mode of a missing object", 20345, {1, missing}, 0},
        {"attack mode on a wrong slot count", 20345, {1, k.soldierA, 0}, 1},
        {"a sword's reach", 20465, {k.soldierA}, 4096},
        {"a bow's reach", 20465, {archer}, 20 * 4096},
        {"reach without a slot-count check", 20465, {k.soldierA, 9}, 4096},
        {"a house reaches nothing", 20465, {k.house}, 0},
        {"reach of a missing object", 20465, {missing}, 0},
        {"a fresh unit's attack is at an early stage", 20525, {1, k.soldierA}, 0},
        {"stage 4 is the last", 20525, {1, k.soldierB}, 1},
        {"stage 3 is not", 20525, {1, k.worker}, 0},
        {"a house has no stage", 20525, {1, k.house}, 0},
        {"stage of a missing object", 20525, {1, missing}, 0},
        {"stage on a wrong slot count", 20525, {1, k.soldierB, 0}, 1},
        {"endurance in percent", 20385, {1, k.soldierA}, 37},
        {"full endurance", 20385, {1, k.soldierB}, 100},
        {"endurance of a missing object", 20385, {1, missing}, 0},
        {"endurance on a wrong slot count", 20385, {1, k.soldierA, 0}, 1},
        {"extra energy in percent", 20380, {1, k.soldierA}, 61},
        {"extra energy without a slot-count check", 20380, {1, k.soldierA, 0}, 61},
        {"extra energy of a missing object", 20380, {1, missing}, 0},
    };
    for (const KIAnswerCase& c : cases)
        EXPECT_EQ(k.Answer(c.id, c.slots), c.expected) << c.name;
}

// Mode orders are sent with the module's player named apart from the block. The player in slot 0
// is just a claim by the script, and the change goes through when it concerns the module's own
// player and that player is a computer.
TEST(KIMessages, FightAndAttackModesGoOutAsTheModulesPlayer)
{
    KIMessageWorld k;
    // Both players are computers at first, so the refusals for player 0 come from the module not
    // being its own and not from the kind of player.
    k.w.player(1).SetType(PLAYER_TYPE_COMPUTER);
    k.w.player(0).SetType(PLAYER_TYPE_COMPUTER);
    auto modeOf = [&k](int32_t hid) { return k.Answer(20345, {1, hid}); };
    // The enemy's modes are read before any order, to be compared after the refused ones.
    const int32_t enemyMode = modeOf(k.enemy);
    const int32_t enemyFightMode = k.w.hm().Players().GetPlayerFightMode(0);
    // The blocks are written out whole here: {20475, 2, 1, 3} is the id, two slots, player 1 and
    // mode 3. The lambda takes a copy because the handler may write into it.
    auto send = [&k](int32_t modulePlayer, std::vector<int32_t> block) { k.handler.HandleMessageFrom(modulePlayer, block); };

    // Fight mode 3 for the module's own units, then the attack mode its native sends with it.
    send(1, {20475, 2, 1, 3});
    EXPECT_EQ(k.w.hm().Players().GetPlayerFightMode(1), 3);
    EXPECT_EQ(modeOf(k.soldierA), 3);
    // This changes the attack mode of the player's units from the 3 that came with the fight mode
    // to 2, in both soldiers.
    send(1, {20445, 3, 1, 4, 2});
    EXPECT_EQ(modeOf(k.soldierA), 2);
    EXPECT_EQ(modeOf(k.soldierB), 2);
    // A script that names another player in slot 0 still speaks for its own: refused.
    send(1, {20445, 3, 0, 1, 0});
    // The mode asked for differs from the one player 0 has, so an order that got through by
    // mistake would show.
    send(1, {20475, 2, 0, enemyFightMode == 2 ? 1 : 2});
    EXPECT_EQ(modeOf(k.enemy), enemyMode);
    EXPECT_EQ(k.w.hm().Players().GetPlayerFightMode(0), enemyFightMode);
    // A human player's modes are not the computer's to change.
    k.w.player(1).SetType(PLAYER_TYPE_HUMAN);
    LogCapture log;
    send(1, {20475, 2, 1, 0});
    // Still the values of the accepted orders above: fight mode 3 for the player and attack mode 2
    // for the soldier, not the 0 just sent.
    EXPECT_EQ(k.w.hm().Players().GetPlayerFightMode(1), 3);
    EXPECT_EQ(modeOf(k.soldierA), 2);
}

// Places where a computer player's objects were attacked are kept per player, one for each object.
// Question 20782 takes the place nearest to the asked cell, removes it from the list and writes
// the cell into slots 1 and 2.
TEST(KIMessages, AttackedPlacesOfComputerPlayersAreTakenNearestFirst)
{
    KIMessageWorld k;
    CHandleManager& hm = k.w.hm();
    // The kinds of player are set before the attacks, since they decide whether an attack is
    // noted.
    k.w.player(1).SetType(PLAYER_TYPE_COMPUTER);
    k.w.player(0).SetType(PLAYER_TYPE_HUMAN);
    // Attacks on the computer's objects are noted at their cells; a human's are not.
    k.Object(k.soldierA)->SetLastAttacker(static_cast<HID>(k.enemy));
    k.Object(k.soldierB)->SetLastAttacker(static_cast<HID>(k.enemy));
    k.Object(k.worker)->SetLastAttacker(static_cast<HID>(k.enemy));
    k.Object(k.enemy)->SetLastAttacker(static_cast<HID>(k.soldierA));
    EXPECT_TRUE(hm.Players().GetAttackedPositions(0).empty());
    ASSERT_EQ(hm.Players().GetAttackedPositions(1).size(), 3u);
    // A second attack on the same object replaces its entry.
    k.Object(k.worker)->SetLastAttacker(static_cast<HID>(k.enemy));
    EXPECT_EQ(hm.Players().GetAttackedPositions(1).size(), 3u);
    // The entries are keyed by the attacked object's id and hold map cells, so soldier B's entry
    // has the x 14 where it stands.
    EXPECT_EQ(hm.Players().GetAttackedPositions(1).at(k.soldierB).x, 14);

    // The whole block is compared, because the cell comes back in slots 1 and 2 beside the answer
    // in slot 0.
    struct AlarmCase {
        const char* name;
        std::vector<int32_t> slots;
        std::vector<int32_t> expected;
    };
    // The rows share one world and depend on their order, as each found place is used up. From
    // (13, 10) soldier B's cell is 1 tile away, A's 3 and the worker's about 12; the fourth row
    // finds the list empty.
    const AlarmCase cases[] = {
        {"nearest to the asked cell", {1, 13, 10}, {1, 14, 10}},
        {"the same cell again gives the next one", {1, 13, 10}, {1, 10, 10}},
        {"then the last", {1, 13, 10}, {1, 20, 20}},
        {"an empty list answers 0 and leaves the cell", {1, 13, 10}, {0, 13, 10}},
        {"a human's list is empty", {0, 13, 10}, {0, 13, 10}},
        {"a player outside 0..7", {9, 13, 10}, {0, 13, 10}},
        {"a negative player", {-1, 13, 10}, {0, 13, 10}},
    };
    for (const AlarmCase& c : cases)
        EXPECT_EQ(k.Ask(20782, c.slots), c.expected) << c.name;

    // A tie goes to the first entry in the list's order (by HID); lists beyond 7 are ignored.
    hm.Services().NoteAttackedHandle(static_cast<HID>(k.soldierB), 12, 10);
    hm.Services().NoteAttackedHandle(static_cast<HID>(k.soldierA), 8, 10);
    // Trees and neutral objects belong to no player. Their places lie right on the cell asked
    // below and would win the search if they were kept.
    hm.Services().NoteAttackedHandle(MakeHID(3, HANDLE_LIST_TREES, 1), 10, 10);
    hm.Services().NoteAttackedHandle(MakeHID(3, HANDLE_LIST_NEUTRAL, 1), 10, 10);
    EXPECT_EQ(hm.Players().GetAttackedPositions(1).size(), 2u);
    // Which soldier has the lower id is worked out here instead of assumed, so the expected cell
    // follows the list's order.
    const std::vector<int32_t> firstCell = k.soldierA < k.soldierB ? std::vector<int32_t>{1, 8, 10}
                                                                   : std::vector<int32_t>{1, 12, 10};

    // Saved with the game; a savegame without them loads with none.
    const std::string saved = SaveArchiveText([&](CTextArchive& a) { hm.Players().SerializeAttackedPositions(a); });
    EXPECT_EQ(k.Ask(20782, {1, 10, 10}), firstCell);
    EXPECT_EQ(hm.Players().GetAttackedPositions(1).size(), 1u);
    // One entry is left at this point. Loading must replace the list, not add to it: two entries
    // again, and the tie falls the same way as before.
    ASSERT_TRUE(LoadArchiveText(saved, [&](CTextArchive& a) { hm.Players().SerializeAttackedPositions(a); }));
    ASSERT_EQ(hm.Players().GetAttackedPositions(1).size(), 2u);
    EXPECT_EQ(k.Ask(20782, {1, 10, 10}), firstCell);
    // With the name changed, the text holds no attacked places, as in a savegame without them.
    // Loading must still succeed and must also clear the entry that was left from the question
    // above.
    const std::string older = ReplaceInText(saved, "m_AttackedPositions", "m_SomethingElse");
    EXPECT_TRUE(LoadArchiveText(older, [&](CTextArchive& a) { hm.Players().SerializeAttackedPositions(a); }));
    for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list)
        EXPECT_TRUE(hm.Players().GetAttackedPositions(list).empty()) << list;
}

// Each row gives a question, the commands it must post, in order, and the value left in slot 0.
// Most orders leave the 1 that was sent there; hunting and producing write 100.
TEST(KIMessages, OrdersPostTheCommandsOfTheirRows)
{
    // This world supplies the ids for the table. The orders run in other worlds, which build the
    // same objects in the same order and so have to give them the same ids.
    KIMessageWorld k;
    const int32_t u = k.soldierA;
    const int32_t b = k.house;
    const std::string us = std::to_string(u);
    const std::string bs = std::to_string(b);
    struct OrderCase {
        const char* name;
        int32_t id;
        std::vector<int32_t> slots;
        std::vector<std::string> posted;
        int32_t answer;
    };
    // Places are sent in tiles and posted as Fixed numbers: 7 * 4096 = 28672 and 9 * 4096 = 36864.
    // The group row names five units, of which soldier A comes three times and one is missing, so
    // two are left in the command. The attack list posts one command per unit, not one for the
    // whole list.
    const std::vector<OrderCase> cases = {
        {"construct", 20044, {1, u, b}, {KIHex(PCMD_CONSTRUCT, " " + bs + " 1 " + us)}, 1},
        {"mine gold answers 1", 20205, {1, u, b}, {KIHex(PCMD_MINE_GOLD, " " + bs + " 1 " + us)}, 1},
        {"hunt answers 100", 20204, {1, u, b}, {KIHex(PCMD_HUNT2, " " + bs + " 1 " + us)}, 100},
        {"stop", 20201, {1, u}, {KIHex(PCMD_STOP, " 1 " + us)}, 1},
        {"produce answers 100", 20101, {1, b, GUID_WORKER}, {KIHex(PCMD_PRODUCE, " " + bs + " 5102 1")}, 100},
        {"attack a unit", 20320, {1, u, k.enemy}, {KIHex(PCMD_ATTACK, " " + std::to_string(k.enemy) + " 1 " + us + " 0")}, 1},
        {"attack a missing object posts nothing", 20320, {1, u, k.enemy + 99}, {}, 1},
        {"leave building with -1 empties it", 20430, {1, b, -1}, {KIHex(PCMD_EMPTY_BUILDING, " " + bs)}, 1},
        {"leave building", 20430, {1, b, u}, {KIHex(PCMD_LEAVE_BUILDING, " " + bs + " " + us)}, 1},
        {"destroy a building", 20103, {1, b}, {KIHex(PCMD_DEMOLISH, " 1 " + bs)}, 1},
        {"destroy a unit", 20103, {1, u}, {KIHex(PCMD_KILL_UNITS, " 1 " + us)}, 1},
        {"move one unit", 20505, {1, u, 7, 9}, {KIHex(PCMD_GROUP_ORDER, " 28672 36864 -1 0 -819200 4096 0 1 " + us)}, 1},
        {"move one unit, flag 3", 20300, {1, u, 7, 9}, {KIHex(PCMD_GROUP_ORDER, " 28672 36864 -1 0 -819200 4096 3 1 " + us)}, 1},
        {"group: repeats and missing units dropped", 20222, {1, 2, 3, 5, 5, u, u, k.enemy + 99, u, k.soldierB},
         {KIHex(PCMD_GROUP_ORDER, " 8192 12288 -1 5 -819200 4096 2 2 " + us + " " + std::to_string(k.soldierB))}, 1},
        {"attack list", 20340, {1, k.enemy, 2, u, k.soldierB},
         {KIHex(PCMD_ATTACK, " " + std::to_string(k.enemy) + " 1 " + us + " 0"),
          KIHex(PCMD_ATTACK, " " + std::to_string(k.enemy) + " 1 " + std::to_string(k.soldierB) + " 0")}, 1},
        {"attack list of none", 20340, {1, k.enemy, 0}, {}, 1},
        {"wrong slot count posts nothing", 20044, {1, u, b, 0}, {}, 1},
        {"castle area is not possible", 50000, {1, 5, 6, 7, 8}, {}, 0},
        {"meeting point at an object", 20102, {1, b, u}, {KIHex(PCMD_SET_MEETING_POINT, " -1 " + us + " 1 " + bs)}, 1},
        {"meeting point at a tile", 20102, {1, b, 7, 9}, {KIHex(PCMD_SET_MEETING_POINT, " 28672 36864 1 " + bs)}, 1},
        {"meeting point without its place", 20102, {1, b}, {}, 1},
    };
    for (const OrderCase& c : cases) {
        // A new world for each row keeps the noted commands and the units' state of one order out
        // of the next.
        KIMessageWorld fresh;
        std::vector<std::string>& posted =
            fresh.Capture({PCMD_CONSTRUCT, PCMD_MINE_GOLD, PCMD_HUNT2, PCMD_STOP, PCMD_PRODUCE, PCMD_ATTACK, PCMD_EMPTY_BUILDING,
                           PCMD_LEAVE_BUILDING, PCMD_DEMOLISH, PCMD_KILL_UNITS, PCMD_GROUP_ORDER, PCMD_SET_MEETING_POINT});
        // The question has to be asked before the notes are compared, as the asking fills them.
        EXPECT_EQ(fresh.Answer(c.id, c.slots), c.answer) << c.name;
        EXPECT_EQ(posted, c.posted) << c.name;
    }
    // A dying unit is not moved.
    KIMessageWorld dying;
    std::vector<std::string>& posted = dying.Capture({PCMD_GROUP_ORDER});
    // The dying soldier still exists and can be looked up, so it is its status that must stop the
    // order, not a failed search.
    dying.Object(dying.soldierA)->SetStatus(STATUS_DIED, true);
    dying.Ask(20505, {1, dying.soldierA, 7, 9});
    EXPECT_TRUE(posted.empty());
}

namespace {
// Gives the engine a small text table in place of the real front end, so a chat id can be turned
// into text.
class KIChatTexts : public IGameFrontEnd {
public:
    // An id without an entry gives an empty text, and the handler must then post nothing, as the
    // second chat row checks.
    std::u16string GetText(int32_t id) const override
    {
        const auto it = texts.find(id);
        return it == texts.end() ? std::u16string() : it->second;
    }
    bool IsKeyHeld(const char*) const override { return false; }
    std::map<int32_t, std::u16string> texts;
};
} // namespace

// A chat question carries a text id. The handler looks the text up in the front end and posts its
// characters as words of a command, which the executor then turns back into a line.
TEST(KIMessages, AChatTextOfTheTableGoesToEveryPlayerAsTheModulePlayersLine)
{
    KIChatTexts table;
    // The last letter lies outside ASCII, so the test also sees whether such a character comes
    // through whole.
    table.texts[777] = u"Hi\u00e4";
    struct ChatCase {
        const char* name;
        bool withTexts;
        std::vector<int32_t> slots;
        std::vector<std::string> posted;
    };
    // The command's words are the speaking player 1, -1 for everyone, the length 3 and the
    // characters: 72 is H, 105 is i and 228 the last letter.
    const ChatCase cases[] = {
        {"a text of the table, one character a word, to all", true, {1, 777}, {KIHex(PCMD_CHAT, " 1 -1 3 72 105 228")}},
        {"an id the table lacks says nothing", true, {1, 778}, {}},
        {"without a text table nothing is said", false, {1, 777}, {}},
        {"wrong slot count", true, {1, 777, 0}, {}},
    };
    for (const ChatCase& c : cases) {
        KIMessageWorld k;
        if (c.withTexts)
            k.w.world.engine.SetFrontEnd(&table);
        std::vector<std::string>& posted = k.Capture({PCMD_CHAT});
        k.Ask(20295, c.slots);
        EXPECT_EQ(posted, c.posted) << c.name;
        // The engine was handed a pointer to the table, so it is taken off before this world ends.
        k.w.world.engine.SetFrontEnd(nullptr);
    }
    // Run by the executor, the line reaches the game's feedback of the local player.
    KIMessageWorld k;
    // No command is captured in this world, so the chat command really runs.
    k.w.world.engine.SetFrontEnd(&table);
    k.Ask(20295, {1, 777});
    k.w.world.engine.SetFrontEnd(nullptr);
    const auto& calls = k.w.feedback.calls;
    // The feedback holds one byte for each character, so the last letter is the single byte 0xE4
    // (228), not the two bytes of UTF-8.
    const std::string line = std::string("chat 1 Hi") + static_cast<char>(0xE4);
    EXPECT_NE(std::find(calls.begin(), calls.end(), line), calls.end()) << ::testing::PrintToString(calls);
}

TEST(KIMessages, OrdersAreCheckedAgainstTheModulesPlayer)
{
    // Player 1's module orders its own soldier and player 0's soldier to attack; the executor
    // hands the order to its own unit only and refuses the other player's.
    KIMessageWorld k;
    LogCapture log;
    // The soldier must be able to attack at all, or an empty queue would not show a refusal.
    ASSERT_TRUE(k.Object(k.soldierA)->HasProperty(PROPERTY_ATTACK, true));
    LogCapture dbglog;
    k.Ask(20320, {1, k.soldierA, k.enemy});
    k.Ask(20320, {1, k.enemy, k.soldierA});
    // An accepted order leaves something in the unit's queue. The other soldier's queue stays
    // empty, although the second block named it as the attacker with player 1 in slot 0.
    EXPECT_FALSE(Queued(*k.Object(k.soldierA)).empty());
    EXPECT_TRUE(Queued(*k.Object(k.enemy)).empty());
}

// Like the table of orders, but for settings. Some questions become two commands, and their order
// is part of what is checked.
TEST(KIMessages, PlayerAndObjectSettingsGoOutAsCommandsOfTheirRows)
{
    const auto hex = [](int32_t command, const std::string& rest) { return KIHex(command, rest); };
    struct SettingCase {
        const char* name;
        int32_t id;
        std::vector<int32_t> slots;
        std::vector<std::string> posted;
    };
    // Supplies the soldier's id; the settings themselves are sent in a new world for each row.
    KIMessageWorld probe;
    const std::string a = std::to_string(probe.soldierA);
    // In the relation rows, the value 4 within the number switches the shared view: 7 and 4 turn
    // it on, 1 and 2 turn it off. The number of free workers becomes the percentage that gathers:
    // with one worker, 0 free gives 100, and 99 free stops at 0 instead of going below it.
    const std::vector<SettingCase> cases = {
        {"player behaviour", 20450, {1, 1, 5, 0, 1}, {hex(PCMD_SET_PLAYER_BEHAVIOUR, " 1 1 5 0 1")}},
        // The object commands name the object first: the player slot would be read as an object.
        {"object attack mode names the object", 20455, {1, probe.soldierA, 3}, {hex(PCMD_SET_HANDLE_ATTACK_MODE, " " + a + " 3 0")}},
        {"object behaviour names the object", 20460, {1, probe.soldierA, 1, 4, 1},
         {hex(PCMD_SET_HANDLE_BEHAVIOUR, " " + a + " 1 4 1 0")}},
        {"resources", 20485, {1, 0, 250}, {hex(PCMD_ADD_RESOURCE, " 1 0 250")}},
        {"relation 7: shared view, no diplomacy", 20033, {1, 1, 0, 7}, {hex(PCMD_SET_SHARED_VIEW, " 1 0 1")}},
        {"relation 1: no shared view, friends", 20033, {1, 1, 0, 1},
         {hex(PCMD_SET_SHARED_VIEW, " 1 0 0"), hex(PCMD_SET_DIPLOMACY, " 1 0 0")}},
        {"relation 2: enemies", 20033, {1, 1, 0, 2}, {hex(PCMD_SET_SHARED_VIEW, " 1 0 0"), hex(PCMD_SET_DIPLOMACY, " 1 0 1")}},
        {"relation 4: shared view, neutral", 20033, {1, 1, 0, 4},
         {hex(PCMD_SET_SHARED_VIEW, " 1 0 1"), hex(PCMD_SET_DIPLOMACY, " 1 0 2")}},
        {"relation with a wrong slot count", 20033, {1, 1, 0}, {}},
        {"no free workers: all gather", 50011, {1, 0}, {hex(PCMD_SET_WORKER_RATIO, " 100 1")}},
        {"more free workers than workers: none gathers", 50011, {1, 99}, {hex(PCMD_SET_WORKER_RATIO, " 0 1")}},
        {"worker rates, then the tax", 50500, {1, 60, 30, 7, 15}, {hex(PCMD_SET_WORKER_RATES, " 60 30 7 1"), hex(PCMD_SET_TAX, " 1 15")}},
    };
    for (const SettingCase& c : cases) {
        KIMessageWorld k;
        // The ratio rows need a worker in the pool to count from, so the one worker is given a job
        // first.
        k.w.hm().GetEconomy().WorkerPool().ChangeJob(static_cast<HID>(k.worker), JOB_CONSTRUCTING, 1, JOB_CHANGE_AUTOMATIC);
        ASSERT_EQ(k.w.hm().GetEconomy().WorkerPool().GetWorkerCount(1), 1);
        std::vector<std::string>& posted =
            k.Capture({PCMD_SET_PLAYER_BEHAVIOUR, PCMD_SET_HANDLE_ATTACK_MODE, PCMD_SET_HANDLE_BEHAVIOUR, PCMD_ADD_RESOURCE,
                       PCMD_SET_SHARED_VIEW, PCMD_SET_DIPLOMACY, PCMD_SET_WORKER_RATIO, PCMD_SET_WORKER_RATES, PCMD_SET_TAX});
        k.Ask(c.id, c.slots);
        EXPECT_EQ(posted, c.posted) << c.name;
    }
    // The weather is set at once, not posted.
    KIMessageWorld k;
    // There is no player slot here: slot 0 is the weather itself.
    k.Ask(20480, {2});
    EXPECT_EQ(k.w.world.engine.GetWeather(), 2);
}

// Both players are computers, so what is refused here is refused because of whose object or
// resource it is.
TEST(KIMessages, ObjectSettingsAndResourcesReachOnlyTheModulesOwn)
{
    KIMessageWorld k;
    k.w.player(0).SetType(PLAYER_TYPE_COMPUTER);
    k.w.player(1).SetType(PLAYER_TYPE_COMPUTER);
    auto send = [&k](std::vector<int32_t> block) { k.handler.HandleMessageFrom(1, block); };
    auto modeOf = [&k](int32_t hid) { return k.Answer(20345, {1, hid}); };
    const int32_t enemyMode = modeOf(k.enemy);
    const int32_t otherMode = modeOf(k.soldierB);
    // If the soldier already had mode 2, the order below would prove nothing.
    ASSERT_NE(modeOf(k.soldierA), 2);
    send({20455, 3, 1, k.soldierA, 2});
    EXPECT_EQ(modeOf(k.soldierA), 2);
    // Soldier B belongs to the same player and keeps its mode: the order is for one object, not
    // for the player's whole army.
    EXPECT_EQ(modeOf(k.soldierB), otherMode);
    LogCapture log;
    // A mode other than the enemy's present one is sent, so a change would be seen.
    send({20455, 3, 1, k.enemy, enemyMode == 2 ? 3 : 2});
    EXPECT_EQ(modeOf(k.enemy), enemyMode);
    // Resources from nothing for itself outside a network game; never for another player.
    send({20485, 3, 1, RESOURCE_GOLD, 250});
    send({20485, 3, 0, RESOURCE_GOLD, 250});
    // The amount is exactly the 250 of the first order, so the order that named player 0 did not
    // end up with player 1 either.
    EXPECT_EQ(k.w.player(1).GetResource(RESOURCE_GOLD), 250);
    EXPECT_EQ(k.w.player(0).GetResource(RESOURCE_GOLD), 0);
}

TEST(KIMessages, QuestionsAboutWorkersUpgradesIncomesAndReach)
{
    KIMessageWorld k;
    CHandleManager& hm = k.w.hm();
    // The worker becomes the one constructing worker of player 1, which the questions 50010 and
    // 50012 count and look up by index.
    hm.GetEconomy().WorkerPool().ChangeJob(static_cast<HID>(k.worker), JOB_CONSTRUCTING, 1, JOB_CHANGE_AUTOMATIC);
    ASSERT_TRUE(hm.GetUpgrades().CounterUpgrades().Add(9500, 1000, static_cast<HID>(k.house)));
    // Sight is value 18 in quarter tiles: 41 / 4 is 10.25, and the answer 10 shows that the rest
    // is cut off.
    k.w.world.SetDefaults(GUID_SOLDIER, {{13, 30}, {14, 120}, {16, 160}, {18, 41}, {19, 12}, {22, 1}, {28, 100}});
    // The values 23 to 27 all differ, so an answer tells which one was read: the gold income 7 is
    // value 26, the food income 9 is value 24.
    k.w.world.SetDefaults(GUID_HOUSE, {{13, 300}, {14, 800}, {23, 6}, {24, 9}, {26, 7}, {27, 8}, {38, 5}});
    // The scout and the farm go to player 2, so player 1 still has one house when its houses are
    // asked about.
    const int32_t scout = KIMessageWorld::Id(k.w.world.Create(GUID_SOLDIER, 2, 12, 12, CREATE_COUNTS_FOR_PLAYER));
    const int32_t farm = KIMessageWorld::Id(k.w.world.Create(GUID_HOUSE, 2, 40, 12, CREATE_COUNTS_FOR_PLAYER));
    // These bits make player 1's house count as producing. The farm is left without them, which
    // gives player 2 the answer 0 to the same question.
    k.Object(k.house)->SetMatchBits(0x4000003);
    const int32_t missing = k.enemy + 99;
    // Question 20690 asks whether all objects of a type produce, so with no trees there is none to
    // fail and the answer is 1, while soldiers that exist and do not produce give 0. An index
    // below 0 or past the last worker gives 0.
    const std::vector<KIAnswerCase> cases = {
        {"constructing workers", 50010, {1}, 1},
        {"constructing workers of a player without any", 50010, {0}, 0},
        {"first constructing worker", 50012, {1, 0}, k.worker},
        {"constructing worker past the end", 50012, {1, 1}, 0},
        {"constructing worker at a negative index", 50012, {1, -1}, 0},
        {"counter upgrade of the list", 20750, {1, 1}, 1},
        {"no counter upgrade of another list", 20750, {1, 0}, 0},
        {"counter upgrade started by the object", 20530, {1, k.house}, 1},
        {"no counter upgrade started by another", 20530, {1, k.soldierA}, 0},
        {"friend by colour: own", 20770, {1, k.soldierA}, 1},
        {"friend by colour: an enemy's", 20770, {1, k.enemy}, 0},
        {"friend by colour: no object", 20770, {1, missing}, 0},
        {"view range in tiles", 20270, {1, scout}, 10},
        {"view range of no object leaves slot 0", 20270, {1, missing}, 1},
        {"gold income", 20695, {1, farm}, 7},
        {"food income", 20700, {1, farm}, 9},
        {"income of no object", 20695, {1, missing}, 0},
        {"quarter count of a unit without quarters", 20755, {1, k.soldierA}, -1},
        {"quarter count of no object", 20755, {1, missing}, -1},
        {"building list of no object", 50600, {1, missing}, 0},
        {"every own house produces", 20690, {1, GUID_HOUSE}, 1},
        {"a house of player 2 produces nothing", 20690, {2, GUID_HOUSE}, 0},
        {"own soldiers produce nothing", 20690, {1, GUID_SOLDIER}, 0},
        {"no own trees: nothing to fail", 20690, {1, GUID_TREE}, 1},
        {"no head hunter in the slot", 20049, {1, 0, 5, 5, 5}, -1},
        {"a soldier is no siege engine", 50123, {k.soldierA}, 0},
        {"attackable near no object", 50201, {1, missing, GUID_SOLDIER}, 0},
        {"path length for no object", 20400, {1, missing, 1, 1, 5, 5}, 0},
        {"reach near no object", 20021, {1, missing, 5, 6, 0, 0}, 0},
        {"producing an unknown type", 20106, {1, 99999}, 0},
        {"siege state of no object", 50100, {1, missing}, -1},
        {"siege free load of no object", 50112, {1, missing}, 0},
        {"siege crew size of no object", 50113, {1, missing}, 0},
        {"a soldier has no free load places", 50112, {1, k.soldierA}, 0},
        {"tower value: not possible", 50005, {1, 3}, 0},
        {"tower: not possible", 50007, {1, k.house}, 0},
        {"tower entrance: not possible", 50733, {1, 3}, 0},
        {"castle free: not possible", 50008, {1}, 0},
        {"nearest building point for no engine", 50720, {1, missing, k.house, 0, 0}, 0},
        {"nearest point of no building", 50720, {1, k.soldierA, missing, 0, 0}, 0},
        {"nearest building point", 50720, {1, k.soldierA, k.house, 0, 0}, 1},
    };
    for (const KIAnswerCase& c : cases)
        EXPECT_EQ(k.Answer(c.id, c.slots), c.expected) << c.name;
    // The building's outline point nearest to the engine, in map cells: beside the house's cell.
    const std::vector<int32_t> nearest = k.Ask(50720, {1, k.soldierA, k.house, -9, -9});
    const CHandle* house = k.Object(k.house);
    // The point lies on the building's outline and not at its centre, so up to 3 cells of
    // difference are allowed on each axis.
    EXPECT_LE(std::abs(nearest[3] - FixedToInt(house->GetPosX())), 3);
    EXPECT_LE(std::abs(nearest[4] - FixedToInt(house->GetPosZ())), 3);
    // The reach question keeps the asked cell in its outputs when it finds nothing.
    const std::vector<int32_t> reach = k.Ask(20021, {1, missing, 5, 6, 0, 0});
    EXPECT_EQ(reach[4], 5);
    EXPECT_EQ(reach[5], 6);
}

// The siege questions on the demo's ram (set up, no crew): its state for its own player and for
// another, the state its player sets, its free places, its largest crew and its crew.
TEST(KIMessages, SiegeQuestionsAnswerFromTheEngine)
{
    KIMessageWorld k;
    CHandle* ram = k.w.world.Create(5504, 1, 50, 50, CREATE_COUNTS_FOR_PLAYER);
    ASSERT_NE(ram, nullptr);
    const int32_t h = KIMessageWorld::Id(ram);
    // The ram is asked directly by message, and the handler has to give the same answer, so the
    // test holds no state number of its own here.
    EXPECT_EQ(k.Answer(50100, {1, h}), ram->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_KISTATUS, {1})));
    EXPECT_EQ(k.Answer(50100, {0, h}), 2) << "another player's set-up engine without load";
    // Both sides set the same state 12, so it does not matter which of the two is evaluated first.
    EXPECT_EQ(k.Answer(50101, {1, h, 12}), ram->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_SET_KISTATUS, {12})));
    EXPECT_EQ(k.Answer(50100, {1, h}), 12) << "the state its player set";
    // Player 0 names the ram in its own block; the 5 must not replace the 12 that its owner set.
    k.Ask(50101, {0, h, 5});
    EXPECT_EQ(k.Answer(50100, {1, h}), 12) << "another player sets nothing";
    // The message answers in its own parameters, so the block is kept in a variable and read after
    // sending.
    CMessageBlock places(PMSG_SIEGEENGINE_GET_FREE_PLACES, {0, 0});
    ram->SendMessage(places);
    EXPECT_EQ(k.Answer(50112, {1, h}), places.Param(0));
    CMessageBlock limits(PMSG_SIEGEENGINE_GET_CREW_LIMITS, {0, 0, 0});
    ram->SendMessage(limits);
    // A largest crew above 0 makes sure that the comparison below is not just 0 against 0.
    EXPECT_GT(limits.Param(0), 0);
    EXPECT_EQ(k.Answer(50113, {1, h}), limits.Param(0));
    // The crew question also writes back into the block, so it is given twelve slots: the player,
    // the engine and ten more. An empty engine answers 0 in slot 0, which held 1.
    std::vector<int32_t> crew(12, 0);
    crew[0] = 1;
    crew[1] = h;
    EXPECT_EQ(k.Ask(50114, crew).at(0), 0) << "nobody aboard";
    EXPECT_EQ(k.Ask(50114, {1, KIMessageWorld::Id(ram) + 99, 0, 0}).at(0), 0);
}

// The dock message needs an engine, a wall piece with a docking place the engine reaches and the
// engine's kind; short of any it answers 0 and sends nothing.
TEST(KIMessages, DockingASiegeEngineAnswersNoWithoutAPlace)
{
    KIMessageWorld k;
    std::vector<std::string>& posted = k.Capture({PCMD_DOCK_AT_WALL});
    CHandle* ram = k.w.world.Create(5504, 1, 50, 50, CREATE_COUNTS_FOR_PLAYER);
    ASSERT_NE(ram, nullptr);
    const int32_t h = KIMessageWorld::Id(ram);
    // The rows fail for different reasons: a missing engine, a missing wall, a building without a
    // docking place, and a unit that is no engine.
    const struct {
        const char* name;
        std::vector<int32_t> slots;
    } cases[] = {
        {"no engine", {1, h + 99, k.house}},
        {"no wall", {1, h, k.house + 99}},
        {"a house has no docking place", {1, h, k.house}},
        {"a soldier is no engine", {1, k.soldierA, k.house}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(k.Answer(50700, c.slots), 0) << c.name;
    // The notes add up over the rows, so one check at the end covers them all.
    EXPECT_TRUE(posted.empty());
}

// The same kind of table for special abilities, siege engines and wall patterns. An empty list of
// commands means that the order must be dropped.
TEST(KIMessages, AbilitiesAndSpecialOrdersPostTheCommandsOfTheirRows)
{
    // Used for ids and the enemy's position; the orders are given in new worlds built the same
    // way.
    KIMessageWorld probe;
    const std::string u = std::to_string(probe.soldierA);
    const std::string b = std::to_string(probe.house);
    const int32_t missing = probe.enemy + 99;
    const CHandle* target = probe.Object(probe.enemy);
    // The spell command carries its place as floats, with their bits put unchanged into
    // whole-number words. A place of 40.0 would show up as 1109393408, so the text is made from
    // the target's real position.
    const std::string spellAt = " " + std::to_string(std::bit_cast<int32_t>(FixedToFloat(target->GetPosX()))) + " " +
                                std::to_string(std::bit_cast<int32_t>(FixedToFloat(target->GetPosZ())));
    struct OrderCase {
        const char* name;
        int32_t id;
        std::vector<int32_t> slots;
        std::vector<std::string> posted;
    };
    // The switches read their last slot differently: healing starts for 5 as well, while masking
    // starts for exactly 1, so 2 ends it. The scout's place 7, 9 stays in tiles and is not turned
    // into Fixed. In the siege rows the house takes the engine's part, as these orders post
    // without asking what it is. A banner of none posts no formation.
    const std::vector<OrderCase> cases = {
        {"ability with its GUID", 20540, {1, probe.soldierA}, {KIHex(PCMD_INFLUENCE, " " + u + " 543 0")}},
        {"ability with its kind", 20645, {1, probe.soldierA}, {KIHex(PCMD_INFLUENCE, " " + u + " 545 2")}},
        {"evoke an animal", 20560, {1, probe.soldierA}, {KIHex(PCMD_EVOKE_ANIMAL2, " " + u + " 442")}},
        {"spell without a target", 20720, {1, probe.soldierA}, {KIHex(PCMD_CAST_SPELL, " " + u + " 3 0 0 482")}},
        {"spell at an object's place", 20570, {1, probe.soldierA, probe.enemy}, {KIHex(PCMD_CAST_SPELL, " " + u + " 1" + spellAt + " 480")}},
        {"spell at no object", 20575, {1, probe.soldierA, missing}, {}},
        {"special move at a building", 20585, {1, probe.soldierA, probe.house}, {KIHex(PCMD_SPECIAL_MOVE2, " " + u + " " + b + " 551")}},
        {"special move at a unit", 20585, {1, probe.soldierA, probe.enemy}, {}},
        {"bomber order", 20615, {1, probe.soldierA, 4}, {KIHex(PCMD_BOMBERMAN_ORDER2, " " + u + " 4 455")}},
        {"killer order", 20725, {1, probe.soldierA, 4}, {KIHex(PCMD_KILLER_ORDER, " " + u + " 4 548")}},
        {"reconnoitre", 20650, {1, probe.soldierA, 7, 9}, {KIHex(PCMD_RECONNOITRE, " " + u + " 7 9 30 5000 1 556")}},
        {"healing on", 20655, {1, probe.soldierA, 5}, {KIHex(PCMD_START_HEALING, " 1 " + u)}},
        {"healing off", 20655, {1, probe.soldierA, 0}, {KIHex(PCMD_STOP_HEALING, " 1 " + u)}},
        {"masking only for 1", 20660, {1, probe.soldierA, 2}, {KIHex(PCMD_END_MASKING, " 1 " + u)}},
        {"assassin down", 20665, {1, probe.soldierA, 1}, {KIHex(PCMD_ASSASSIN_GO_DOWN, " 1 " + u)}},
        // Their script calls send one slot too few: the count refuses them.
        {"dive as its script sends it", 20206, {1, probe.soldierA}, {}},
        {"siege order as its script sends it", 50111, {1, probe.soldierA}, {}},
        {"train forward", 20780, {1, 12}, {KIHex(PCMD_TRAIN_FORWARD, " 12")}},
        {"building value", 20740, {1, probe.house, 3}, {KIHex(PCMD_SET_BUILDING_VALUE, " " + b + " 3")}},
        {"unit to a building", 50601, {1, probe.soldierA, probe.house}, {KIHex(PCMD_TURN_TO, " " + b + " 1 " + u)}},
        {"sapping on", 50300, {1, probe.soldierA, probe.house}, {KIHex(PCMD_SAP, " " + u + " " + b + " 1")}},
        {"elite unit", 50732, {1, probe.house}, {KIHex(PCMD_TAKE_ELITE_UNIT, " " + b)}},
        {"a tower on a wall pattern", 50004, {1, 1790, 33, -1}, {KIHex(PCMD_BUILD_ON_PATTERN, " 1 1790 33 -1")}},
        {"a wall or tower built anew", 50710, {1, probe.house}, {KIHex(PCMD_REPLACE_PATTERN, " " + b)}},
        {"a wall piece's next pattern", 50730, {1, probe.house}, {KIHex(PCMD_UPGRADE_PATTERN, " 1 " + b)}},
        // Siege engines: a crew member sent to an engine that exists, set up, taken apart, sent on.
        {"a crew member to an engine", 50110, {1, probe.house, probe.soldierA}, {KIHex(PCMD_MAN_SIEGE_ENGINE, " " + b + " 1 " + u)}},
        {"a crew member to no engine", 50110, {1, missing, probe.soldierA}, {}},
        {"an engine set up", 50120, {1, probe.house}, {KIHex(PCMD_SIEGE_ORDER_A, " 1 " + b)}},
        {"an engine taken apart", 50121, {1, probe.house}, {KIHex(PCMD_SIEGE_ORDER_B, " 1 " + b)}},
        {"an engine sent to a target", 50122, {1, probe.house, probe.enemy},
         {KIHex(PCMD_SIEGE_AIM, " " + b + " " + std::to_string(probe.enemy))}},
        {"banner of two and its formation", 50735, {1, probe.soldierA, probe.soldierB},
         {KIHex(PCMD_FORM_BANNER, " 2 " + u + " " + std::to_string(probe.soldierB)),
          KIHex(PCMD_SET_FORMATION, " 6 2 " + u + " " + std::to_string(probe.soldierB))}},
        {"banner of none", 50735, {1}, {KIHex(PCMD_FORM_BANNER, " 0")}},
        {"head hunter without headquarters", 20048, {1, 2, 3, 4}, {}},
    };
    for (const OrderCase& c : cases) {
        KIMessageWorld k;
        // The list also holds commands that no row expects, such as PCMD_START_MASKING and
        // PCMD_DIVE, so that a wrong choice between two opposite commands would be noted and seen.
        std::vector<std::string>& posted =
            k.Capture({PCMD_INFLUENCE, PCMD_EVOKE_ANIMAL2, PCMD_CAST_SPELL, PCMD_SPECIAL_MOVE2, PCMD_BOMBERMAN_ORDER2,
                       PCMD_KILLER_ORDER, PCMD_RECONNOITRE, PCMD_START_HEALING, PCMD_STOP_HEALING, PCMD_START_MASKING,
                       PCMD_END_MASKING, PCMD_ASSASSIN_GO_DOWN, PCMD_DIVE, PCMD_SURFACE, PCMD_SIEGE_SET,
                       PCMD_TRAIN_FORWARD, PCMD_SET_BUILDING_VALUE, PCMD_TURN_TO, PCMD_SAP, PCMD_TAKE_ELITE_UNIT,
                       PCMD_FORM_BANNER, PCMD_SET_FORMATION, PCMD_HEADHUNTER, PCMD_BUILD_ON_PATTERN,
                       PCMD_REPLACE_PATTERN, PCMD_UPGRADE_PATTERN, PCMD_MAN_SIEGE_ENGINE, PCMD_SIEGE_ORDER_A,
                       PCMD_SIEGE_ORDER_B, PCMD_SIEGE_AIM});
        k.Ask(c.id, c.slots);
        EXPECT_EQ(posted, c.posted) << c.name;
    }
    // A busy bomber takes no order; the selection marks of a list are cleared.
    KIMessageWorld k;
    std::vector<std::string>& posted = k.Capture({PCMD_BOMBERMAN_ORDER});
    // This status marks the soldier as busy, and the order must then be dropped before it is
    // posted.
    k.Object(k.soldierA)->SetStatus(0x800000, true);
    k.Ask(20610, {1, k.soldierA, 4});
    EXPECT_TRUE(posted.empty());
    k.Ask(20036, {1, k.soldierA});
    k.Ask(20036, {1, k.soldierB});
    ASSERT_EQ(k.Answer(20375, {1, k.soldierA}), 1);
    // Slot 1 is the number of objects that follow. Both soldiers were marked just above, so the
    // two zeros below show that the whole list is worked through.
    k.Ask(20390, {1, 2, k.soldierA, k.soldierB});
    EXPECT_EQ(k.Answer(20375, {1, k.soldierA}), 0);
    EXPECT_EQ(k.Answer(20375, {1, k.soldierB}), 0);
}

// The levels' scripts are watched through their timers: a step that runs takes 100 from a timer,
// and a timer stops at 0.
TEST(KIMessages, TheDebuggersStepRunsTheLevelScriptsOncePausedOrNot)
{
    KIMessageWorld k;
    auto& engines = k.w.world.engine.GetTriggerEngineMap();
    engines[1] = std::make_unique<CTriggerEngine>(&k.w.world.engine, 1);
    engines[2] = std::make_unique<CTriggerEngine>(&k.w.world.engine, 2);
    // 200 leaves room for two steps, so running the scripts twice would give 0 instead of the 100
    // expected below.
    engines[1]->GetActionTimers()["wait"] = 200;
    engines[2]->GetActionTimers()["wait"] = 30;
    // A paused script engine must still be run by this step, which its timer of 30 going down to 0
    // shows.
    engines[2]->SetKiPaused(true);
    // The two messages are sent one after the other and together must make a single step.
    for (int32_t id : {30000, 30001})
        k.Ask(id, {0});
    EXPECT_EQ(engines[1]->GetActionTimers()["wait"], 100);
    EXPECT_EQ(engines[2]->GetActionTimers()["wait"], 0);
    k.Ask(30000, {0, 0});
    EXPECT_EQ(engines[1]->GetActionTimers()["wait"], 100) << "a wrong slot count runs nothing";
    // The script engines were given a pointer to the game's engine, so they are dropped while it
    // still exists.
    engines.clear();
}
