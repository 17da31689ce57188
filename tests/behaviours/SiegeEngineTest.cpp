// Siege engines: crew and load seats, the computer players' status, assembling and taking
// apart, the siege at a wall piece, repair, and the savegame.
#include "objects/ObjectTestWorld.h"

#include "behaviours/walls/PropertySiegeEngine.h"
#include "engine/models/ModelGeometry.h"
#include "game/Player.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ScratchFolder.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace siege_engine_test {

// Drives siege engines by messages in an object world and checks their answers, seats, stages and
// saved text. The type text defines four engines and a wall piece, SeatGeometry gives the engines
// named points for crew, load and workers, and WallFiles writes the pattern that the wall piece
// loads. SiegeWorld joins these and makes engines either assembled or as wagons. Most answers come
// straight from the message, but unfolding, assembly, change of player and the siege itself need
// ticks before their result can be read.
constexpr GUID kRam = 5936, kTower = 5937, kLadder = 5938, kCart = 5939, kWall = 5931;
constexpr GUID kPikeman = 5104, kWorker = GUID_WORKER;
// The engines' match words (bit | 0x2E): the ram is kind 2, the siege tower kind 0 and takes
// wall walkers as load, the ladder kind 1, the cart kind 3 works without being assembled.
constexpr int32_t kRamBits = 0x2002E, kTowerBits = 0x812E, kLadderBits = 0x1002E, kCartBits = 0x44002E;

// Writes one engine type's record: match word, smallest and largest crew, then three loop
// animations (7 8 9), three standing animations (11 12 13) and the damage radius 3. The tests
// below expect these very numbers.
std::string Engine(GUID guid, const char* name, int32_t bits, int32_t minCrew, int32_t maxCrew)
{
    return "\nGUID " + std::to_string(guid) + "\nNAME " + name + "\nVALUEID 100 0 0 327680\nPROPID 0\nVALUEID 10003 0 0 2304\n"
           "PROPID 46\nVALUEID 470001 0 0 " + std::to_string(bits) + "\nVALUEID 470002 0 0 " + std::to_string(minCrew) +
           "\nVALUEID 470003 0 0 " + std::to_string(maxCrew) + "\nVALUEID 470006 0 0 7 8 9\nVALUEID 470007 0 0 11 12 13\n"
           "VALUEID 470011 0 0 3\n";
}

std::string TypesText()
{
    // The engines take their ids from the constants, but the wall's 5931 is written out and has to
    // stay equal to kWall.
    return ReadDemoFile("data/gifcon/property.ini") + Engine(kRam, "Rammbock", kRamBits, 2, 3) +
           Engine(kTower, "Belagerungsturm", kTowerBits, 1, 2) + Engine(kLadder, "Sturmleiter", kLadderBits, 1, 1) +
           Engine(kCart, "Karren", kCartBits, 0, 1) +
           "\nGUID 5931\nNAME Mauerstueck\nVALUEID 100 0 0 2621440\nPROPID 41\nVALUEID 420001 0 0 0\n";
}

// The pattern files in a folder of their own, which is the working folder as long as this object
// lives, so that the relative paths are found.
struct WallFiles {
    WallFiles() : folder("siege-engine"), inside(folder.Absolute())
    {
        std::string tile = "TYPE 1\nSIZE 3 3\n";
        for (int x : {-128, 0, 128})
            tile += "SUBTILE \"walls/stone.pto\"\nPOSITION " + std::to_string(x) + " 0 0\nROTATION 0 0 0\n";
        folder.Write("walls/wall.ptn", tile);
        folder.Write("walls/stone.pto", "OBJECT \"walls/stone.qmo\"\nDEMOLITION \"walls/rubble.pto\"\n");
        folder.Write("walls/rubble.pto", "OBJECT \"walls/rubble.qmo\"\n");
    }
    // Declared before inside, which needs its path; on destruction the working folder is left
    // first and the folder object goes afterwards.
    ScratchFolder folder;
    ScopedWorkingFolder inside;
};

