// Wild animals and hunters on a small flat level: deer roam by the game's sequence and flee
// from armed units, a carcass hands out and loses its meat, a hunter walks to the animal it
// was told of (or the nearest one), cuts its meat and carries it to a headquarters for food.
#include "KeepDouble.h"
#include "WalkingCombatFakes.h"
#include "WalkingTestWorld.h"
#include "behaviours/combat/PropertyAttack.h"
#include "behaviours/buildings/PropertyBuilding.h"
#include "behaviours/gathering/PropertyAnimal.h"
#include "behaviours/gathering/PropertyEdibleAnimal.h"
#include "behaviours/gathering/PropertyHunting.h"
#include "game/Player.h"
#include "objects/HandleDebugPoints.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
using gather_test::CKeepDouble;
using walk_test::WalkingTestWorld;

constexpr GUID GUID_HUNTER = 5106;
constexpr GUID GUID_DEER = 5501;
constexpr int32_t kHuntPlayer = 1;
// Less than the deer's meat of 6, so a single load cannot empty a fresh carcass: after 4 pieces 2
// are left for another trip, if they have not rotted by then.
constexpr int32_t kHunterCapacity = 4;
constexpr int32_t kDeerMeat = 6;
// 60 per minute: one cut a second.
constexpr int32_t kFoodYield = 60;
// Building match code of a headquarters for hunters (low byte 3).
constexpr int32_t kHQForFood = 0x2003;


class Hunting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Capacity, food yield and meat are given as the constants above, because the expected
        // amounts in the tests are calculated from them.
        w.world.SetDefaults(GUID_HUNTER, {{14, 60}, {16, walk_test::kSoldierSpeedValue}, {17, kHunterCapacity},
                                          {18, 40}, {22, 1}, {28, 100}, {31, kFoodYield}});
        w.world.SetDefaults(GUID_DEER, {{14, 30}, {16, walk_test::kSoldierSpeedValue}, {18, 40}, {24, kDeerMeat}, {28, 100}});
        keep = w.world.Create(GUID_HOUSE, kHuntPlayer, 30, 30, CREATE_COUNTS_FOR_PLAYER);
        ASSERT_NE(keep, nullptr);
        // The house's own building behaviour is replaced by the test double, which takes over the
        // part of the headquarters. The match bits set next are what lets a hunter find it as a
        // place for food.
        keep->SetProperty(PROPERTY_BUILDING, std::make_unique<CKeepDouble>(keep));
        keep->SetMatchBits(kHQForFood);
        player = w.world.engine.GetPlayer(kHuntPlayer);
        ASSERT_NE(player, nullptr);
    }
    CHandle* Deer(int32_t x, int32_t z, int32_t list = HANDLE_LIST_NEUTRAL)
    {
        return w.world.Create(GUID_DEER, list, x, z);
    }
    CHandle* Hunter(int32_t x, int32_t z) { return w.world.Create(GUID_HUNTER, kHuntPlayer, x, z); }
    // The deer's animal behaviour made anew from match bits of the test's choosing.
    static void Remake(CHandle* deer, int32_t matchBits, int32_t list)
    {
        // The bits travel the way the game's type values do: one entry under 210001 in a value
        // array that Init reads. The array is only needed during Init and may be gone afterwards.
        CValueArray values;
        auto entry = std::make_unique<CValueEntry>();
        entry->SetInt(matchBits);
        values.SetAt(210001, std::move(entry));
        auto animal = std::make_unique<CPropertyAnimal>(deer);
        animal->SetPropertyId(PROPERTY_ANIMAL);
        // Init has to get the list as well, because the same bits mean different ways for a wild
        // animal and for a player's. It runs before the behaviour is handed over, since the deer
        // owns it from then on.
        animal->Init(&values, list, true);
        deer->SetProperty(PROPERTY_ANIMAL, std::move(animal));
    }
    // An unchecked cast, as in the line below: the unit must really carry this behaviour, or the
    // reference is invalid.
    static CPropertyAnimal& Animal(CHandle* u) { return *static_cast<CPropertyAnimal*>(u->GetProperty(PROPERTY_ANIMAL)); }
    static CPropertyHunting& Hunt(CHandle* u) { return *static_cast<CPropertyHunting*>(u->GetProperty(PROPERTY_HUNTING)); }
    static int32_t Meat(CHandle* u) { return u->GetValues().GetCurrent(CPropertyEdibleAnimal::kMeatValue); }
    // Counts food only. A load of another kind gives 0, so a test never mistakes wood or ore for
    // meat.
    static int32_t Food(CHandle* u)
    {
        int32_t amount = 0, kind = -1;
        u->GetLoad(amount, kind);
        return kind == LOAD_FOOD ? amount : 0;
    }
    // Takes meat as a hunter does; {taken, left}.
    static std::pair<int32_t, int32_t> Take(CHandle* carcass, int32_t amount)
    {
        // The answer is written into the question: the first parameter goes in as the amount asked
        // for and comes back as the amount taken, the second comes back as what is left.
        CMessageBlock ask(PMSG_EDIBLEANIMAL_GETMEAT, {amount, 0});
        carcass->SendMessage(ask);
        return {ask.Param(0), ask.Param(1)};
    }
    void Rounds(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            w.Round();
    }
    // Positions are fixed point with 4096 to a cell, while x and z are given in cells. An object
    // created at cell 43 stands in the middle, at 43.5.
    static double Distance(const CHandle* u, double x, double z)
    {
        return std::hypot(u->GetPosX() / 4096.0 - x, u->GetPosZ() / 4096.0 - z);
    }

    WalkingTestWorld w;
    CHandle* keep = nullptr;
    CPlayer* player = nullptr;
};

