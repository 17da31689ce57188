// A castle wall piece bound to its pattern: hit points per piece, demolition stages from them
// and the stage shown a second later, damage spreading to nearby pieces, registrations on the
// wall walk, docked handles, the gate with its lock, pitch and rising; saved and loaded.
#include "objects/ObjectTestWorld.h"

#include "behaviours/walls/PropertyPattern.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleValues.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "support/ScratchFolder.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace wall_piece_test {

// The three type numbers 5931, 5932 and 5933 are written out again as GUID lines in TypesText, the
// third being the ram, so a change here needs the same change there.
constexpr GUID kWall = 5931;
constexpr GUID kGate = 5932;
// Three demolition variants: stages 0, 1 and 2 (2 the fallen piece).
constexpr int32_t kLastStage = 2;
// Hit points of the type, per piece.
constexpr int32_t kPieceHitpoints = 400;

// Appends three test types to the demo property file. The wall and gate entries share PROPID 41
// and differ, apart from GUID and name, only in the last number of VALUEID 420001: 0 for the wall,
// 2089 for the gate.
std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5931\nNAME Mauerstueck\nVALUEID 100 0 0 2621440\nPROPID 41\nVALUEID 420001 0 0 0\n"
           "\nGUID 5932\nNAME Mauertor\nVALUEID 100 0 0 2621440\nPROPID 41\nVALUEID 420001 0 0 2089\n"
           "\nGUID 5933\nNAME Rammbock\nVALUEID 100 0 0 327680\nPROPID 18\nVALUEID 180001 0 0 0\nPROPID 46\nVALUEID 470001 0 0 131072\n";
}

// A straight wall of three pieces one cell (128 units) apart along x with a walk path over
// them, and a gate of four pieces whose fourth is the leaf.
struct TileFiles {
    // Writes the tile files into a scratch folder that is also the working folder while the struct
    // lives, so tests can load tiles by short relative names such as "walls/wall.ptn".
    TileFiles() : folder("wall-piece"), inside(folder.Absolute())
    {
        const auto piece = [](int x) {
            return "SUBTILE \"walls/stone.pto\"\nPOSITION " + std::to_string(x) + " 0 0\nROTATION 0 0 0\n";
        };
        // Pieces are numbered in the order they are written, so 0, 1 and 2 run along growing x.
        // The walk path spans -192 to 192, which is the outer edge of the end pieces: 128 plus
        // half a cell of 64.
        folder.Write("walls/wall.ptn", "TYPE 1\nSIZE 3 3\nPASSABLE 1 1 1 0 0 0 1 1 1\n" + piece(-128) + piece(0) +
                                           piece(128) + "WALK_PATH0/2\nP00  0 -192 300 0\nP01  1 192 300 0\n");
        // The leaf is written last and so becomes piece 3. It lies at the same place as the middle
        // piece 1.
        folder.Write("walls/gate.ptn", "TYPE 5\nSIZE 3 3\n" + piece(-128) + piece(0) + piece(128) + piece(0));
        // The order of the DEMOLITION entries gives the stage numbers: broken1 is stage 0, broken2
        // stage 1 and fallen stage 2. Adding or removing an entry changes kLastStage and the hit
        // points at which the stages change.
        folder.Write("walls/stone.pto", "OBJECT \"walls/stone.qmo\"\nDEMOLITION \"walls/broken1.pto\"\n"
                                        "DEMOLITION \"walls/broken2.pto\"\nDEMOLITION \"walls/fallen.pto\"\n");
        for (const char* name : {"walls/broken1.pto", "walls/broken2.pto", "walls/fallen.pto"})
            folder.Write(name, "OBJECT \"walls/rubble.qmo\"\n");
        // A piece with no demolition variants, as the gate leaf of a plain tile set.
        folder.Write("walls/plain.ptn", "TYPE 1\nSIZE 3 3\nSUBTILE \"walls/plain.pto\"\nPOSITION 0 0 0\nROTATION 0 0 0\n");
        folder.Write("walls/plain.pto", "OBJECT \"walls/plain.qmo\"\n");
        // Docking places: storm ladders on both sides, a siege tower on one.
        const auto dock = [](const char* name, int z) {
            // Builds one docking place under a kind's name, on the wall's middle line in x and z
            // units off it. Places with the same name are told apart by their order in the file.
            return std::string("OBJECTPOSITION \"") + name + "\"\n\"dock\"\nPOSITION 0 0 " + std::to_string(z) +
                   "\nDIRECT:  0 0 1\n";
        };
        // The ladder place at -200 comes before the one at 200, which makes them numbers 0 and 1
        // of their kind. The docking test relies on this order.
        folder.Write("walls/docks.ptn", "TYPE 1\nSIZE 3 3\n" + piece(0) + dock("sturmleiter", -200) + dock("sturmleiter", 200) +
                                            dock("belagerungsturm", 200));
    }
    // The folder must be declared before the working folder scope: members are built in this
    // order, and inside is initialised from folder.Absolute(). They are destroyed in reverse, so
    // the scope ends while the folder object still exists.
    ScratchFolder folder;
    ScopedWorkingFolder inside;
};

