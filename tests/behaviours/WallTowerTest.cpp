// A wall tower bound to its wall pattern: its demolition stage follows its hit points and, at
// the last stage, brings the wall pieces beneath it down; the units on its top fall; builders
// raise and mend it; it rises out of the ground; it is saved and loaded; when it goes, its wall
// piece goes with it.
#include "objects/ObjectTestWorld.h"

#include "behaviours/walls/PropertyPattern.h"
#include "behaviours/walls/PropertyTower.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "script/FlowMsgHandler.h"
#include "support/ScratchFolder.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wall_tower_test {

// These numbers must match the GUID lines that TypesText() appends; a type changed in one place
// has to be changed in the other.
constexpr GUID kWall = 5931, kTower = 5934, kEngine = 5935;
// Four tower stages: 3 is the fallen tower. Wall pieces have three.
constexpr int32_t kTowerLast = 3, kPieceLast = 2;

// The three types are added to the demo property file rather than replacing it, so its own entries
// stay available to the tests. Each entry begins with a line break, which keeps it apart from the
// text before it even if that ends without one.
std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5931\nNAME Mauerstueck\nVALUEID 100 0 0 2621440\nPROPID 41\nVALUEID 420001 0 0 0\n"
           "\nGUID 5934\nNAME Mauerturm\nVALUEID 100 0 0 2621440\nPROPID 50\nVALUEID 500001 0 0 0\n"
           "\nGUID 5935\nNAME Belagerungsturm\nVALUEID 100 0 0 327680\nPROPID 46\nVALUEID 470001 0 0 0\n";
}

// Writes the smallest wall tile the tests need into a scratch folder and makes that folder the
// working folder, so that relative names such as "walls/wall.ptn" are found there.
struct TileFiles {
    // folder is declared before inside and so is built first, which lets its path be used here; in
    // destruction the working folder is left before the scratch folder goes.
    TileFiles() : folder("wall-tower"), inside(folder.Absolute())
    {
        std::string tile = "TYPE 1\nSIZE 3 3\n";
        // Three wall pieces side by side, which PieceStage() asks for as 0, 1 and 2; the middle
        // one stands at the tile's origin.
        for (int x : {-128, 0, 128})
            tile += "SUBTILE \"walls/stone.pto\"\nPOSITION " + std::to_string(x) + " 0 0\nROTATION 0 0 0\n";
        tile += "TOWER0/0 klein \"walls/tower.pto\"\nPOSITION 0 0 0\nROTATION 0 0 0\nREF:   0 0 0\n";
        folder.Write("walls/wall.ptn", tile);
        // The number of DEMOLITION lines sets the number of stages: three here give 0 to 2, four
        // for the tower give 0 to 3. kPieceLast and kTowerLast have to follow any change.
        folder.Write("walls/stone.pto", "OBJECT \"walls/stone.qmo\"\nDEMOLITION \"walls/rubble.pto\"\n"
                                        "DEMOLITION \"walls/rubble.pto\"\nDEMOLITION \"walls/rubble.pto\"\n");
        folder.Write("walls/tower.pto", "OBJECT \"walls/tower.qmo\"\nDEMOLITION \"walls/rubble.pto\"\n"
                                        "DEMOLITION \"walls/rubble.pto\"\nDEMOLITION \"walls/rubble.pto\"\n"
                                        "DEMOLITION \"walls/rubble.pto\"\n");
        folder.Write("walls/rubble.pto", "OBJECT \"walls/rubble.qmo\"\n");
    }
    ScratchFolder folder;
    ScopedWorkingFolder inside;
};