TEST_F(Hunting, AnimalsTakeTheirWaysFromTheirListAndType)
{
    struct Row {
        const char* name;
        int32_t bits, list, nearAttack;
        bool aggressive, shy, roamer, underwater;
    };
    // The row of a player's animal sets all four bits at once: 0x3500 = 0x2000 + 0x1000 + 0x400 +
    // 0x100. Only underwater survives, so roaming, shyness and aggression belong to the wild list.
    const Row rows[] = {
        {"wild roamer", 0x2000, HANDLE_LIST_NEUTRAL, 0, false, false, true, false},
        {"wild, shy", 0x1000, HANDLE_LIST_NEUTRAL, 0, false, true, false, false},
        {"wild, aggressive", 0x100, HANDLE_LIST_NEUTRAL, 12, true, false, false, false},
        {"aggressive without near attack", 0x100, HANDLE_LIST_NEUTRAL, 0, false, false, false, false},
        {"a player's: none of the wild ways", 0x3500, kHuntPlayer, 12, false, false, false, true},
        {"underwater anywhere", 0x400, HANDLE_LIST_NEUTRAL, 0, false, false, false, true},
    };
    for (const Row& r : rows) {
        // The near attack has to be in the defaults before the deer is created and its behaviour
        // made anew. With 0 there, the aggressive bit alone does not make an animal aggressive.
        w.world.SetDefaults(GUID_DEER, {{14, 30}, {19, r.nearAttack}, {24, kDeerMeat}});
        CHandle* deer = Deer(40, 40, r.list);
        ASSERT_NE(deer, nullptr) << r.name;
        Remake(deer, r.bits, r.list);
        EXPECT_EQ(Animal(deer).IsAggressive(), r.aggressive) << r.name;
        EXPECT_EQ(Animal(deer).IsShy(), r.shy) << r.name;
        EXPECT_EQ(Animal(deer).IsRoamer(), r.roamer) << r.name;
        EXPECT_EQ(Animal(deer).IsUnderwater(), r.underwater) << r.name;
        CMessageBlock ask(PMSG_ANIMAL_ISUNDERWATER, {});
        EXPECT_EQ(deer->SendMessage(ask), r.underwater ? 1 : 0) << r.name;
    }
    // The demo deer: a wild roamer with meat.
    w.world.SetDefaults(GUID_DEER, {{14, 30}, {24, kDeerMeat}});
    // Not remade, unlike the rows above, so its bits are those of the demo data.
    CHandle* deer = Deer(44, 44);
    EXPECT_TRUE(Animal(deer).IsRoamer());
    EXPECT_EQ(Meat(deer), kDeerMeat);
    EXPECT_TRUE(deer->CheckMatchBits(CPropertyEdibleAnimal::kHasMeat));
    EXPECT_EQ(Animal(deer).toString(), "CPropertyAnimal: Shy: 0, Aggressive 0");
}