// A level with one wall or gate of player 1 at cell (10, 10), bound to a pattern loaded from the
// scratch files. The tests drive it with messages and compare what the behaviour answers with what
// the pattern and the owner's values hold.
struct WallWorld {
    // Sets the types' hit points first, then loads and places the pattern, and only then creates
    // the handle and binds it by message. A failure does not stop the constructor but leaves
    // pattern, wall or behaviour null, so each test has to assert the pointers it uses.
    explicit WallWorld(const char* tile = "walls/wall.ptn", GUID guid = kWall)
    {
        world.SetDefaults(kWall, {{14, kPieceHitpoints}});
        world.SetDefaults(kGate, {{14, kPieceHitpoints}});
        CPatternEngine& engine = world.hm().Castle().PatternEngine();
        pid = engine.LoadPattern(tile, false);
        pattern = engine.FindPattern(pid);
        // The wall's world place: cell (10, 10), its centre.
        if (pattern)
            pattern->SetTransform({10.5f * kTestTile, 0.0f, 10.5f * kTestTile}, {0.0f, 0.0f, 0.0f});
        wall = world.Create(guid, 1, 10, 10);
        if (wall) {
            wall->SendMessage(CMessageBlock(PMSG_PATTERN_SETPID, {pid, 0}));
            behaviour = dynamic_cast<CPropertyPattern*>(wall->GetProperty(PROPERTY_PATTERN));
        }
    }
    // Sends a message to the wall and returns the answer. The block is local, so parameters the
    // behaviour writes back are lost; tests that read them build their own CMessageBlock. The wall
    // must exist, as it is not checked.
    int32_t Ask(int32_t id, std::initializer_list<int32_t> params)
    {
        CMessageBlock msg(id, params);
        return wall->SendMessage(msg);
    }
    // The stage the behaviour has worked out from the hit points, -1 for an undamaged piece. The
    // stage on show is a separate value, read with the pattern's GetPieceDemolitionStage, and lags
    // behind this one.
    int32_t Stage(int32_t piece) { return Ask(PMSG_PATTERN_GET_PIECE_STAGE, {piece}); }
    // Reads the pattern's own record and not the owner's total, so a test can compare the two. The
    // piece number has to be a valid one.
    int32_t PieceHitpoints(int32_t piece) { return pattern->GetPieceState(piece)->m_Hitpoints; }
    // A hit on a piece, at its centre in world units.
    void Hit(int32_t piece, int32_t delta)
    {
        // Piece 1 stands on the wall's centre and its neighbours one tile to either side. With
        // tiles of 128 units the centre is 1344, so pieces 0, 1 and 2 are hit at x = 1216, 1344
        // and 1472. A negative delta is damage, a positive one repair.
        const int32_t x = static_cast<int32_t>(10.5f * kTestTile) + (piece - 1) * kTestTile;
        Ask(PMSG_PATTERN_HIT, {delta, x, 0, static_cast<int32_t>(10.5f * kTestTile)});
    }
    // One cycle stands for 100 ms of game time in these tests: the pitch timer loses 100 per cycle
    // and a lock of two seconds lasts about twenty.
    void Ticks(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            world.TickCycle();
    }

    // Declared before the world so that the files exist and the working folder is set when the
    // world is built and the pattern loaded. It also outlives the world, since members are
    // destroyed in reverse order.
    TileFiles files;
    ObjectTestWorld world{TypesText()};
    int32_t pid = 0;
    // The three pointers refer to objects the engine and the handle manager hold; the fixture
    // deletes none of them.
    CPattern* pattern = nullptr;
    CHandle* wall = nullptr;
    CPropertyPattern* behaviour = nullptr;
};

TEST(WallPiece, BindingSharesTheTypesHitpointsPerPiece)
{
    WallWorld w;
    ASSERT_NE(w.behaviour, nullptr);
    ASSERT_NE(w.pattern, nullptr);
    EXPECT_EQ(w.pattern->m_NumSubTiles, 3);
    // Binding works both ways: the pattern stores the handle's id, and the behaviour answers with
    // the pattern's id.
    EXPECT_EQ(w.pattern->m_HID, static_cast<int32_t>(w.wall->GetHID()));
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GET_PID, {}), w.pid);
    // The type's 400 hit points count for each piece and are not divided among them, so binding
    // three pieces lifts the owner's maximum and current value to 1200.
    EXPECT_EQ(w.wall->GetValues().GetMax(VALUE_HITPOINTS), 3 * kPieceHitpoints);
    EXPECT_EQ(w.wall->GetValues().GetCurrent(VALUE_HITPOINTS), 3 * kPieceHitpoints);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(w.PieceHitpoints(i), kPieceHitpoints) << i;
        EXPECT_EQ(w.Stage(i), -1) << i;
    }
    EXPECT_TRUE(w.behaviour->IsIntact());
    EXPECT_EQ(w.Ask(PMSG_PATTERN_IS_STANDING, {}), 1);
    EXPECT_EQ(w.behaviour->toString(), "CPropertyPattern: PID=" + std::to_string(w.pid) + ", Registered:0");
}

TEST(WallPiece, APieceWithoutDemolitionStagesHasItsShareOfHitpoints)
{
    // Without stages it can never stand at its last one: it is not taken for razed.
    WallWorld w("walls/plain.ptn");
    ASSERT_NE(w.pattern, nullptr);
    ASSERT_EQ(w.pattern->m_NumSubTiles, 1);
    EXPECT_EQ(w.PieceHitpoints(0), kPieceHitpoints);
    EXPECT_EQ(w.wall->GetValues().GetCurrent(VALUE_HITPOINTS), kPieceHitpoints);
    // With -1 the answer is the total over the whole wall, here the single piece's 400. On the
    // damaged wall of a later test it is 50 + 0 + 50 = 100.
    EXPECT_EQ(w.Ask(PMSG_PATTERN_RESET_PIECE_HITPOINTS, {-1}), kPieceHitpoints);
}