struct TowerWorld {
    // An unfinished tower is one created without CREATE_COUNTS_FOR_PLAYER; the tests of building
    // and rising need it, the others start with a finished one.
    explicit TowerWorld(bool finished = true)
    {
        world.SetDefaults(kWall, {{14, 400}});
        // The tests' arithmetic rests on these defaults: with 1000, 250 hit points are exactly a
        // quarter, and the 2 gives the twenty steps of the building test.
        world.SetDefaults(kTower, {{13, 2}, {14, 1000}});
        world.SetDefaults(kEngine, {{14, 500}});
        CPatternEngine& engine = world.hm().Castle().PatternEngine();
        pid = engine.LoadPattern("walls/wall.ptn", false);
        pattern = engine.FindPattern(pid);
        // The middle of tile 10/10, the same tile on which the wall and the tower are created
        // below.
        pattern->SetTransform({10.5f * kTestTile, 0.0f, 10.5f * kTestTile}, {0.0f, 0.0f, 0.0f});
        // The pattern's tower has to exist before GetTowerPattern() is used further down.
        EXPECT_NE(pattern->CreateTower(0, 0, -1), 0);
        wall = world.Create(kWall, 1, 10, 10);
        wall->SendMessage(CMessageBlock(PMSG_PATTERN_SETPID, {pid, 0}));
        tower = world.Create(kTower, 1, 10, 10, finished ? uint32_t(CREATE_COUNTS_FOR_PLAYER) : 0u);
        // The bond needs both directions: the pattern holds the tower's handle, through which the
        // wall names its tower, and the tower holds the pattern's id. Tests that play a vanished
        // tower overwrite this handle.
        pattern->GetTowerPattern()->m_HID = static_cast<int32_t>(tower->GetHID());
        tower->SendMessage(CMessageBlock(PMSG_TOWER_SET_PID, {pid}));
        // The cast gives null if the type has no such behaviour. Each test checks that itself with
        // ASSERT_NE, as the fatal checks of GoogleTest cannot be used in a constructor.
        behaviour = dynamic_cast<CPropertyTower*>(tower->GetProperty(PROPERTY_TOWER));
    }
    // Whatever the receiver writes into the parameters is lost with the local block; a test that
    // needs it has to send a block of its own.
    int32_t Ask(CHandle* h, int32_t id, std::initializer_list<int32_t> params)
    {
        CMessageBlock msg(id, params);
        return h->SendMessage(msg);
    }
    // Changes the value directly, not through an attack; the tests then send PMSG_TOWER_HIT to
    // have the tower work out its stage.
    void SetHitpoints(int32_t hp) { tower->GetValues().SetCurrent(VALUE_HITPOINTS, hp); }
    void Ticks(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            world.TickCycle();
    }
    // -1 stands for an undamaged piece, kPieceLast for a fallen one.
    int32_t PieceStage(int32_t i) { return Ask(wall, PMSG_PATTERN_GET_PIECE_STAGE, {i}); }

    // Declared before world, so the scratch folder is already the working folder when the world is
    // built and remains so until the world is gone.
    TileFiles files;
    ObjectTestWorld world{TypesText()};
    int32_t pid = 0;
    CPattern* pattern = nullptr;
    CHandle* wall = nullptr;
    CHandle* tower = nullptr;
    CPropertyTower* behaviour = nullptr;
};

// From a quarter upwards the tower is intact (-1). Below that the stages before the last share the
// range, and the last is kept for 0 percent: of four stages, 24 gives 0, 16 gives 1, 1 gives 2 and
// 0 gives 3. With a single stage, 0 percent gives stage 0.
TEST(WallTower, StageOfItsHitpointShare)
{
    const struct {
        int32_t percent, stages, stage;
    } cases[] = {
        {100, 4, -1}, {25, 4, -1}, {24, 4, 0}, {16, 4, 1}, {1, 4, 2}, {0, 4, 3}, {0, 1, 0}, {10, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPropertyTower::StageOfPercent(c.percent, c.stages), c.stage) << c.percent << "% of " << c.stages;
}

TEST(WallTower, BindingAndQueries)
{
    TowerWorld t;
    ASSERT_NE(t.behaviour, nullptr);
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_GET_PID, {}), t.pid);
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_GET_DEMOLITION, {}), -1);
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_IS_FREE, {}), 1);
    EXPECT_EQ(t.Ask(t.wall, PMSG_PATTERN_GET_TOWER_HID, {}), static_cast<int32_t>(t.tower->GetHID()));
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_REGISTER, {1, 0, 0, 1024}), -1) << "no top to stand on without the model";
    // A pid of -1 releases the tower from its pattern, so the queries that need the pattern have
    // to come before this.
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_SET_PID, {-1}), 1);
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_HIT, {}), -1) << "unbound";
    const Fixed ox = t.tower->GetPos().m_x, oz = t.tower->GetPos().m_z;
    // The answer comes back in the block's own parameters, hence a named block instead of Ask(). A
    // point 8192 to one side of the tower is answered with one 6144 from its middle on the same
    // side, with z unchanged; this works for an unbound tower too.
    CMessageBlock side(PMSG_TOWER_GET_SIDE_POS, {ox - 8192, oz});
    EXPECT_EQ(t.tower->SendMessage(side), 1);
    EXPECT_EQ(side.Param(0), ox - 6144);
    EXPECT_EQ(side.Param(1), oz);
}