TEST_F(Hunting, AFadeOutEndsAtNoneAfterEightyTicksAndTheAnimalGoes)
{
    CHandle* deer = Deer(40, 40);
    // The id outlives the animal; at the end the deer may only be looked up by it, not through the
    // pointer.
    const HID hid = deer->GetHID();
    deer->SendMessage(CMessageBlock(PMSG_ANIMAL_EVOKER_DIED, {}));
    EXPECT_FLOAT_EQ(Animal(deer).GetAlpha(), 1.0f);
    EXPECT_FALSE(deer->GetSelectable());
    // A round ticks each object once: 79 ticks leave a trace, the 80th none.
    Rounds(10);
    // Each round takes one eightieth: 1 - 10 / 80 = 0.875, which lies between the two bounds.
    EXPECT_GT(Animal(deer).GetAlpha(), 0.8f);
    EXPECT_LT(Animal(deer).GetAlpha(), 0.9f);
    // 25 rounds of 50 ms in total make 1.25 seconds, safely past the one second after which the
    // animal is removed.
    Rounds(15);
    EXPECT_EQ(w.hm().GetHandle(hid, true), nullptr) << "one second after its conjurer died it is gone";
}

TEST_F(Hunting, CandidatePlacesTurnAlternatelyByQuarterDegrees)
{
    // A quarter of a degree, as angles have 4096 to the degree. Odd candidates turn one way by (i
    // + 1) / 2 quarters, even ones the other way by i / 2: candidate 3 is a + 2q, candidate 4 is a
    // - 2q.
    constexpr Fixed q = 1024;
    const Fixed a = 90 * 4096;
    const Fixed expected[] = {a, a + q, a - q, a + 2 * q, a - 2 * q, a + 3 * q};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(CPropertyAnimal::CandidateAngle(a, i), expected[i]) << "candidate " << i;
}

TEST_F(Hunting, ARoamingStepDrawsDistanceThenAngleAndWalksThere)
{
    CHandle* deer = Deer(40, 40);
    const auto& table = CGameEngine::GetRandomTable();
    // Looks k draws ahead in the random table without drawing, wrapping at its end, so the test
    // knows the numbers the deer will get and leaves the sequence untouched.
    const auto next = [&](int32_t k) { return table[static_cast<size_t>((w.world.engine.GetRandomIndex() + k) % GAME_RANDOM_TABLE_SIZE)]; };
    // A walk of a few cells: a goal within a cell would be reached where the deer stands.
    while (6 - next(1) % 6 < 3)
        w.world.engine.NextRandom();
    const int32_t at = w.world.engine.GetRandomIndex();
    const int32_t first = table[static_cast<size_t>((at + 1) % GAME_RANDOM_TABLE_SIZE)];
    const int32_t second = table[static_cast<size_t>((at + 2) % GAME_RANDOM_TABLE_SIZE)];
    // The same sum the deer makes: a first number with remainder 2 gives 6 - 2 = 4 cells, a second
    // of 450 gives 90 degrees. The distance is thus 1 to 6 cells, never 0. The order of the draws
    // matters, as swapped numbers give another goal.
    const double d = 6 - first % 6, a = (second % 360) * M_PI / 180.0;
    const double homeX = deer->GetPosX() / 4096.0, homeZ = deer->GetPosZ() / 4096.0;
    deer->SendMessage(CMessageBlock(PMSG_ANIMAL_ROAM, {}));
    EXPECT_EQ(w.world.engine.GetRandomIndex(), at + 2) << "two draws a step";
    EXPECT_TRUE(Animal(deer).IsRoaming());
    // The limit of 200 rounds turns a walk that never ends into a failure on the next check
    // instead of a hanging test.
    for (int32_t round = 0; round < 200 && Animal(deer).IsRoaming(); ++round)
        w.Round();
    EXPECT_FALSE(Animal(deer).IsRoaming()) << "the walk ended";
    EXPECT_LT(Distance(deer, homeX + d * std::cos(a), homeZ + d * std::sin(a)), 1.5);
}