// The engines' model: three crew seats in a row, two load places, two work points.
std::unique_ptr<ModelGeometry> SeatGeometry()
{
    auto geometry = std::make_unique<ModelGeometry>();
    const float cell = static_cast<float>(kTestTile);
    // Corners 0 and 7 are the low and the high end of the box, one cell out from the middle on
    // each side.
    geometry->m_Bounds.m_Corners[0] = Vector3(-cell, 0.0f, -cell);
    geometry->m_Bounds.m_Corners[7] = Vector3(cell, 30.0f, cell);
    // Takes x and z in cells and scales them to the model's units. The engine finds the points by
    // name, so the names matter and have to keep their numbering.
    const auto dummy = [&](const char* name, float x, float z) {
        SubObject d;
        d.m_Type = SUBOBJECT_DUMMY;
        d.m_Name = name;
        d.m_Position = CVector3(x * cell, 0.0f, z * cell);
        geometry->m_SubObjects.push_back(d);
    };
    dummy("crew01", -1.0f, 0.5f);
    dummy("crew02", 0.0f, 0.5f);
    dummy("crew03", 1.0f, 0.5f);
    dummy("neuload01", -0.5f, -0.5f);
    dummy("neuload02", 0.5f, -0.5f);
    // The work points lie 1.5 cells out on either side, so for a unit in the east the second is
    // the nearer one.
    dummy("bombposition01", -1.5f, 0.0f);
    dummy("bombposition02", 1.5f, 0.0f);
    return geometry;
}

struct SiegeWorld {
    SiegeWorld()
    {
        // Value 23 is the load room: each engine can carry two units beside its crew.
        for (GUID g : {kRam, kTower, kLadder, kCart})
            world.SetDefaults(g, {{13, 5}, {14, 500}, {23, 2}});
        world.SetDefaults(kPikeman, {{14, 100}});
        world.SetDefaults(kWall, {{14, 400}});
    }
    // An engine made as a level places it (assembled) or as a workshop sends it out (a wagon).
    // The cart has no model: no seats.
    CHandle* Make(GUID guid, bool assembled, int32_t list = 1)
    {
        // The creation flag alone decides the shape: with it the engine stands assembled at once,
        // without it a wagon appears that first has to unfold.
        CHandle* engine = world.Create(guid, list, 10, 10, assembled ? uint32_t(CREATE_COUNTS_FOR_PLAYER) : 0u);
        // The engine gets a plain pointer to the shared geometry, so seats has to outlive the
        // objects of the world.
        if (engine && guid != kCart)
            engine->SetGeometry(seats.get());
        return engine;
    }
    // One cell east of the engines by default, which decides the seats that the men are given.
    CHandle* Pikeman(int32_t list = 1, int32_t cx = 11) { return world.Create(kPikeman, list, cx, 10); }
    static CPropertySiegeEngine* Of(CHandle* engine)
    {
        // Null for an object without the siege engine behaviour.
        return dynamic_cast<CPropertySiegeEngine*>(engine->GetProperty(PROPERTY_SIEGE_ENGINE));
    }
    // The message ends with the call, so this serves questions answered by the return value. Where
    // an engine writes its answer into the parameters, the tests build the message themselves.
    static int32_t Ask(CHandle* h, int32_t id, std::initializer_list<int32_t> params = {})
    {
        CMessageBlock msg(id, params);
        return h->SendMessage(msg);
    }
    // Answers 1 if the unit was taken as crew or load, 0 if it was not.
    static int32_t Add(CHandle* engine, CHandle* unit) { return Ask(engine, PMSG_SIEGEENGINE_ADD_UNIT, {int32_t(unit->GetHID())}); }
    static bool Bit(CHandle* engine, int32_t bit) { return (Of(engine)->GetMatchInt() & bit) != 0; }
    // Game time in steps of 100 ms (each object ticks once per cycle), and two steps more: a
    // timer starts counting in the step after it was set and fires once its time is passed.
    void Seconds(int32_t s)
    {
        // Four seconds, for example, are 4 x 10 + 2 = 42 cycles.
        for (int32_t i = 0; i < s * 10 + 2; ++i)
            world.TickCycle(100);
    }
    // Needs the files of WallFiles in the working folder. The piece belongs to list 0 and stands
    // four cells east of the engines.
    CHandle* Wall()
    {
        CPatternEngine& engine = world.hm().Castle().PatternEngine();
        const int32_t pid = engine.LoadPattern("walls/wall.ptn", false);
        // The middle of cell (14, 10), the cell in which the object is created next. The pattern
        // is put there before the wall piece receives its id.
        engine.FindPattern(pid)->SetTransform({14.5f * kTestTile, 0.0f, 10.5f * kTestTile}, {0.0f, 0.0f, 0.0f});
        CHandle* wall = world.Create(kWall, 0, 14, 10);
        wall->SendMessage(CMessageBlock(PMSG_PATTERN_SETPID, {pid, 0}));
        return wall;
    }

    // The order of these three matters. The folder is entered before the world is built, and the
    // world is destroyed first, while the geometry its engines point to and the files still exist.
    WallFiles files;
    std::unique_ptr<ModelGeometry> seats = SeatGeometry();
    ObjectTestWorld world{TypesText()};
};