// Damage moves the tower through its stages a second after the change; the wall pieces under
// it only follow at the last stage, and they show no damage of their own before the tower does.
TEST(WallTower, HitsBringTheTowerAndItsWallDown)
{
    TowerWorld t;
    ASSERT_NE(t.behaviour, nullptr);
    // The blow takes 400, as much as the wall's whole default, and lands at the pattern's origin,
    // where piece 1 stands. Even so the piece must stay at -1 while the tower is intact.
    t.Ask(t.wall, PMSG_PATTERN_HIT, {-400, static_cast<int32_t>(t.pattern->m_Pos.x), 0, static_cast<int32_t>(t.pattern->m_Pos.z)});
    EXPECT_EQ(t.PieceStage(1), -1) << "the wall under an intact tower shows no damage";

    CHandle* guard = t.world.Create(GUID_SOLDIER, 1, 11, 11);
    // Recording the guard's wall walking puts the messages sent to it into the journal, where the
    // fall is counted below.
    t.world.Record(guard, PROPERTY_PATTERN_WALKING);
    // Entered directly, since PMSG_TOWER_REGISTER answers -1 in a world without the tower's model.
    t.behaviour->AddRegistration({static_cast<int32_t>(guard->GetHID()), 512, guard->GetPos(), 0});
    const struct {
        const char* name;
        int32_t hitpoints, stage;
        bool piecesDown;
    } steps[] = {
        {"a quarter left: intact", 250, -1, false},
        {"a fifth left", 200, 0, false},
        {"nearly gone", 10, 2, false},
        {"fallen", 0, kTowerLast, true},
    };
    // The steps run on one tower, so their order matters: hit points only sink. Of 1000, 250 are
    // 25 percent and stage -1, 200 are 20 percent and stage 0, 10 are 1 percent and stage 2.
    for (const auto& s : steps) {
        t.SetHitpoints(s.hitpoints);
        EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_HIT, {}), 0) << s.name;
        EXPECT_EQ(t.behaviour->GetDemolition(), s.stage) << s.name;
        // Compares two truths: a piece is at its last stage exactly when the step says so, which
        // also catches pieces that fall too early.
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(t.PieceStage(i) == kPieceLast, s.piecesDown) << s.name << " piece " << i;
    }
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_IS_FREE, {}), 0);
    // The behaviour knows its new stage at once, but the pattern shows it only after the delay,
    // which twelve ticks cover.
    t.Ticks(12);
    EXPECT_EQ(t.pattern->GetTowerPattern()->GetObjectDemolitionStage(), kTowerLast) << "shown a second later";
    int falls = 0;
    // Exactly one message is expected, so neither the earlier stages nor the further ticks may
    // make the guard fall again.
    for (const JournalEntry& e : t.world.journal)
        falls += e.what == "msg" && e.id == PMSG_PATTERNWALKING_FALL ? 1 : 0;
    EXPECT_EQ(falls, 1) << "the guard on the top fell once";
    EXPECT_TRUE(t.behaviour->GetRegistrations().empty());
}

TEST(WallTower, ASiegeEngineOnTheTopIsNamedAndKeepsItTaken)
{
    TowerWorld t;
    ASSERT_NE(t.behaviour, nullptr);
    CHandle* engine = t.world.Create(kEngine, 2, 12, 12);
    ASSERT_NE(engine, nullptr);
    t.behaviour->AddRegistration({123456, 512, CPoint2D(), 0}); // gone meanwhile
    t.behaviour->AddRegistration({static_cast<int32_t>(engine->GetHID()), 512, engine->GetPos(), 0});
    // The query also tidies up: on its way to the siege engine it drops the registration whose
    // handle no longer names an object.
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_GET_SIEGEENGINE, {}), static_cast<int32_t>(engine->GetHID()));
    EXPECT_EQ(t.behaviour->GetRegistrations().size(), 1u) << "the stale registration dropped";
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_IS_FREE, {}), 0);
    // The first call removes the entry and answers 0; the second finds none and answers -1.
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_UNREGISTER, {static_cast<int32_t>(engine->GetHID())}), 0);
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_UNREGISTER, {static_cast<int32_t>(engine->GetHID())}), -1);
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_IS_FREE, {}), 1);
}