TEST_F(Hunting, AWildDeerWandersOnItsOwnAroundItsHome)
{
    CHandle* deer = Deer(40, 40);
    // A copy, so it keeps the starting place while the deer moves.
    const CPoint3D home = deer->GetPos();
    double farthest = 0.0;
    // 1200 rounds are one minute of game time. The distance is taken every round, because the deer
    // may be back near its home when the loop ends.
    for (int32_t round = 0; round < 1200; ++round) {
        w.Round();
        farthest = std::max(farthest, Distance(deer, home.m_x / 4096.0, home.m_z / 4096.0));
    }
    EXPECT_GT(farthest, 0.5) << "it walked";
    // 6 cells are the longest roaming step and 1.5 the allowance for stopping near a goal. Steps
    // measured from the last place instead of from home would add up and break this bound.
    EXPECT_LT(farthest, 7.5) << "never farther than six cells and the goal radius";
}

TEST_F(Hunting, AShyAnimalFleesFromAnArmedEnemyAndMakesItsNewPlaceItsHome)
{
    CHandle* deer = Deer(40, 40);
    Remake(deer, 0x1000, HANDLE_LIST_NEUTRAL);
    CHandle* soldier = w.world.Create(GUID_SOLDIER, kHuntPlayer, 43, 40);
    ASSERT_NE(soldier, nullptr);
    // About 3 cells, measured from the middle of the soldier's cell. The flight has to add at
    // least 2 to it.
    const double before = Distance(deer, 43.5, 40.5);
    // Asks for the look-out at once, so the test need not wait for the deer to check by itself.
    deer->SendMessage(CMessageBlock(PMSG_ANIMAL_CHECKTHREAT, {}));
    EXPECT_TRUE(Animal(deer).IsEscaping());
    for (int32_t round = 0; round < 200 && Animal(deer).IsEscaping(); ++round)
        w.Round();
    EXPECT_FALSE(Animal(deer).IsEscaping());
    EXPECT_GT(Distance(deer, 43.5, 40.5), before + 2.0) << "away from the soldier";
    // The home moves only with the end of the flight. If it stayed where it was, later roaming
    // would lead the animal back to the threat.
    EXPECT_EQ(Animal(deer).GetHome().m_x, deer->GetPosX()) << "the flight's end is the new home";
}

// The flight's places go to the debug display: the candidates looked at, the threats' centre,
// and where the animal starts and means to go.
TEST_F(Hunting, AFlightHandsItsCandidatesThreatCentreStartAndGoalToTheDebugDisplay)
{
    CHandle* deer = Deer(40, 40);
    Remake(deer, 0x1000, HANDLE_LIST_NEUTRAL);
    CHandle* soldier = w.world.Create(GUID_SOLDIER, kHuntPlayer, 43, 40);
    ASSERT_NE(soldier, nullptr);
    // Noted before the message, as the starting point handed to the display is the place where the
    // deer decided to flee.
    const CPoint2D start(deer->GetPosX(), deer->GetPosZ());
    deer->SendMessage(CMessageBlock(PMSG_ANIMAL_CHECKTHREAT, {}));
    ASSERT_TRUE(Animal(deer).IsEscaping());
    // The points are filed by object and kind: 3 holds the candidates, 4 the centre of the
    // threats, 5 the start followed by the goal.
    const CHandleDebugPoints& points = deer->GetHandleManager()->GetConsoleSwitches().m_DebugPoints;
    const std::vector<CPoint2D>& candidates = points.Get(deer->GetHID(), 3);
    ASSERT_FALSE(candidates.empty());
    EXPECT_LE(candidates.size(), 30u);
    ASSERT_EQ(points.Get(deer->GetHID(), 4).size(), 1u);
    // With a single threat the centre is that soldier's own position, so it can be compared
    // exactly.
    EXPECT_EQ(points.Get(deer->GetHID(), 4)[0], CPoint2D(soldier->GetPosX(), soldier->GetPosZ()));
    const std::vector<CPoint2D>& ends = points.Get(deer->GetHID(), 5);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0], start);
    // The search stops at the first candidate it accepts, which is why the goal is the last entry
    // of the list.
    EXPECT_EQ(ends[1], candidates.back()) << "the goal is the last candidate looked at";
    EXPECT_TRUE(points.Get(soldier->GetHID(), 3).empty());
}