// A missing point is reported but does not stop the test; the value returned is then of no use.
Fixed DummyX(CHandle* h, const char* name)
{
    CPoint3D at;
    EXPECT_TRUE(h->GetDummyPoint(name, at)) << name;
    return at.m_x;
}

TEST(SiegeEngine, CrewSeatsLoadAndReadiness)
{
    SiegeWorld w;
    CHandle* ram = w.Make(kRam, true);
    ASSERT_NE(SiegeWorld::Of(ram), nullptr);
    std::vector<CHandle*> men;
    // Six men for five places, three crew and two load, so that the last one finds the engine
    // full.
    for (int32_t i = 0; i < 6; ++i)
        men.push_back(w.Pikeman());
    CHandle* worker = w.world.Create(kWorker, 1, 11, 10);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_GET_KIND), 2);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_ASSEMBLED), 1);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_GET_UNIT_KIND, {int32_t(men[0]->GetHID())}), 1);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_GET_UNIT_KIND, {int32_t(worker->GetHID())}), 0) << "no wall walker";
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_GET_UNIT_KIND, {12345}), 0) << "no such object";
    EXPECT_TRUE(SiegeWorld::Bit(ram, CPropertySiegeEngine::kEmpty));

    // Min 2, max 3 crew; load room 2 (value 23).
    const struct {
        int32_t man, taken, crew, load;
        bool ready;
    } rows[] = {
        {0, 1, 1, 0, false}, {1, 1, 2, 0, true}, {2, 1, 3, 0, true},
        {3, 1, 3, 1, true},  // the crew is full: loaded instead
        {4, 1, 3, 2, true}, {5, 0, 3, 2, true},  // full altogether
    };
    // The rows build on each other: each adds one man to those already seated, so their order
    // cannot be changed. Readiness comes with the second man, the minimum crew.
    for (const auto& r : rows) {
        EXPECT_EQ(SiegeWorld::Add(ram, men[size_t(r.man)]), r.taken) << "man " << r.man;
        EXPECT_EQ(SiegeWorld::Of(ram)->GetCrewCount(), r.crew) << "man " << r.man;
        EXPECT_EQ(SiegeWorld::Of(ram)->GetLoadCount(), r.load) << "man " << r.man;
        EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_READY), r.ready ? 1 : 0) << "man " << r.man;
    }
    EXPECT_EQ(SiegeWorld::Add(ram, worker), 0);
    EXPECT_FALSE(SiegeWorld::Bit(ram, CPropertySiegeEngine::kEmpty));
    EXPECT_TRUE(SiegeWorld::Bit(ram, CPropertySiegeEngine::kHasLoad));
    EXPECT_TRUE(men[0]->HasStatus(STATUS_CREW_A));
    EXPECT_TRUE(men[3]->HasStatus(STATUS_CREW_B));
    // A seated man is linked to his engine, and the link is cleared again when he leaves.
    EXPECT_EQ(men[0]->GetLinkedHID(), ram->GetHID());
    // The men stand east of the ram: the first takes the eastern seat.
    EXPECT_EQ(men[0]->GetPos().m_x, DummyX(ram, "crew03"));
    // The eastern seat is taken, so the second man gets the next nearest, the middle one.
    EXPECT_EQ(men[1]->GetPos().m_x, DummyX(ram, "crew02"));
    // Load places are filled by number, not by nearness: both loaded men stood closer to the
    // second place, yet the later one has it.
    EXPECT_EQ(men[4]->GetPos().m_x, DummyX(ram, "neuload02"));

    // The number of parameters is the room for the answer. With two for a crew of three, the
    // engine fills in two and returns 2.
    CMessageBlock crew(PMSG_SIEGEENGINE_GET_CREW, {0, 0});
    EXPECT_EQ(ram->SendMessage(crew), 2) << "no more than the room given";
    // The third man was left with the western seat, crew01, and therefore comes first although he
    // boarded last.
    EXPECT_EQ(crew.Param(0), int32_t(men[2]->GetHID())) << "by seat";
    CMessageBlock load(PMSG_SIEGEENGINE_GET_LOAD, {0, 0, 0});
    EXPECT_EQ(ram->SendMessage(load), 2);
    EXPECT_EQ(load.Param(1), int32_t(men[4]->GetHID()));
    // The answer comes as largest crew, smallest crew and load room.
    CMessageBlock limits(PMSG_SIEGEENGINE_GET_CREW_LIMITS, {0, 0, 0});
    ram->SendMessage(limits);
    EXPECT_EQ(limits.Param(0), 3);
    EXPECT_EQ(limits.Param(1), 2);
    EXPECT_EQ(limits.Param(2), 2);
    // Filled with -1, so that the zeros for crew and load are known to have been written by the
    // engine.
    CMessageBlock free(PMSG_SIEGEENGINE_GET_FREE_PLACES, {-1, -1});
    ram->SendMessage(free);
    EXPECT_EQ(free.Param(0), 0);
    EXPECT_EQ(free.Param(1), 0);
    // Seat animations: seat n's entry, 0 for the load.
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_GET_CREW_STAND_ANIM, {int32_t(men[0]->GetHID())}), 0) << "seat 3: none";
    // The man on crew02 gets entry 2 of 11 12 13, counted from 0, which is 13. Seat 3 would need a
    // fourth entry.
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_GET_CREW_STAND_ANIM, {int32_t(men[1]->GetHID())}), 13);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_GET_CREW_STAND_ANIM, {int32_t(men[3]->GetHID())}), 11);
    // Index 4 in the three entries 7 8 9 wraps to 4 - 3 = 1, which is 8.
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_GET_LOOP_ANIM, {4}), 8) << "wrapped";

    // Two crew leave: below the minimum.
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_REMOVE_UNIT, {int32_t(men[0]->GetHID())}), 1);
    // Two of three are left, just the minimum.
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_READY), 1);
    EXPECT_FALSE(men[0]->HasStatus(STATUS_ISCREW));
    EXPECT_EQ(men[0]->GetLinkedHID(), HID(-1));
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_REMOVE_UNIT, {int32_t(men[1]->GetHID())});
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_READY), 0);
    // Unload by kind: the crew (1), then the load (2).
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_UNLOAD, {1});
    EXPECT_EQ(SiegeWorld::Of(ram)->GetCrewCount(), 0);
    // Unloading the crew leaves the load in place; each kind is let out by itself.
    EXPECT_EQ(SiegeWorld::Of(ram)->GetLoadCount(), 2);
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_UNLOAD, {2});
    EXPECT_EQ(SiegeWorld::Of(ram)->GetLoadCount(), 0);
    EXPECT_TRUE(SiegeWorld::Bit(ram, CPropertySiegeEngine::kEmpty));
    EXPECT_FALSE(SiegeWorld::Bit(ram, CPropertySiegeEngine::kHasLoad));
}