// Twenty steps (build time 2 x 10) raise an unfinished tower; then steps mend it while the
// player can pay, and do nothing at full hit points.
TEST(WallTower, BuildersRaiseAndMendIt)
{
    TowerWorld t(false);
    ASSERT_NE(t.behaviour, nullptr);
    EXPECT_FALSE(t.behaviour->IsBuildFinished());
    // Starts from nothing, so that the full hit points at the end can only have come from the
    // building steps.
    t.tower->GetValues().SetFraction(VALUE_HITPOINTS, 0);
    // Nineteen of twenty steps give a progress of 0.95, above the 0.9 asked for below but not
    // finished; the twentieth completes it.
    for (int32_t step = 1; step < 20; ++step)
        EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_BUILD_STEP, {100, 0}), 1);
    EXPECT_FALSE(t.behaviour->IsBuildFinished());
    EXPECT_GT(t.tower->GetBuildProgress(), 0.9f);
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_BUILD_STEP, {100, 0}), 1);
    EXPECT_TRUE(t.behaviour->IsBuildFinished());
    EXPECT_FLOAT_EQ(t.tower->GetBuildProgress(), 1.0f);
    EXPECT_TRUE(t.tower->GetValues().IsFull(VALUE_HITPOINTS));
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_BUILD_STEP, {100, 0}), 0) << "nothing to mend";
    // Half of 1000, so there is something to mend again and the step answers 1 instead of 0.
    t.SetHitpoints(500);
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_BUILD_STEP, {100, 0}), 1) << "a free tower: mended";
    EXPECT_GT(t.tower->GetValues().GetCurrent(VALUE_HITPOINTS), 500);
}

TEST(WallTower, ANewTowerRisesAndIsFinished)
{
    TowerWorld t(false);
    ASSERT_NE(t.behaviour, nullptr);
    // Taken after the tower was created: an unfinished tower is not yet in this count and enters
    // it only when it is finished.
    const int32_t before = t.world.hm().GetGuidGroups().GetGuidCount(1, kTower);
    // The message only starts the rise; the ticks carry it out, and the third one finishes it.
    EXPECT_EQ(t.Ask(t.tower, PMSG_TOWER_RISE, {12}), 0);
    t.Ticks(2);
    EXPECT_FALSE(t.behaviour->IsBuildFinished());
    t.Ticks(1);
    EXPECT_TRUE(t.behaviour->IsBuildFinished());
    EXPECT_EQ(t.world.hm().GetGuidGroups().GetGuidCount(1, kTower), before + 1);
}

TEST(WallTower, SavedAndLoaded)
{
    TowerWorld t;
    ASSERT_NE(t.behaviour, nullptr);
    // A fifth of the hit points gives stage 0, which differs from the intact -1, so the loaded
    // stage cannot be right by chance.
    t.SetHitpoints(200);
    t.Ask(t.tower, PMSG_TOWER_HIT, {});
    // Handle 42 need not name an object: saving, loading and GetRegistrations() keep the entry,
    // unlike the siege engine query, which drops stale ones.
    t.behaviour->AddRegistration({42, 512, CPoint2D(100, 200), 0});
    const std::string saved = SaveObject(*t.behaviour);
    // These names are the keys of the saved form; renaming a member in the behaviour changes what
    // is written.
    for (const char* member : {"m_Registrations", "m_PID", "m_curDemolition", "m_RasterPoints", "m_FFBDummy",
                               "m_BuildFinished", "m_BuildCounter", "m_BuildTime", "m_Rise", "m_Hitpoints"})
        EXPECT_NE(saved.find(member), std::string::npos) << member;
    // A second behaviour made by the tower but held only here, so loading does not touch the one
    // that was saved.
    std::unique_ptr<CProperty> loaded = t.tower->CreateProperty(PROPERTY_TOWER);
    ASSERT_TRUE(LoadObject(saved, *loaded));
    auto* tower = dynamic_cast<CPropertyTower*>(loaded.get());
    EXPECT_EQ(tower->GetDemolition(), 0);
    EXPECT_EQ(tower->GetPID(), t.pid);
    EXPECT_EQ(tower->GetRegistrations().size(), 1u);
    // Saving once more and comparing the text also covers the members that are not checked one by
    // one above.
    EXPECT_EQ(SaveObject(*loaded), saved);
}

TEST(WallTower, WhenTheTowerGoesItsWallPieceGoesWithIt)
{
    TowerWorld t;
    ASSERT_NE(t.behaviour, nullptr);
    // The id is kept rather than the pointer, because the wall's handle is gone when it is
    // checked.
    const HID wall = t.wall->GetHID();
    t.world.hm().KillHandle(t.tower->GetHID());
    t.Ticks(3);
    EXPECT_EQ(t.world.hm().GetHandle(wall, false), nullptr);
    EXPECT_EQ(t.world.hm().Castle().PatternEngine().GetTowerCount(), 0u);
}