// Stage = (share - 4 hp) x (n - 1) / share below a quarter share, for share 400, n 3.
TEST(WallPiece, HitpointsLeftGiveTheDemolitionStage)
{
    // Worked through with whole numbers: 100 left gives (400 - 400) x 2 / 400 = 0, 50 left gives
    // 200 x 2 / 400 = 1, one left gives 396 x 2 / 400 = 1.98, cut to 1, and none left gives 2. At
    // 101 the product 404 exceeds the share, so the piece still counts as undamaged.
    const struct {
        const char* name;
        int32_t hitpoints, stage;
    } cases[] = {
        {"untouched", 400, -1},     {"just above a quarter", 101, -1}, {"exactly a quarter", 100, 0},
        {"an eighth", 50, 1},       {"one left", 1, 1},                {"none left", 0, kLastStage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallWorld w;
        ASSERT_NE(w.behaviour, nullptr);
        // Turns the wanted rest into a delta: 50 left needs a hit of -350. The untouched case
        // sends a hit of 0, which must change nothing.
        w.Hit(0, c.hitpoints - kPieceHitpoints);
        EXPECT_EQ(w.PieceHitpoints(0), c.hitpoints);
        EXPECT_EQ(w.Stage(0), c.stage);
        // The sum is taken over all three pieces because a damaged piece 0 can also lower the hit
        // points of its neighbours.
        EXPECT_EQ(w.wall->GetValues().GetCurrent(VALUE_HITPOINTS), w.PieceHitpoints(0) + w.PieceHitpoints(1) + w.PieceHitpoints(2))
            << "the owner's hit points are the pieces' sum";
        EXPECT_EQ(w.behaviour->IsIntact(), c.stage == -1);
        EXPECT_EQ(w.Ask(PMSG_PATTERN_IS_STANDING, {}), c.stage == -1 ? 1 : -1);
        // The parameter 1 is not a piece number. When piece 0 falls, piece 1 is only raised to
        // stage 1, yet the answer is -1.
        EXPECT_EQ(w.Ask(PMSG_PATTERN_IS_STANDING, {1}), c.stage == kLastStage ? -1 : 1)
            << "with a parameter only a fallen piece counts";
    }
}

TEST(WallPiece, TheShownStageFollowsASecondLater)
{
    WallWorld w;
    ASSERT_NE(w.behaviour, nullptr);
    // A single hit of the full 400 takes the piece straight to its last stage, but only in the
    // behaviour; the pattern goes on showing the old one for now.
    w.Hit(1, -kPieceHitpoints);
    EXPECT_EQ(w.Stage(1), kLastStage);
    EXPECT_EQ(w.pattern->GetPieceDemolitionStage(1), -1) << "not shown yet";
    w.Ticks(4);
    EXPECT_EQ(w.pattern->GetPieceDemolitionStage(1), -1);
    // At 100 ms a tick, the delay of a second ends around the tenth tick. The checks at 4 and 12
    // ticks lie clear of it on both sides, so they do not depend on the exact tick.
    w.Ticks(8);
    EXPECT_EQ(w.pattern->GetPieceDemolitionStage(1), kLastStage);
    EXPECT_EQ(w.Ask(PMSG_PATTERN_APPLY_PIECE_STAGE, {1, kLastStage}), -1) << "already shown";
}

// A fallen middle piece raises the pieces one cell away to at least one stage less; farther
// pieces (2.5 cells) only to three stages less, which is nothing here.
TEST(WallPiece, DamageSpreadsToPiecesNearby)
{
    // A fallen piece at stage 2 lifts pieces one cell away to 2 - 1 = 1. The spread does not run
    // on from there: when the end falls, piece 1 reaches stage 1 but piece 2, two cells away,
    // stays at -1. In the light case 400 - 300 = 100 gives stage 0, and one less is -1, no damage.
    const struct {
        const char* name;
        int32_t piece, delta;
        int32_t stages[3];
    } cases[] = {
        {"middle falls", 1, -kPieceHitpoints, {1, kLastStage, 1}},
        {"end falls", 0, -kPieceHitpoints, {kLastStage, 1, -1}},
        {"middle lightly", 1, -300, {-1, 0, -1}},
        {"a repair spreads nothing", 1, 50, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallWorld w;
        ASSERT_NE(w.behaviour, nullptr);
        w.Hit(c.piece, c.delta);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(w.Stage(i), c.stages[i]) << i;
    }
}

TEST(WallPiece, RaisedStagesResetTheirHitpointsAndRepairLowersThem)
{
    WallWorld w;
    ASSERT_NE(w.behaviour, nullptr);
    w.Hit(1, -kPieceHitpoints);
    // Stage 1 of 3: share x (2 - 1) / 2 / 4.
    EXPECT_EQ(w.PieceHitpoints(0), 50);
    EXPECT_EQ(w.PieceHitpoints(2), 50);
    EXPECT_EQ(w.wall->GetValues().GetCurrent(VALUE_HITPOINTS), 100);
    // Repaired from outside: the tick sees the owner's hit points changed.
    EXPECT_EQ(w.Ask(PMSG_PATTERN_RESET_PIECE_HITPOINTS, {-1}), 100);
    // The piece is healed behind the behaviour's back. The value set for the owner next matters
    // only in being different from the known total of 100; the tick notices this, rebuilds the
    // stages from the pieces and overwrites the 1 with 50 + 400 + 50 = 500.
    w.pattern->GetPieceState(1)->m_Hitpoints = kPieceHitpoints;
    w.wall->GetValues().SetCurrent(VALUE_HITPOINTS, 1);
    w.Ticks(1);
    EXPECT_EQ(w.Stage(1), -1);
    EXPECT_EQ(w.wall->GetValues().GetCurrent(VALUE_HITPOINTS), kPieceHitpoints + 100);
}

// A wall that was created but never sent PMSG_PATTERN_SETPID. Queries for an id or an entrance
// answer 0, while requests that need a pattern or a registration, as well as an unknown message,
// answer -1.
TEST(WallPiece, MessagesWithoutPatternAnswerAsNone)
{
    TileFiles files;
    ObjectTestWorld world(TypesText());
    CHandle* wall = world.Create(kWall, 1, 10, 10);
    ASSERT_NE(wall, nullptr);
    const struct {
        const char* name;
        int32_t id;
        std::vector<int32_t> params;
        int32_t answer;
    } cases[] = {
        {"pid", PMSG_PATTERN_GET_PID, {}, 0},
        {"rise", PMSG_PATTERN_RISE, {12}, -1},
        {"rise left", PMSG_PATTERN_GET_RISE, {}, -1},
        {"stage", PMSG_PATTERN_GET_PIECE_STAGE, {0}, -1},
        {"open", PMSG_PATTERN_GATE_OPEN, {0}, -1},
        {"place", PMSG_PATTERN_GETREGPOS, {1, 1, 4096, 4096, 1024, -1, 0}, -1},
        {"entrance", PMSG_PATTERN_HAS_ENTRANCE, {}, 0},
        {"tower", PMSG_PATTERN_GET_TOWER_HID, {}, 0},
        {"unregister nobody", PMSG_PATTERN_UNREGISTER, {77}, -1},
        {"unknown id", 0x7F29, {}, -1},
    };
    for (const auto& c : cases) {
        // The parameter count varies from row to row, so the block is sized first and then filled
        // one parameter at a time.
        CMessageBlock msg = CMessageBlock::WithCount(c.id, static_cast<int32_t>(c.params.size()));
        for (size_t i = 0; i < c.params.size(); ++i)
            msg.SetParam(static_cast<int32_t>(i), c.params[i]);
        EXPECT_EQ(wall->SendMessage(msg), c.answer) << c.name;
    }
}

// Side positions of a wall at (ox, oz): the cell beside it facing the point asked for.
TEST(WallPiece, SidePositionFacesThePoint)
{
    WallWorld w;
    ASSERT_NE(w.behaviour, nullptr);
    const Fixed ox = w.wall->GetPos().m_x, oz = w.wall->GetPos().m_z;
    // Fixed values use 4096 for one cell, so points two cells off give a place one cell off. The
    // axis with the larger distance decides and the other is snapped to the wall's centre, as the
    // 100 in the east case shows. A tie goes to the z side. The dz in the names is counted from
    // the point to the wall, so a larger z is negative.
    const struct {
        const char* name;
        Fixed x, z, ax, az;
    } cases[] = {
        {"west", ox - 8192, oz, ox - 4096, oz},
        {"east", ox + 8192, oz + 100, ox + 4096, oz},
        {"at larger z", ox, oz + 8192, ox, oz + 4096},
        {"at smaller z", ox, oz - 8192, ox, oz - 4096},
        {"diagonal, dz negative", ox - 4096, oz + 4096, ox, oz + 4096},
        {"diagonal, dz positive", ox - 4096, oz - 4096, ox, oz - 4096},
        {"its own place", ox, oz, ox, oz - 4096},
    };
    for (const auto& c : cases) {
        CMessageBlock msg(PMSG_PATTERN_GET_SIDE_POS, {c.x, c.z});
        EXPECT_EQ(w.wall->SendMessage(msg), 1) << c.name;
        EXPECT_EQ(msg.Param(0), c.ax) << c.name;
        EXPECT_EQ(msg.Param(1), c.az) << c.name;
    }
}

TEST(WallPiece, OverlappingRegistrationsSendTheLaterUnitAway)
{
    // Smaller labels have precedence whatever the order of registering; with equal labels the one
    // already there stays.
    const struct {
        const char* name;
        int32_t firstLabel, secondLabel;
        int firstRetries, secondRetries;
    } cases[] = {
        {"the earlier unit stays", 5, 9, 0, 1},
        {"a smaller label displaces", 9, 5, 1, 0},
        {"equal labels: the newcomer goes", 5, 5, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallWorld w;
        ASSERT_NE(w.behaviour, nullptr);
        CHandle* a = w.world.Create(GUID_SOLDIER, 1, 12, 12);
        CHandle* b = w.world.Create(GUID_SOLDIER, 1, 13, 12);
        // Recording behaviours take the place of the walking ones, so the retry requests end up in
        // the journal, where they can be counted per unit.
        w.world.Record(a, PROPERTY_PATTERN_WALKING);
        w.world.Record(b, PROPERTY_PATTERN_WALKING);
        const Fixed x = w.wall->GetPos().m_x, z = w.wall->GetPos().m_z;
        EXPECT_EQ(w.Ask(PMSG_PATTERN_REGISTER, {static_cast<int32_t>(a->GetHID()), c.firstLabel, x, z, 1024}), 0);
        // The second place is 1024 from the first and both have a radius of 1024. They overlap,
        // since 1024 is less than 2048. Registering still answers 0: the conflict is settled by a
        // retry message to the loser and not by refusing the newcomer.
        EXPECT_EQ(w.Ask(PMSG_PATTERN_REGISTER, {static_cast<int32_t>(b->GetHID()), c.secondLabel, x + 1024, z, 1024}), 0);
        int retriesA = 0, retriesB = 0;
        for (const JournalEntry& e : w.world.journal)
            if (e.what == "msg" && e.id == PMSG_PATTERNWALKING_RETRY)
                (e.hid == a->GetHID() ? retriesA : retriesB) += 1;
        EXPECT_EQ(retriesA, c.firstRetries);
        EXPECT_EQ(retriesB, c.secondRetries);
        EXPECT_EQ(w.behaviour->GetRegistrations().size(), 2u) << "both stay until they drop it";
        // The unit has to drop its own registration after a retry. A second unregister finds no
        // entry and answers -1.
        EXPECT_EQ(w.Ask(PMSG_PATTERN_UNREGISTER, {static_cast<int32_t>(a->GetHID())}), 0);
        EXPECT_EQ(w.Ask(PMSG_PATTERN_UNREGISTER, {static_cast<int32_t>(a->GetHID())}), -1);
        EXPECT_EQ(w.behaviour->GetRegistrations().size(), 1u);
    }
}

TEST(WallPiece, RegistrationPlacesOnTheWallWalk)
{
    WallWorld w;
    ASSERT_NE(w.behaviour, nullptr);
    const Fixed x = w.wall->GetPos().m_x, z = w.wall->GetPos().m_z;
    // No upgrade stage shown yet: no place.
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GETREGPOS, {1, 1, x, z, 1024, -1, 0}), -1);
    // The same question that was just answered with -1 succeeds after the upgrade is applied, so
    // this has to come before the checks on free and taken places.
    w.behaviour->ApplyUpgrades({9180});
    w.Ask(PMSG_PATTERN_RISE, {0});
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GETREGPOS, {1, 1, x, z, 1024, -1, 0}), 0) << "free: given back as asked";
    w.Ask(PMSG_PATTERN_REGISTER, {1, 1, x, z, 1024});
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GETREGPOS, {2, 2, x, z, 1024, -1, 1}), -1) << "exact and taken";
    // Same point and a last parameter of 0, so another place may be offered. It is written back
    // into parameters 2 and 3, hence the separate block. The distance must reach both radii
    // together, 1024 + 512 = 1536.
    CMessageBlock search(PMSG_PATTERN_GETREGPOS, {2, 2, x, z, 512, -1, 0});
    EXPECT_EQ(w.wall->SendMessage(search), 0);
    EXPECT_GE(PointDistance(CPoint2D(search.Param(2), search.Param(3)), CPoint2D(x, z)), 1024 + 512)
        << "a place beside the first one";
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GETREGPOS, {3, 3, x, z, 0, -1, 0}), -1) << "a radius of 0 searches nothing";
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GETREGPOS, {3, 3, -1, z, 512, -1, 0}), -1);
}