TEST_F(Hunting, ACarcassHandsOutItsMeatUntilNoneIsLeft)
{
    w.world.SetDefaults(GUID_DEER, {{14, 30}, {16, walk_test::kSoldierSpeedValue}, {24, 3}});
    CHandle* carcass = Deer(40, 40);
    struct Row {
        const char* name;
        int32_t ask;
        int32_t taken, left;
        float progress;
    };
    // The rows run in order on one carcass and its meat goes 3, 3, 2, 0, 0. Asking for 7 when 2
    // are left gives those 2. Progress is what is left of the original 3, so 2 / 3 after the first
    // piece.
    const Row rows[] = {
        {"a negative ask takes nothing", -5, 0, 3, 1.0f},
        {"one of three", 1, 1, 2, 2.0f / 3.0f},
        {"more than is left", 7, 2, 0, 0.0f},
        {"an empty carcass", 1, 0, 0, 0.0f},
    };
    for (const Row& r : rows) {
        const auto [taken, left] = Take(carcass, r.ask);
        EXPECT_EQ(taken, r.taken) << r.name;
        EXPECT_EQ(left, r.left) << r.name;
        EXPECT_EQ(Meat(carcass), r.left) << r.name;
        // The negative ask is left out, because progress is only checked once a row has really
        // asked for meat.
        if (r.ask > 0) {
            EXPECT_FLOAT_EQ(carcass->GetBuildProgress(), r.progress) << r.name;
        }
    }
    EXPECT_FALSE(carcass->CheckMatchBits(CPropertyEdibleAnimal::kHasMeat, 0, true)) << "no meat";
    EXPECT_FALSE(carcass->GetSelectable());
}

TEST_F(Hunting, ADeadAnimalRotsOneMeatEveryTwoSeconds)
{
    CHandle* deer = Deer(40, 40);
    deer->SendMessage(CMessageBlock(PMSG_DIE, {}));
    int32_t rounds = 0;
    // The limit of 2000 rounds, 100 seconds of game time, ends the loop if the meat never rots
    // away; the check below then fails.
    for (; rounds < 2000 && Meat(deer) > 0; ++rounds)
        w.Round();
    EXPECT_EQ(Meat(deer), 0);
    // The fall (at least 1.5 s), then six intervals of 2 s; a round is 50 ms of game time.
    EXPECT_GE(rounds * 50, 1500 + (kDeerMeat - 1) * 2000);
    // For 6 pieces the window is 11500 to 15500 ms, or 230 to 310 rounds. The lower bound counts
    // one interval less, since the first piece may go soon after the fall; the upper one allows
    // one more.
    EXPECT_LE(rounds * 50, 1500 + kDeerMeat * 2000 + 2000);
    EXPECT_TRUE(deer->CheckMatchBits(CPropertyEdibleAnimal::kRotting, 0, true));
}

TEST_F(Hunting, TheCorpseOfTamedGameIsWalkedOverLikeAnyWithoutMeat)
{
    // Game with meat is kept out of the way of walkers unless it was tamed (animal code 0x0214);
    // a corpse without meat always lies in an ignore region.
    struct Row {
        const char* name;
        int32_t animalBits;
        bool edible;
        bool ignored;
    };
    const Row rows[] = {
        {"game with meat", 0, true, false},
        {"tamed game", 0x200, true, true},
        {"an animal without meat", 0, false, true},
    };
    int32_t x = 36;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CHandle* deer = Deer(x, 40);
        // Each deer gets a place of its own, four cells on, so that the corpses of earlier rows do
        // not lie on the same spot.
        x += 4;
        Remake(deer, r.animalBits, HANDLE_LIST_NEUTRAL);
        // Taking the edible behaviour away leaves an animal without meat, with the same type and
        // the same animal bits as the first row. The difference in the result comes from the meat
        // alone.
        if (!r.edible)
            deer->SetProperty(PROPERTY_EDIBLE_ANIMAL, nullptr);
        deer->SendMessage(CMessageBlock(PMSG_DIE, {}));
        EXPECT_TRUE(deer->HasStatus(STATUS_DIED));
        EXPECT_EQ(deer->HasStatus(STATUS_IGNOREREGION), r.ignored);
        EXPECT_EQ(deer->IsInIgnoreRegion(nullptr), r.ignored);
    }
}