TEST(SiegeEngine, AWagonTakesNoCrewUntilAssembled)
{
    SiegeWorld w;
    CHandle* ram = w.Make(kRam, false);
    CHandle* man = w.Pikeman();
    // Being no longer assembled is not enough: the answer turns to 1 only when the wagon has
    // finished unfolding.
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_DISMANTLED), 0) << "still unfolding";
    w.Seconds(4);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_DISMANTLED), 1);
    // Refused even with the unfolding done, as the wagon is still not assembled.
    EXPECT_EQ(SiegeWorld::Add(ram, man), 0);
    EXPECT_FALSE(man->HasStatus(STATUS_ISCREW));
}

TEST(SiegeEngine, TheFirstCrewOfAnotherPlayerTakesTheEngineOver)
{
    SiegeWorld w;
    // The engine belongs to list 0 and the man to list 1.
    CHandle* ram = w.Make(kRam, true, 0);
    CHandle* man = w.Pikeman(1);
    // The id is kept instead of the pointer, and the man is looked up anew after the tick, as the
    // pointer is not relied on across the change of player.
    const HID manHID = man->GetHID();
    // The answer 0 is no final refusal here: the request stays pending and the man is seated in
    // the next tick.
    EXPECT_EQ(SiegeWorld::Add(ram, man), 0) << "taken in only after the change of player";
    w.world.TickCycle();
    CHandle* manNow = w.world.hm().GetHandle(manHID, false);
    ASSERT_NE(manNow, nullptr);
    ASSERT_TRUE(manNow->HasStatus(STATUS_CREW_A)) << "seated once the engine is the man's player's";
    // Reached through the man's link rather than through ram, so the check holds for whichever
    // object is the engine now.
    CHandle* taken = manNow->GetLinkedHandle();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetHandleList(), 1);
    EXPECT_EQ(SiegeWorld::Of(taken)->GetCrewCount(), 1);
}