TEST(WallPiece, DockedHandlesGiveAnEntranceAndDieWithTheWall)
{
    WallWorld w;
    ASSERT_NE(w.behaviour, nullptr);
    CHandle* ladder = w.world.Create(GUID_SOLDIER, 1, 11, 11);
    // The recorder takes the death message and only notes it, so the handle stays alive and docked
    // and can still be removed by message below.
    w.world.Record(ladder, PROPERTY_DYING);
    const int32_t hid = static_cast<int32_t>(ladder->GetHID());
    EXPECT_EQ(w.Ask(PMSG_PATTERN_HAS_ENTRANCE, {}), 0);
    EXPECT_EQ(w.Ask(PMSG_PATTERN_ADD_DOCKED, {hid}), 1);
    EXPECT_EQ(w.Ask(PMSG_PATTERN_HAS_ENTRANCE, {}), 1);
    const auto deaths = [&] {
        int n = 0;
        for (const JournalEntry& e : w.world.journal)
            n += e.what == "msg" && e.id == PMSG_DIE && e.hid == ladder->GetHID() ? 1 : 0;
        return n;
    };
    w.Ticks(1);
    EXPECT_EQ(deaths(), 0);
    // Leaves 400 - 350 = 50 hit points, which is stage 1. The wall need not fall; losing its
    // intact state is enough, and the next tick sends the docked handle its death message.
    w.Hit(0, -350);
    w.Ticks(1);
    EXPECT_GE(deaths(), 1) << "a damaged wall throws off its ladders";
    EXPECT_EQ(w.Ask(PMSG_PATTERN_REMOVE_DOCKED, {hid}), 0);
    EXPECT_EQ(w.Ask(PMSG_PATTERN_REMOVE_DOCKED, {hid}), -1);
    EXPECT_EQ(w.Ask(PMSG_PATTERN_HAS_ENTRANCE, {}), 0);
}