TEST_F(Hunting, AHunterTakesTheCarcassAndBringsTheMeatHome)
{
    CHandle* deer = Deer(38, 38);
    // Kept because an emptied carcass is removed during the rounds, after which the pointer must
    // not be followed.
    const HID deerHid = deer->GetHID();
    CHandle* hunter = Hunter(33, 33);
    const int32_t foodBefore = player->GetResource(LOAD_FOOD);
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HUNTING_HUNT, {deer->GetHID()})), 1);
    EXPECT_EQ(Hunt(hunter).GetStatus(), CPropertyHunting::ATTACKING);
    EXPECT_EQ(Hunt(hunter).GetTargetHID(), deer->GetHID());
    // The kill itself is the attack behaviour's: the death reaches the hunter as its listener.
    deer->SendMessage(CMessageBlock(PMSG_DIE, {}));
    // What the hunter cut, counted from its hands; the carcass rots beside it.
    int32_t cut = 0, held = 0;
    for (int32_t round = 0; round < 1200; ++round) {
        w.Round();
        // Only a growing load counts as cut: from 0 to 1 adds 1, while a delivery from 4 to 0
        // gives -4 and adds nothing.
        cut += std::max(0, Food(hunter) - held);
        held = Food(hunter);
    }
    EXPECT_GE(cut, kHunterCapacity);
    // Rotting and cutting draw on the same 6 pieces, so the hunter gets at least one load of 4 but
    // not always all 6.
    EXPECT_LE(cut, kDeerMeat);
    // An emptied carcass goes: asked by its HID, it has no meat left or is gone.
    CHandle* carcass = w.hm().GetHandle(deerHid, false);
    EXPECT_TRUE(carcass == nullptr || Meat(carcass) == 0);
    const int32_t delivered = player->GetResource(LOAD_FOOD) - foodBefore;
    EXPECT_GE(delivered, kHunterCapacity) << "at least one full load reached the keep";
    // No meat may appear or vanish between hand and stock, whether or not the rounds end in the
    // middle of a trip.
    EXPECT_EQ(delivered + Food(hunter), cut) << "what was cut is in the stock or in the hunter's hands";
}

TEST_F(Hunting, WithoutAnAnimalTheHunterStopsOrDelivers)
{
    CHandle* hunter = Hunter(33, 33);
    // An order without a target means the nearest animal. There is none on this map, and with
    // empty hands the hunter stays idle.
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HUNTING_HUNT, {})), 0) << "nothing to hunt";
    EXPECT_EQ(Hunt(hunter).GetStatus(), GATHER_IDLE);
    // The same order as before, but now with food in hand: instead of stopping, the hunter carries
    // the 3 pieces to the keep. 300 rounds are 15 seconds for the way.
    hunter->SetLoad(3, LOAD_FOOD);
    const int32_t foodBefore = player->GetResource(LOAD_FOOD);
    hunter->SendMessage(CMessageBlock(PMSG_HUNTING_HUNT, {}));
    Rounds(300);
    EXPECT_EQ(player->GetResource(LOAD_FOOD) - foodBefore, 3) << "the load goes home";
}

TEST_F(Hunting, OrdersAtWhatIsNoGameAreRefused)
{
    CHandle* soldier = w.world.Create(GUID_SOLDIER, 2, 36, 36);
    CHandle* hunter = Hunter(33, 33);
    // A unit that is no animal, a building, and an id that no object has. One hunter gets all
    // three, so each refusal also has to leave it idle for the next.
    const HID rows[] = {soldier->GetHID(), keep->GetHID(), 0x7FFFFF};
    for (HID target : rows) {
        EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HUNTING_HUNT, {target})), 0) << std::hex << target;
        EXPECT_EQ(Hunt(hunter).GetStatus(), GATHER_IDLE) << std::hex << target;
    }
}

TEST_F(Hunting, AnOrderAtACarcassGoesStraightToIt)
{
    CHandle* deer = Deer(38, 38);
    deer->SendMessage(CMessageBlock(PMSG_DIE, {}));
    // Lets the death take effect for two rounds before the hunter even exists, so it cannot have
    // heard of it as a listener and has to see the carcass for itself.
    Rounds(2);
    CHandle* hunter = Hunter(33, 33);
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HUNTING_HUNT, {deer->GetHID()})), 1);
    EXPECT_EQ(Hunt(hunter).GetStatus(), CPropertyHunting::TO_CARCASS_NEXT) << "no attack on the dead";
}