TEST(SiegeEngine, StatusTheComputerPlayersRead)
{
    using S = CPropertySiegeEngine;
    SiegeWorld w;
    CHandle* ram = w.Make(kRam, true);
    CHandle* wagon = w.Make(kRam, false);
    CHandle* cart = w.Make(kCart, false);
    CHandle* a = w.Pikeman();
    CHandle* b = w.Pikeman();
    // Gives the wagon and the cart time to unfold, so that their answers are those of a finished
    // wagon.
    w.Seconds(4);
    const struct {
        const char* what;
        CHandle* engine;
        // The status set beforehand (-1 for none), the player who asks (1 owns the engines, 0 is
        // the enemy), the men to put aboard and the expected answer.
        int32_t stored, asker, crew, answer;
    } rows[] = {
        {"an enemy sees an empty engine", ram, -1, 0, 0, S::KI_ENEMY_EMPTY},
        {"an enemy sees a wagon as enemy", wagon, -1, 0, 0, S::KI_ENEMY},
        {"an empty engine", ram, -1, 1, 0, S::KI_EMPTY},
        {"filling stays while short", ram, S::KI_FILLING, 1, 1, S::KI_FILLING},
        {"filling ends with the crew", ram, S::KI_FILLING, 1, 2, S::KI_READY},
        {"attacking, short of crew", ram, S::KI_ATTACKING, 1, 1, S::KI_ATTACKING_NEEDS_REFILL},
        {"refilling stays refilling", ram, S::KI_ATTACKING_IS_REFILLING, 1, 1, S::KI_ATTACKING_IS_REFILLING},
        {"attacking, crewed", ram, S::KI_ATTACKING, 1, 2, S::KI_ATTACKING_ASSEMBLED},
        {"attacking with a wagon", wagon, S::KI_ATTACKING, 1, 0, S::KI_ATTACKING_DISASSEMBLED},
        {"a taken-apart attacker stays so", wagon, S::KI_ATTACKING_DISASSEMBLED, 1, 0, S::KI_ATTACKING_DISASSEMBLED},
        {"attacking with a cart that needs no assembly", cart, S::KI_ATTACKING, 1, 1, S::KI_ATTACKING},
        {"a wagon", wagon, -1, 1, 0, S::KI_DISASSEMBLED},
    };
    for (const auto& r : rows) {
        // Empties the engine first, so that men left from an earlier row do not count towards this
        // one.
        SiegeWorld::Ask(r.engine, PMSG_SIEGEENGINE_UNLOAD, {0});
        if (r.crew >= 1)
            SiegeWorld::Add(r.engine, a);
        if (r.crew >= 2)
            SiegeWorld::Add(r.engine, b);
        // The cart is not assembled here and takes nobody, so its crew stays 0 although its row
        // sends one man.
        ASSERT_EQ(SiegeWorld::Of(r.engine)->GetCrewCount(), r.engine == cart ? 0 : r.crew) << r.what;
        SiegeWorld::Ask(r.engine, PMSG_SIEGEENGINE_SET_KISTATUS, {r.stored});
        EXPECT_EQ(SiegeWorld::Ask(r.engine, PMSG_SIEGEENGINE_GET_KISTATUS, {r.asker}), r.answer) << r.what;
        // The owner's question replaces the stored status by the answer, so one question can
        // influence the next. The status is therefore set anew in each row.
        EXPECT_EQ(SiegeWorld::Of(r.engine)->GetStoredKIStatus(), r.asker == 1 ? r.answer : r.stored)
            << r.what << ": an enemy's question stores nothing";
    }
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_SET_KISTATUS, {S::KI_READY});
    ram->SetHID(ram->GetHID());
    // Both ids are the same, so the stored status is forgotten on the call itself and not because
    // the id differs.
    SiegeWorld::Of(ram)->OnOwnerChange(ram->GetHID(), ram->GetHID());
    EXPECT_EQ(SiegeWorld::Of(ram)->GetStoredKIStatus(), -1);
}