// Exits over docked ladders: with any region the index-th one that still stands, else the
// nearest in the unit's region.
TEST(WallPiece, ExitsOverDockedHandles)
{
    WallWorld w;
    ASSERT_NE(w.behaviour, nullptr);
    CHandle* unit = w.world.Create(GUID_SOLDIER, 1, 20, 20);
    CHandle* far = w.world.Create(GUID_SOLDIER, 1, 5, 5);
    CHandle* near = w.world.Create(GUID_SOLDIER, 1, 18, 18);
    const int32_t u = static_cast<int32_t>(unit->GetHID());
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GET_EXIT, {0, 0, 0, 0, u, -1, 0}), 0) << "no entrance yet";
    for (CHandle* h : {far, near})
        w.Ask(PMSG_PATTERN_ADD_DOCKED, {static_cast<int32_t>(h->GetHID())});
    // This id belongs to no object. If it were counted, index 2 would find an exit; the "beyond
    // them" case shows that it is passed over.
    w.Ask(PMSG_PATTERN_ADD_DOCKED, {123456}); // gone meanwhile: skipped
    const struct {
        const char* name;
        int32_t region, index, answer;
        CHandle* exit;
    } cases[] = {
        {"the first", -1, 0, 1, far},
        {"the second", -1, 1, 1, near},
        {"beyond them", -1, 2, 0, nullptr},
        {"the nearest in the unit's region", unit->GetPathRegion(0, -1, -1), 0, 1, near},
    };
    for (const auto& c : cases) {
        CMessageBlock msg(PMSG_PATTERN_GET_EXIT, {0, 0, 0, 0, u, c.region, c.index});
        EXPECT_EQ(w.wall->SendMessage(msg), c.answer) << c.name;
        if (c.exit) {
            // On success the block carries the exit: its position in parameters 0 to 2 and the
            // docked handle's id in parameter 3.
            EXPECT_EQ(msg.Param(3), static_cast<int32_t>(c.exit->GetHID())) << c.name;
            EXPECT_EQ(msg.Param(0), c.exit->GetPos().m_x) << c.name;
            EXPECT_EQ(msg.Param(2), c.exit->GetPos().m_z) << c.name;
        }
    }
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GET_EXIT, {0, 0, 0, 0, 999999, -1, 0}), 0) << "no such unit";
}