TEST_F(Hunting, SaveAndLoadMidTripGoOnAlike)
{
    CHandle* deer = Deer(38, 38);
    CHandle* hunter = Hunter(33, 33);
    hunter->SendMessage(CMessageBlock(PMSG_HUNTING_HUNT, {deer->GetHID()}));
    deer->SendMessage(CMessageBlock(PMSG_DIE, {}));
    // Two seconds bring the hunter into the middle of its trip. The check after it guards against
    // comparing two idle states, which would prove little.
    Rounds(40);
    ASSERT_NE(Hunt(hunter).GetStatus(), GATHER_IDLE);
    const std::string saved = SaveObject(Hunt(hunter));
    // The copy names the same hunter as owner but is not installed in it. Equal text shows that
    // each saved member is also read back.
    CPropertyHunting copy(hunter);
    ASSERT_TRUE(LoadObject(saved, copy));
    EXPECT_EQ(SaveObject(copy), saved);
    const std::string animal = SaveObject(Animal(deer));
    CPropertyAnimal animalCopy(deer);
    ASSERT_TRUE(LoadObject(animal, animalCopy));
    EXPECT_EQ(SaveObject(animalCopy), animal);
}

} // namespace

namespace {
// An attacker's candidate rule as the search builds it: {fog test in node 0, node 0's mode2}.
std::pair<bool, uint32_t> CandidateNodeZero(CHandle* attacker, MatchRule (&rule)[3])
{
    // Installs a fresh attack behaviour on the unit and lets it fill the caller's three nodes. The
    // caller keeps the rule, since the test goes on to match a unit against node 0.
    walk_test::Install<CPropertyAttack>(attacker, PROPERTY_ATTACK)->MakeCandidateRule(rule, true);
    return {(rule[0].m_Mode & MM_CHECKFOG) != 0, rule[0].m_Mode2};
}
} // namespace

// A player's unit searches only what its player sees; an animal sees no fog, and one that
// attacks by itself (match bits 0x114, which its underwater answer shares) also takes units
// with no regard to whom they crew, and passes over units quartered in a building.
TEST_F(Hunting, AnimalsSearchWithoutFogAndAnAggressiveOneWithoutNodeZerosTests)
{
    struct Case {
        const char* name;
        int32_t list;
        int32_t animalBits;  // -1: no animal behaviour
        bool fog;
        bool returnsTrue;
        bool takesQuartered;
    };
    // The first case has no animal bits, so it uses the hunter type and skips the remaking. The
    // other two are the same deer type and differ only in their bits: 0x114 contains the
    // aggressive bit 0x100, 0x2000 does not.
    const Case cases[] = {
        {"a player's soldier", kHuntPlayer, -1, true, false, true},
        {"a deer", HANDLE_LIST_NEUTRAL, 0x2000, false, false, true},
        {"a wolf", HANDLE_LIST_NEUTRAL, 0x114, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandle* attacker = w.world.Create(c.animalBits < 0 ? GUID_HUNTER : GUID_DEER, c.list, 10, 10);
        // Has to come before the rule is built, because the rule depends on the animal's bits.
        if (c.animalBits >= 0)
            Remake(attacker, c.animalBits, c.list);
        MatchRule rule[3];
        const auto [fog, mode2] = CandidateNodeZero(attacker, rule);
        EXPECT_EQ(fog, c.fog);
        EXPECT_EQ(mode2 == MM2_RETURNTRUE, c.returnsTrue);
        // A unit of another player quartered in a building, where the attacker sees it.
        CHandle* quartered = w.world.Create(GUID_HUNTER, 3, 12, 10);
        quartered->SetStatus(STATUS_QUARTERED, true);
        // The fog is brought up to date first. The first case tests it, so a unit not yet seen
        // would be refused for the fog and say nothing about quartering.
        for (int32_t i = 0; i < 200; ++i)
            w.hm().GetFog().UpdateFog();
        // The unit is the same in each case: the soldier and the deer accept it, the wolf passes
        // over it because it is quartered.
        EXPECT_EQ(quartered->Match(rule[0], c.list, nullptr), c.takesQuartered);
    }
}