// Stages run from 0, the wagon, to 4, assembled, and change by one a second. The first step is
// taken at once with the order, the others by ticks.
TEST(SiegeEngine, AssemblingAndTakingApartStepBySecond)
{
    SiegeWorld w;
    CHandle* ram = w.Make(kRam, false);
    CPropertySiegeEngine* e = SiegeWorld::Of(ram);
    w.Seconds(4);
    EXPECT_EQ(e->GetAssembleStage(), 0) << "the unfolded wagon";
    EXPECT_FALSE(e->IsBusy());
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_ASSEMBLE);
    EXPECT_EQ(e->GetAssembleStage(), 1);
    EXPECT_TRUE(e->IsBusy());
    w.Seconds(1);
    // The order itself made it stage 1, and one second adds one more. Three further seconds reach
    // 4.
    EXPECT_EQ(e->GetAssembleStage(), 2);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_ASSEMBLED), 0);
    w.Seconds(3);
    EXPECT_EQ(e->GetAssembleStage(), 4);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_ASSEMBLED), 1);
    EXPECT_TRUE(SiegeWorld::Bit(ram, CPropertySiegeEngine::kAssembled));
    EXPECT_FALSE(e->IsBusy());
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_ASSEMBLE);
    EXPECT_EQ(e->GetAssembleStage(), 4) << "assembled already";

    CHandle* a = w.Pikeman();
    CHandle* b = w.Pikeman();
    SiegeWorld::Add(ram, a);
    SiegeWorld::Add(ram, b);
    ASSERT_EQ(e->GetCrewCount(), 2);
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_DISMANTLE);
    EXPECT_EQ(e->GetCrewCount(), 0) << "the crew steps down first";
    // The assembled bit goes with the first step down, not at the end, so an engine that is being
    // taken apart no longer counts as assembled.
    EXPECT_FALSE(SiegeWorld::Bit(ram, CPropertySiegeEngine::kAssembled));
    EXPECT_EQ(e->GetAssembleStage(), 3);
    w.Seconds(4);
    EXPECT_EQ(e->GetAssembleStage(), 0);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_DISMANTLED), 1);
    EXPECT_FALSE(e->IsBusy());
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_DISMANTLE);
    EXPECT_EQ(e->GetAssembleStage(), 0) << "a wagon is taken apart already";
    // Finishing at once (the player's second button) and taking apart at once.
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_FINISH_ASSEMBLY);
    // Goes from 0 to 4 without any tick between, and the message after it goes back the same way.
    EXPECT_EQ(e->GetAssembleStage(), 4);
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_DISMANTLE_AT_ONCE);
    EXPECT_EQ(e->GetAssembleStage(), 0);
}

// The order to dismantle has two effects, letting the crew out and changing the shape. For the
// cart just the first takes place.
TEST(SiegeEngine, AnEngineThatWorksUnassembledKeepsItsShapeButLetsItsCrewGo)
{
    SiegeWorld w;
    CHandle* cart = w.Make(kCart, true);
    CHandle* man = w.Pikeman();
    ASSERT_EQ(SiegeWorld::Add(cart, man), 1);
    SiegeWorld::Ask(cart, PMSG_SIEGEENGINE_DISMANTLE);
    EXPECT_EQ(SiegeWorld::Of(cart)->GetAssembleStage(), 4);
    EXPECT_EQ(SiegeWorld::Of(cart)->GetCrewCount(), 0);
}

TEST(SiegeEngine, ASavedEngineComesBackAtTheNearerEnd)
{
    SiegeWorld w;
    CHandle* ram = w.Make(kRam, false);
    w.Seconds(4);
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_ASSEMBLE);
    w.Seconds(1);
    ASSERT_EQ(SiegeWorld::Of(ram)->GetAssembleStage(), 2);
    // Puts an entry into the user list, so that the save is made with a list that is not empty.
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_ADD_USER, {77});
    // Saved at stage 2, midway between both ends. This text is not compared with a second save,
    // since loading moves the stage to 4.
    const std::string midway = SaveObject(*SiegeWorld::Of(ram));
    for (const char* member : {"m_SiegeStartAnim", "m_CrewHIDs", "m_LoadedHIDs", "m_AssembleStage", "m_CostPerTick",
                               "m_ParkingLot", "m_KIStatus", "m_IsExitOnWall", "m_users", "m_DamageRadius"})
        EXPECT_NE(midway.find(member), std::string::npos) << member;
    // A behaviour made by the engine but held by the test alone, so loading into it leaves the
    // engine's own one untouched.
    std::unique_ptr<CProperty> loaded = ram->CreateProperty(PROPERTY_SIEGE_ENGINE);
    ASSERT_TRUE(LoadObject(midway, *loaded));
    auto* back = dynamic_cast<CPropertySiegeEngine*>(loaded.get());
    EXPECT_EQ(back->GetAssembleStage(), 4) << "mid-assembly comes back assembled";
    EXPECT_FALSE(back->IsBusy());

    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_DISMANTLE_AT_ONCE);
    const std::string apart = SaveObject(*SiegeWorld::Of(ram));
    std::unique_ptr<CProperty> loaded2 = ram->CreateProperty(PROPERTY_SIEGE_ENGINE);
    ASSERT_TRUE(LoadObject(apart, *loaded2));
    EXPECT_EQ(dynamic_cast<CPropertySiegeEngine*>(loaded2.get())->GetAssembleStage(), 0);
    // Stage 0 is already an end and loads unchanged, so here both texts have to agree.
    EXPECT_EQ(SaveObject(*loaded2), apart);
}