// Docking places: the nearest of the kind's name to the point asked from, and where it lies.
TEST(WallPiece, DockingPlacesOfTheKindNearestThePoint)
{
    WallWorld w("walls/docks.ptn");
    ASSERT_NE(w.behaviour, nullptr);
    const Fixed centre = IntToFixed(10) + 2048;
    // The pattern's 200 units as fixed cells: 200 / 128 = 1.5625 cells, or 6400 raw. The centre
    // above is 10.5 cells, or 43008.
    const Fixed offset = FloatToFixed(200.0f / kTestTile);
    const struct {
        const char* name;
        int32_t kind;
        Fixed x, z;
        // Numbers count within a kind: the siege tower's place is the third in the file but number
        // 0. When nothing is found the answer is 0 and parameter 0 keeps the kind that was asked
        // for, which is why the last row expects 2.
        int32_t answer, number;
    } finds[] = {
        {"a ladder from the south side", 0, centre, centre - IntToFixed(5), 1, 0},
        {"a ladder from the north side", 0, centre, centre + IntToFixed(5), 1, 1},
        {"a siege tower has one place only", 1, centre, centre - IntToFixed(5), 1, 0},
        {"no point: from the wall's middle, the first of the nearest", 0, -1, -1, 1, 0},
        {"another kind has none", 2, centre, centre, 0, 2},
    };
    for (const auto& c : finds) {
        CMessageBlock msg(PMSG_PATTERN_FIND_DOCKPOS, {c.kind, c.x, c.z});
        EXPECT_EQ(w.wall->SendMessage(msg), c.answer) << c.name;
        EXPECT_EQ(msg.Param(0), c.number) << c.name;
    }
    const struct {
        const char* name;
        int32_t kind, number, answer;
        Fixed z;
    } places[] = {
        {"the ladder's south place", 0, 0, 1, centre - offset},
        {"the ladder's north place", 0, 1, 1, centre + offset},
        {"the siege tower's place", 1, 0, 1, centre + offset},
        {"beyond the places", 1, 1, 0, 0},
        {"a bad kind", -1, 0, 0, 0},
    };
    for (const auto& c : places) {
        CMessageBlock msg(PMSG_PATTERN_GET_DOCKPOS, {c.kind, c.number, 0, 0, 0});
        EXPECT_EQ(w.wall->SendMessage(msg), c.answer) << c.name;
        // A refused request has no position or direction to compare.
        if (c.answer != 1)
            continue;
        // Two raw units of play, 2 / 4096 of a cell, cover rounding on the way from the pattern's
        // floats to fixed values.
        EXPECT_NEAR(msg.Param(2), centre, 2) << c.name;
        EXPECT_NEAR(msg.Param(3), c.z, 2) << c.name;
        // It faces the wall.
        EXPECT_EQ(msg.Param(4), CPoint2D(msg.Param(2), msg.Param(3)).AngleTo(CPoint2D(w.wall->GetPos()))) << c.name;
    }
    CMessageBlock shortMsg(PMSG_PATTERN_GET_DOCKPOS, {0, 0, 0, 0});
    EXPECT_EQ(w.wall->SendMessage(shortMsg), 0) << "a block without room for the direction";
}

TEST(WallPiece, AGateOpensClosesAndKeepsALock)
{
    WallWorld w("walls/gate.ptn", kGate);
    ASSERT_NE(w.behaviour, nullptr);
    EXPECT_TRUE(w.behaviour->IsGate());
    w.Ticks(3); // the binding's re-applied state
    EXPECT_FALSE(w.behaviour->IsClosed());
    // The steps run on one gate and build on each other, so their order matters. The parameter is
    // a lock time in seconds: 0 sets none and -1 removes one. The unlocking step answers -1
    // because the gate is already open, yet the lock is gone afterwards.
    const struct {
        const char* name;
        int32_t id, seconds, answer;
        bool closed, locked;
    } steps[] = {
        {"open on open", PMSG_PATTERN_GATE_OPEN, 0, -1, false, false},
        {"close", PMSG_PATTERN_GATE_CLOSE, 0, 1, true, false},
        {"close on closed", PMSG_PATTERN_GATE_CLOSE, 0, -1, true, false},
        {"rammed open, locked for 60 s", PMSG_PATTERN_GATE_OPEN, 60, 1, false, true},
        {"a close is refused while locked", PMSG_PATTERN_GATE_CLOSE, 0, -1, false, true},
        {"unlocked", PMSG_PATTERN_GATE_OPEN, -1, -1, false, false},
        {"closes again", PMSG_PATTERN_GATE_CLOSE, 0, 1, true, false},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(w.Ask(s.id, {s.seconds}), s.answer) << s.name;
        EXPECT_EQ(w.behaviour->IsClosed(), s.closed) << s.name;
        EXPECT_EQ(w.behaviour->IsLocked(), s.locked) << s.name;
    }
}