// A level script changing a wall segment's values reaches its tower, and "<name>_tower"
// names the towers themselves; a segment whose tower is gone is skipped.
TEST(WallTower, ScriptValueChangesOfASegmentGoToItsTower)
{
    TowerWorld t;
    t.world.engine.RegisterUnitName("mauer", t.wall->GetHID());
    CFlowMsgHandler flow(&t.world.engine, 1);
    // Builds a script action: the id, a length, the value, the name's length, the name with one
    // entry a character, and the amount. The length is filled in last and leaves out the first two
    // entries: "mauer" makes 4 + 5 + 1 = 10 entries, so b[1] is 8.
    auto Block = [](int32_t id, int32_t value, const std::string& name, int32_t amount) {
        FlowBlock b{id, 0, value, int32_t(name.size())};
        for (char c : name)
            b.push_back(c);
        b.push_back(amount);
        b[1] = int32_t(b.size() - 2);
        return b;
    };
    const int32_t wallBefore = t.wall->GetValues().GetCurrent(VALUE_HITPOINTS);
    const int32_t towerBefore = t.tower->GetValues().GetCurrent(VALUE_HITPOINTS);
    // Makes sure that setting 500 below is a real change.
    ASSERT_GT(towerBefore, 600);
    // Action 384 sets the value to the amount, while 387 further down adds to it, so 500 becomes
    // 530.
    FlowBlock b = Block(384, VALUE_HITPOINTS, "mauer", 500);
    ASSERT_TRUE(flow.ExecuteAction(b));
    EXPECT_EQ(t.wall->GetValues().GetCurrent(VALUE_HITPOINTS), wallBefore) << "the segment keeps its values";
    EXPECT_EQ(t.tower->GetValues().GetCurrent(VALUE_HITPOINTS), 500);

    b = Block(387, VALUE_HITPOINTS, "mauer_tower", 30);
    ASSERT_TRUE(flow.ExecuteAction(b));
    EXPECT_EQ(t.tower->GetValues().GetCurrent(VALUE_HITPOINTS), 530);
    EXPECT_EQ(t.world.engine.FindHandlesByName("mauer").front(), t.wall->GetHID());

    // Its tower gone, the segment is not changed in its place.
    t.pattern->GetTowerPattern()->m_HID = int32_t(MakeHID(999, 1, 3));
    b = Block(384, VALUE_HITPOINTS, "mauer", 50);
    // A segment without its tower is no error: the action still answers true.
    ASSERT_TRUE(flow.ExecuteAction(b));
    EXPECT_EQ(t.wall->GetValues().GetCurrent(VALUE_HITPOINTS), wallBefore);
}

// The engine's name look-up, which the console's commands use, finds the towers of a
// "_tower" name as the scripts do, in any case; the bare name still finds the segments.
TEST(WallTower, ATowerNameFindsTheTowersOfTheNamedSegments)
{
    TowerWorld t;
    // Registered with a capital and looked up without one, so the bare name is found in any case
    // as well.
    t.world.engine.RegisterUnitName("Mauer", t.wall->GetHID());
    const std::vector<HID> wall{t.wall->GetHID()}, tower{t.tower->GetHID()};
    EXPECT_EQ(t.world.engine.FindHandlesByName("mauer"), wall);
    EXPECT_EQ(t.world.engine.FindHandlesByName("mauer_tower"), tower);
    EXPECT_EQ(t.world.engine.FindHandlesByName("MAUER_Tower"), tower);
    EXPECT_EQ(t.world.engine.FindHandleByName("mauer_tower"), t.tower->GetHID());
    // The suffix alone leaves no segment name, and so finds nothing.
    EXPECT_TRUE(t.world.engine.FindHandlesByName("_tower").empty());
    // The named-unit services behind the console's commands reach the tower alone.
    const int32_t wallCone = t.wall->GetVisionConeAngle();
    t.world.engine.SetUnitsVisionCone("mauer_tower", 45);
    EXPECT_EQ(t.tower->GetVisionConeAngle(), 45);
    EXPECT_EQ(t.wall->GetVisionConeAngle(), wallCone);
    // Its tower gone, the segment names nothing.
    t.pattern->GetTowerPattern()->m_HID = int32_t(MakeHID(999, 1, 3));
    EXPECT_TRUE(t.world.engine.FindHandlesByName("mauer_tower").empty());
}

} // namespace wall_tower_test