TEST(SiegeEngine, ASiegeTowerDocksAtTheWallAndLetsEveryoneOut)
{
    SiegeWorld w;
    CHandle* wall = w.Wall();
    // Checked first, since without a proper wall piece the siege could not start and the later
    // checks would point to the wrong cause.
    ASSERT_TRUE(wall->CheckMatchBits(0x429)) << "the fixture's wall piece stands";
    CHandle* tower = w.Make(kTower, true);
    CPropertySiegeEngine* e = SiegeWorld::Of(tower);
    CHandle* a = w.Pikeman();
    CHandle* b = w.Pikeman();
    // The tower's crew is two at most, so both men are crew and none is load.
    ASSERT_EQ(SiegeWorld::Add(tower, a), 1);
    ASSERT_EQ(SiegeWorld::Add(tower, b), 1);
    SiegeWorld::Ask(tower, PMSG_SIEGEENGINE_AIM, {int32_t(wall->GetHID())});
    EXPECT_EQ(SiegeWorld::Ask(tower, PMSG_SIEGEENGINE_GET_AIM), int32_t(wall->GetHID()));
    EXPECT_TRUE(e->IsBusy());
    // The first tick after aiming must not start the siege yet; the second one does.
    w.world.TickCycle();
    EXPECT_FALSE(SiegeWorld::Bit(tower, CPropertySiegeEngine::kSiegeRunning)) << "no earlier than the next step";
    w.world.TickCycle();
    EXPECT_TRUE(SiegeWorld::Bit(tower, CPropertySiegeEngine::kSiegeRunning));
    EXPECT_EQ(e->GetCrewCount(), 0) << "everyone out at the wall";
    EXPECT_FALSE(a->HasStatus(STATUS_ISCREW));
    EXPECT_EQ(SiegeWorld::Ask(tower, PMSG_SIEGEENGINE_GET_KISTATUS, {1}), CPropertySiegeEngine::KI_SIEGE_LOOP);

    // A unit on the engine, not on the wall, when the wall falls: it falls with the siege.
    CHandle* user = w.Pikeman();
    // Kept as an id, because the man may be gone altogether once the wall has fallen.
    const HID userHID = user->GetHID();
    SiegeWorld::Ask(tower, PMSG_SIEGEENGINE_ADD_USER, {int32_t(userHID)});
    w.world.hm().KillHandle(wall->GetHID());
    w.Seconds(1);
    EXPECT_FALSE(SiegeWorld::Bit(tower, CPropertySiegeEngine::kSiegeRunning)) << "the target is gone";
    // The lost target is also cleared from the aim, which answers 0 again.
    EXPECT_EQ(SiegeWorld::Ask(tower, PMSG_SIEGEENGINE_GET_AIM), 0);
    const CHandle* after = w.world.hm().GetHandle(userHID, false);
    // Either outcome counts as fallen: already removed from the world, or still there and marked
    // as dead.
    EXPECT_TRUE(!after || after->HasStatus(STATUS_DIED));
}

// The aim is stored whatever the target is; whether a siege begins is decided apart from that, by
// the target being a wall piece.
TEST(SiegeEngine, AimingAtWhatIsNoWallStartsNothing)
{
    SiegeWorld w;
    CHandle* ram = w.Make(kRam, true);
    CHandle* man = w.Pikeman();
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_AIM, {int32_t(man->GetHID())});
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_GET_AIM), int32_t(man->GetHID())) << "kept";
    EXPECT_FALSE(SiegeWorld::Of(ram)->IsBusy());
    w.Seconds(1);
    EXPECT_FALSE(SiegeWorld::Bit(ram, CPropertySiegeEngine::kSiegeRunning));
}