TEST(WallPiece, ALockRunsOutAndRepeatsTheRequest)
{
    WallWorld w("walls/gate.ptn", kGate);
    ASSERT_NE(w.behaviour, nullptr);
    w.Ticks(3);
    // Closes the gate with a lock of two seconds. Opening it next does not end the lock, so the
    // timer runs out on an open gate and repeats the close it was started with.
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GATE_CLOSE, {2}), 1);
    EXPECT_TRUE(w.behaviour->IsLocked());
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GATE_OPEN, {0}), 1) << "a lock only refuses closing";
    w.Ticks(19);
    EXPECT_TRUE(w.behaviour->IsLocked()) << "two seconds are twenty ticks";
    w.Ticks(3);
    EXPECT_FALSE(w.behaviour->IsLocked());
    EXPECT_TRUE(w.behaviour->IsClosed()) << "the timer unlocked and closed it again";
}

TEST(WallPiece, TheGateLeafTakesHitsAndAnotherPiecesDamageOpensTheGate)
{
    WallWorld w("walls/gate.ptn", kGate);
    ASSERT_NE(w.behaviour, nullptr);
    w.Ticks(3);
    ASSERT_EQ(w.Ask(PMSG_PATTERN_GATE_CLOSE, {0}), 1);
    // Without a position the hit goes to the leaf while it has hit points left: 400 - 150 = 250,
    // then 250 - 250 = 0. The third hit therefore has to find another piece.
    w.Ask(PMSG_PATTERN_HIT, {-150});
    EXPECT_EQ(w.PieceHitpoints(CPropertyPattern::GATE_LEAF), 250) << "the leaf first";
    w.Ask(PMSG_PATTERN_HIT, {-250});
    EXPECT_EQ(w.PieceHitpoints(CPropertyPattern::GATE_LEAF), 0);
    EXPECT_EQ(w.Stage(CPropertyPattern::GATE_LEAF), kLastStage);
    EXPECT_TRUE(w.behaviour->IsClosed()) << "the leaf's stage is not shown yet";
    w.Ask(PMSG_PATTERN_HIT, {-400});
    int32_t damaged = 0;
    for (int32_t i = 0; i < 3; ++i)
        damaged += w.Stage(i) != -1 ? 1 : 0;
    EXPECT_GE(damaged, 1) << "then one of the others";
    // More than the second that a new stage needs to be shown. Only then does the damage force the
    // gate open.
    w.Ticks(12);
    EXPECT_FALSE(w.behaviour->IsClosed()) << "a damaged gate stands open";
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GATE_CLOSE, {0}), -1) << "and cannot be closed";
}

// The door commands reach the wall gate from its owner only.
TEST(WallPiece, OnlyTheOwnersDoorCommandsMoveTheGate)
{
    WallWorld w("walls/gate.ptn", kGate);
    ASSERT_NE(w.behaviour, nullptr);
    w.Ticks(3);
    // Sends a door command for this gate in the name of a given player. The gate belongs to player
    // 1, so sender 2 is the enemy.
    const auto command = [&](int32_t sender, EPlayerCommand id) {
        CMessageBlock block = CMessageBlock::WithCount(id, 1);
        block.SetParam(0, static_cast<int32_t>(w.wall->GetHID()));
        w.world.hm().Commands().ExecuteCommandFrom(block, sender, true, true);
    };
    const struct {
        const char* name;
        int32_t sender;
        EPlayerCommand id;
        bool closed;
    } steps[] = {
        {"the enemy cannot close it", 2, PCMD_CLOSE_DOOR, false},
        {"its owner closes it", 1, PCMD_CLOSE_DOOR, true},
        {"the enemy cannot open it", 2, PCMD_OPEN_DOOR, true},
        {"its owner opens it", 1, PCMD_OPEN_DOOR, false},
    };
    for (const auto& s : steps) {
        command(s.sender, s.id);
        EXPECT_EQ(w.behaviour->IsClosed(), s.closed) << s.name;
    }
}

// The ram's blows on a closed gate: the third opens it with a lock of a minute, which refuses
// every close until it runs out.
TEST(WallPiece, ARamsThirdBlowOpensTheGateForAMinute)
{
    constexpr GUID kRam = 5933;
    WallWorld w("walls/gate.ptn", kGate);
    ASSERT_NE(w.behaviour, nullptr);
    w.Ticks(3);
    ASSERT_EQ(w.Ask(PMSG_PATTERN_GATE_CLOSE, {0}), 1);
    // Has to match the third type in TypesText, which carries both the near fight and the siege
    // engine behaviour that are asserted below.
    w.world.SetDefaults(kRam, {{14, 300}});
    CHandle* ram = w.world.Create(kRam, 2, 12, 10);
    ASSERT_NE(ram, nullptr);
    ASSERT_NE(ram->GetProperty(PROPERTY_SIEGE_ENGINE), nullptr);
    ram->GetProperty(PROPERTY_SIEGE_ENGINE)->SetMatchBits(0x2002E); // engine kind 2, the ram
    CProperty* fight = ram->GetProperty(PROPERTY_FIGHT_NEAR);
    ASSERT_NE(fight, nullptr);
    fight->OnOrder(COrder(CMessageBlock(PMSG_FIGHTNEAR, {static_cast<int32_t>(w.wall->GetHID())})));
    ASSERT_TRUE(ram->CheckMatchBits(0x2002E));
    ASSERT_TRUE(w.wall->CheckMatchBits(0x229)) << "the closed gate as the ram sees it";
    for (int blow = 1; blow <= 3; ++blow) {
        // No tick runs between the blows: the test sets the fighting status and sends each hit
        // itself. The gate is checked before every blow, so one that opened too early would be
        // noticed.
        ram->SetStatus(STATUS_FIGHTING, true);
        EXPECT_TRUE(w.behaviour->IsClosed()) << blow;
        CMessageBlock hit(PMSG_FIGHTNEAR_HIT, {10});
        ram->SendMessage(hit);
    }
    EXPECT_FALSE(w.behaviour->IsClosed()) << "the third blow opened it";
    EXPECT_TRUE(w.behaviour->IsLocked());
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GATE_CLOSE, {0}), -1);
    // 590 ticks are 59 seconds and the next 20 bring it to 61, either side of the minute's end.
    // The close then answers 1, so the gate was still open: this lock came with an open request,
    // and its timer does not close the gate.
    w.Ticks(590);
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GATE_CLOSE, {0}), -1) << "still within the minute";
    w.Ticks(20);
    EXPECT_FALSE(w.behaviour->IsLocked());
    EXPECT_EQ(w.Ask(PMSG_PATTERN_GATE_CLOSE, {0}), 1);
}

TEST(WallPiece, PitchNeedsStockAndAnIntactWall)
{
    WallWorld w;
    ASSERT_NE(w.behaviour, nullptr);
    // Pouring answers 1 even with an empty store, so the answer says nothing about success. The
    // running time and the stock have to be checked instead.
    EXPECT_EQ(w.Ask(PMSG_PATTERN_POUR_PITCH, {}), 1);
    EXPECT_EQ(w.behaviour->GetPitchTimeout(), 0) << "no pitch in store";
    w.world.hm().Guids().AddGuidCount(1, 914, 2);
    w.Ask(PMSG_PATTERN_POUR_PITCH, {});
    EXPECT_EQ(w.behaviour->GetPitchTimeout(), CPropertyPattern::PITCH_MS);
    EXPECT_EQ(w.world.hm().GetGuidGroups().GetGuidCount(1, 914), 1);
    w.Ticks(1);
    EXPECT_EQ(w.behaviour->GetPitchTimeout(), CPropertyPattern::PITCH_MS - 100);
    w.Hit(0, -350);
    // The pitch poured earlier is still running, so the refused request is recognised by the time
    // left staying exactly as it was and the stock staying at 1.
    const int32_t left = w.behaviour->GetPitchTimeout();
    w.Ask(PMSG_PATTERN_POUR_PITCH, {});
    EXPECT_EQ(w.world.hm().GetGuidGroups().GetGuidCount(1, 914), 1) << "a damaged wall pours none";
    EXPECT_EQ(w.behaviour->GetPitchTimeout(), left);
}

TEST(WallPiece, ANewWallRisesFiveUnitsATick)
{
    WallWorld w;
    ASSERT_NE(w.behaviour, nullptr);
    const float y0 = w.pattern->m_Pos.y;
    EXPECT_EQ(w.Ask(PMSG_PATTERN_RISE, {12}), 0);
    const int32_t before = w.world.hm().GetGuidGroups().GetGuidCount(1, kWall);
    // Five units a tick: 12 - 5 = 7, 7 - 5 = 2, and the last step covers only the remaining 2, so
    // the wall ends exactly 12 units higher and does not overshoot.
    const int32_t expected[] = {7, 2, 0};
    for (int32_t left : expected) {
        w.Ticks(1);
        EXPECT_EQ(w.Ask(PMSG_PATTERN_GET_RISE, {}), left);
    }
    EXPECT_FLOAT_EQ(w.pattern->m_Pos.y, y0 + 12.0f);
    EXPECT_EQ(w.world.hm().GetGuidGroups().GetGuidCount(1, kWall), before + 1) << "counted once it stands";
}

TEST(WallPiece, SavedAndLoadedItContinuesWithItsStages)
{
    WallWorld w;
    ASSERT_NE(w.behaviour, nullptr);
    // Gives the saved state something to lose in each part: a fallen piece, a registration, a
    // docked handle and a rise in progress.
    w.Hit(1, -kPieceHitpoints);
    w.Ask(PMSG_PATTERN_REGISTER, {42, 3, 1000, 2000, 512});
    w.Ask(PMSG_PATTERN_ADD_DOCKED, {77});
    w.Ask(PMSG_PATTERN_RISE, {30});
    const std::string saved = SaveObject(*w.behaviour);
    for (const char* member : {"m_PID", "m_Registrations", "m_Rise", "m_towerHIDs", "m_Hitpoints", "m_locked",
                               "m_PechTimeout", "timelabel"})
        EXPECT_NE(saved.find(member), std::string::npos) << member;
    std::unique_ptr<CProperty> loaded = w.wall->CreateProperty(PROPERTY_PATTERN);
    ASSERT_TRUE(LoadObject(saved, *loaded));
    auto* wall = dynamic_cast<CPropertyPattern*>(loaded.get());
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetPID(), w.pid);
    EXPECT_EQ(wall->GetPieceStages(), w.behaviour->GetPieceStages()) << "the stages are rebuilt from the pattern";
    ASSERT_EQ(wall->GetRegistrations().size(), 1u);
    EXPECT_EQ(wall->GetRegistrations()[0].timelabel, 3);
    // Saving the loaded copy must give the same text again, which also covers members that are not
    // compared one by one.
    EXPECT_EQ(SaveObject(*loaded), saved);

    // A savegame naming a pattern that is not there is refused.
    std::string lost = saved;
    const std::string pidLine = "m_PID";
    // Comes last because the pattern is gone from here on: w.pattern must not be used any more,
    // and the checks above need the pattern to rebuild the stages.
    ASSERT_TRUE(w.world.hm().Castle().PatternEngine().DeletePattern(w.pid));
    std::unique_ptr<CProperty> orphan = w.wall->CreateProperty(PROPERTY_PATTERN);
    EXPECT_FALSE(LoadObject(lost, *orphan));
}

} // namespace wall_piece_test