TEST(SiegeEngine, ReservationsUsersWorkPositionsAndTheExitToggle)
{
    SiegeWorld w;
    CHandle* ram = w.Make(kRam, true);
    CMessageBlock reserve(PMSG_SIEGEENGINE_RESERVE, {41, 1});
    EXPECT_EQ(ram->SendMessage(reserve), 1);
    // The position is written over the id in parameter 0. Reservations go by seat number, unlike
    // the seating of men, who get the nearest seat.
    EXPECT_EQ(reserve.Param(0), DummyX(ram, "crew01")) << "the first free seat";
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_RESERVE, {42, 0});
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_RESERVE, {41, 1});
    // A repeated reservation moves to the end instead of standing in the list twice.
    EXPECT_EQ(SiegeWorld::Of(ram)->GetReservations(), (std::vector<int32_t>{42, 41})) << "again goes to the end";
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_UNRESERVE, {41}), 1);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_UNRESERVE, {41}), 0);
    EXPECT_NE(SiegeWorld::Of(ram)->toString().find("Reg: 42."), std::string::npos);

    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_ADD_USER, {5}), 1);
    // Adding a user again also answers 1, but the list keeps one entry, as the second removal
    // below shows.
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_ADD_USER, {5}), 1);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_REMOVE_USER, {5}), 1);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_REMOVE_USER, {5}), 0) << "added once";

    // Work points: the nearer free one, numbered from 1; none left gives 0 and no position.
    const Fixed east = ram->GetPos().m_x + IntToFixed(3), z = ram->GetPos().m_z;
    const struct {
        int32_t number;
        Fixed x;
    } works[] = {{2, DummyX(ram, "bombposition02")}, {1, DummyX(ram, "bombposition01")}, {0, east}};
    // Each request occupies the point it returns, so the same question gives 2, then 1, then 0.
    // From three cells east the points are 1.5 and 4.5 cells away.
    for (const auto& r : works) {
        // Parameters 1 and 2 carry the asking unit's position in and the work point out. With no
        // point free they keep what was sent, hence east in the last row.
        CMessageBlock work(PMSG_SIEGEENGINE_GET_WORK_POS, {0, east, z});
        EXPECT_EQ(ram->SendMessage(work), r.number);
        EXPECT_EQ(work.Param(1), r.x) << r.number;
    }
    // Freed by the number that the engine gave out, counted from 1.
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_FREE_WORK_POS, {2});
    CMessageBlock again(PMSG_SIEGEENGINE_GET_WORK_POS, {0, east, z});
    EXPECT_EQ(ram->SendMessage(again), 2) << "freed";
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_FREE_WORK_POS, {40}), 1) << "out of range: ignored";

    // An engine placed assembled begins with the exit on the wall switched on, whatever its match
    // word says.
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_EXIT_ON_WALL), 1);
    SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_TOGGLE_EXIT_ON_WALL);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_IS_EXIT_ON_WALL), 0);
    // The match word follows the toggle, so both ways of asking agree.
    EXPECT_FALSE(SiegeWorld::Bit(ram, CPropertySiegeEngine::kExitOnWall));
    // A wagon takes the setting from its type's match word (the ram's has no 0x4000000).
    EXPECT_EQ(SiegeWorld::Ask(w.Make(kRam, false), PMSG_SIEGEENGINE_IS_EXIT_ON_WALL), 0);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_GET_DAMAGE_RADIUS), 3);
    EXPECT_EQ(SiegeWorld::Ask(ram, 0x7F2E), -1) << "unknown id";
}

TEST(SiegeEngine, RepairCostsAndMends)
{
    SiegeWorld w;
    CHandle* ram = w.Make(kRam, true);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_REPAIR_STEP, {50}), 0) << "whole";
    // Lowered by hand, since a whole engine refuses repair.
    ram->GetValues().SetCurrent(VALUE_HITPOINTS, 100);
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_REPAIR_STEP, {50}), 1);
    EXPECT_GT(ram->GetValues().GetCurrent(VALUE_HITPOINTS), 100);
    ram->SetStatus(STATUS_DIED, true);
    // The status alone stops the repair; the hit points are still above 100 at this point.
    EXPECT_EQ(SiegeWorld::Ask(ram, PMSG_SIEGEENGINE_REPAIR_STEP, {50}), 0) << "dead";
}

TEST(SiegeEngine, AStormLadderKillsItsLoadWhenItDies)
{
    SiegeWorld w;
    CHandle* ladder = w.Make(kLadder, true);
    CHandle* climber = w.Pikeman();
    CHandle* rider = w.Pikeman();
    ASSERT_EQ(SiegeWorld::Add(ladder, climber), 1);
    // The ladder has one crew seat, so the second man becomes its load.
    ASSERT_EQ(SiegeWorld::Add(ladder, rider), 1);
    ASSERT_EQ(SiegeWorld::Of(ladder)->GetLoadCount(), 1);
    // The id is taken beforehand, as the rider may no longer exist after the message.
    const HID riderHID = rider->GetHID();
    SiegeWorld::Ask(ladder, PMSG_SIEGEENGINE_OWNER_DIES);
    EXPECT_EQ(SiegeWorld::Of(ladder)->GetCrewCount() + SiegeWorld::Of(ladder)->GetLoadCount(), 0);
    const CHandle* after = w.world.hm().GetHandle(riderHID, false);
    EXPECT_TRUE(!after || after->HasStatus(STATUS_DIED));
    // Crew and load fare differently: the climber is let go alive, while the rider dies with the
    // ladder.
    EXPECT_FALSE(climber->HasStatus(STATUS_DIED));
}

} // namespace siege_engine_test
