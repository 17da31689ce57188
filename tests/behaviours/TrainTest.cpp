// A train on its track: the acceleration and braking curves, the cruising speed it keeps, the
// wagons it pulls, a destination within its braking distance holding it, the map edge it fades
// and stops beyond, the cells it blocks ahead and frees behind, supply fetched while outside,
// and a train saved mid-run going on as the running one does.
#include "behaviours/WalkingTestWorld.h"

#include "behaviours/locomotion/PropertyTrain.h"
#include "objects/MessageIds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace train_test {

using walk_test::WalkingTestWorld;
// The same three numbers stand as text in TypesText, so a type renumbered here has to be
// renumbered there too.
constexpr GUID kLoco = 1700;
constexpr GUID kWagon = 1701;
constexpr GUID kTrack = 1702;
constexpr int32_t kOwner = 0;
constexpr int32_t kForward = CPropertyTrain::TRAIN_MOVING | CPropertyTrain::TRAIN_FORWARD;
// One whole cell along x in fixed point, where 4096 is 1.0. A train at speed 2304 heading this way
// gains 2304 in x per step and nothing in z.
const CPoint2D kEast{4096, 0};

// The demo's types stay available and the three test types are appended to them. Locomotive and
// wagon share the same values and property here; what sets them apart is the defaults given in
// TrainWorld.
std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 1700\nNAME Lok\nVALUEID 100 0 0 196608\nPROPID 33\n"
           "\nGUID 1701\nNAME Wagen\nVALUEID 100 0 0 196608\nPROPID 33\n"
           "\nGUID 1702\nNAME Gleis\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 33555456\n";
}

struct TrainWorld : WalkingTestWorld {
    TrainWorld()
    {
        world.PrepareLevel(TypesText());
        world.SetDefaults(kTrack, {{14, 100}});
        world.SetDefaults(kLoco, {{14, 500}});
        world.SetDefaults(kWagon, {{14, 300}});
        planner().BuildPlanes(PATH_MASK_ALL);
    }
    CHandle* Loco(int32_t cx, int32_t cz) { return world.Create(kLoco, kOwner, cx, cz); }
    // The cast is unchecked, so the handle must exist and its type must carry the train behaviour.
    // That is why tests assert a created handle before they come here.
    static CPropertyTrain& Train(CHandle* h) { return *static_cast<CPropertyTrain*>(h->GetProperty(PROPERTY_TRAIN)); }
    // One step of the running game: each object ticks once with 100 ms.
    void Step() { world.TickCycle(100); }
    void Steps(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            Step();
    }
};

// Answers worked out by hand from the curve: Fixed(b*b*c/1000 - a*a*c/1000) / (d*1000).
TEST(Train, CurvesGiveThePinnedDistances)
{
    // Worked for the first row: 2400 * 2400 * 5 / 1000 = 28800 and 2300 * 2300 * 5 / 1000 = 26450.
    // The difference 2350 times 4096 over 4000 is 2406.4, cut to 2406. A slice wholly outside 0 to
    // 2400 has both ends clamped to the same point and so has length 0.
    struct Row {
        const char* name;
        int32_t a, b, c, d;
        Fixed distance;
    } rows[] = {
        {"top of the acceleration curve", 2300, 2400, 5, 4, 2406},
        {"second acceleration step", 0, 100, 5, 4, 51},
        {"cruising speed", 2200, 2300, 5, 4, 2304},
        {"braking from cruise", 0, 1500, 2, 1, 18432},
        {"below the curve clamps to 0", -200, -100, 5, 4, 0},
        {"beyond the curve clamps to its end", 2400, 2500, 5, 4, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CPropertyTrain::CurveDistance(row.a, row.b, row.c, row.d), row.distance) << row.name;
    // CurveTime goes from a speed back to a place on the braking curve. With factors 2 and 1 the
    // slice 1300 to 1400 is 2211 long and the slice 1400 to 1500 is 2375, so 2304 lies between
    // them. The braking distance 18432 equals the whole slice 0 to 1500, which is 4.5 cells.
    EXPECT_EQ(CPropertyTrain::CurveTime(2304), 1400);
    EXPECT_EQ(CPropertyTrain::CurveTime(0), 0);
    EXPECT_EQ(CPropertyTrain::CurveTime(1 << 20), 2400) << "faster than the curve: its end";
    EXPECT_EQ(CPropertyTrain::BrakingDistance(2304, 2, 1), 18432);
}

TEST(Train, EdgeFactorFadesOverFiveCellsBeyondTheMap)
{
    // The factor loses 0.2 for each cell beyond the edge: 2 cells give 1 - 2/5 = 0.6, and from 5
    // cells on it stays 0. The distance itself is not capped, as the row with 20 cells shows.
    struct Row {
        CPoint2D at;
        Fixed distance;
        float factor;
    } rows[] = {
        {{IntToFixed(10), IntToFixed(10)}, 0, 1.0f},
        {{-IntToFixed(2), IntToFixed(10)}, IntToFixed(2), 0.6f},
        {{IntToFixed(kTestMapSize + 5), IntToFixed(10)}, IntToFixed(5), 0.0f},
        {{IntToFixed(10), IntToFixed(kTestMapSize + 1)}, IntToFixed(1), 0.8f},
        {{IntToFixed(10), -IntToFixed(20)}, IntToFixed(20), 0.0f},
    };
    for (const Row& row : rows) {
        const Fixed e = CPropertyTrain::EdgeDistance(row.at, kTestMapSize, kTestMapSize);
        EXPECT_EQ(e, row.distance) << row.at.m_x << "," << row.at.m_z;
        EXPECT_NEAR(CPropertyTrain::EdgeFactor(e), row.factor, 1e-5f);
    }
}

TEST(Train, AcceleratesUpTheCurveThenKeepsCruisingSpeedWithItsWagons)
{
    TrainWorld w;
    CHandle* loco = w.Loco(10, 20);
    CHandle* wagon = w.world.Create(kWagon, kOwner, 8, 20);
    ASSERT_TRUE(loco && wagon);
    CPropertyTrain& train = TrainWorld::Train(loco);
    train.SetMotion(kForward | CPropertyTrain::TRAIN_ACCELERATING, 2400, kEast, 1, 0);
    // The link is made at both ends: the locomotive lists the wagon, and the wagon knows its
    // master.
    train.AddSlave(wagon->GetHID());
    TrainWorld::Train(wagon).MakeSlave(loco->GetHID());
    const Fixed locoX = loco->GetPosX();
    const Fixed wagonX = wagon->GetPosX();

    std::vector<Fixed> speeds;
    Fixed travelled = 0;
    // The speed is read after each step and is the distance that step covered, so the sum must
    // equal the change in position. The curve takes 24 steps of 100 ms; the two steps after it
    // show the speed being kept.
    for (int32_t i = 0; i < 26; ++i) {
        w.Step();
        speeds.push_back(train.GetGameSpeed());
        travelled += train.GetGameSpeed();
    }
    // Step i covers the curve slice from 100 * (i - 1) to 100 * i. Step 0 therefore lies before
    // the curve and moves nothing, step 1 covers 0 to 100 for 51, and step 23 covers 2200 to 2300
    // for 2304.
    EXPECT_EQ(speeds[0], 0);
    EXPECT_EQ(speeds[1], 51) << "the second step";
    EXPECT_EQ(speeds[23], 2304) << "the last step of the curve";
    EXPECT_EQ(speeds[25], 2304) << "cruising";
    EXPECT_EQ(train.GetStatus(), kForward) << "no longer accelerating";
    for (size_t i = 1; i < 24; ++i)
        EXPECT_GT(speeds[i], speeds[i - 1]) << "step " << i;
    EXPECT_EQ(loco->GetPosX() - locoX, travelled);
    EXPECT_EQ(wagon->GetPosX() - wagonX, travelled) << "the wagon moves by the master's offset";
    // Objects are created in the middle of their cell, hence the extra half cell of 2048. Travel
    // along x must leave z untouched.
    EXPECT_EQ(loco->GetPosZ(), IntToFixed(20) + 2048);

    // The message answers in two ways: the speed is the return value, and the direction is written
    // into the block's parameters, which start at 0 so that the 4096 can only come from the train.
    CMessageBlock ask(PMSG_TRAIN_GET_MOTION, {0, 0, 0});
    EXPECT_EQ(loco->SendMessage(ask), 2304);
    EXPECT_EQ(ask.Param(0), 4096);
    EXPECT_EQ(ask.Param(1), 0);
}

TEST(Train, BrakesToAStopAndSetsItsTriggerFlag)
{
    TrainWorld w;
    CHandle* loco = w.Loco(10, 20);
    ASSERT_TRUE(loco);
    CPropertyTrain& train = TrainWorld::Train(loco);
    // Cruising speed 2304 brakes from curve time 1500.
    train.SetMotion(kForward | CPropertyTrain::TRAIN_BRAKING, 1500, kEast, 1, 0);
    EXPECT_FALSE(w.hm().Players().HasTriggerFlag(loco->GetHID(), 0));
    const Fixed start = loco->GetPosX();
    int32_t steps = 0;
    Fixed last = INT32_MAX;
    // The limit of 40 keeps a train that never stops from hanging the test. The status is asked
    // again after the step because the stopping step sets the speed to 0 and is checked separately
    // below.
    while (train.GetStatus() != 0 && steps < 40) {
        w.Step();
        ++steps;
        if (train.GetStatus() != 0) {
            EXPECT_LT(train.GetGameSpeed(), last);
            last = train.GetGameSpeed();
        }
    }
    EXPECT_EQ(train.GetStatus(), 0);
    // From 1500 down to 0 there are 15 slices of 100. The last of them is still 81 long, so the
    // train goes on; the sixteenth step starts at 0, covers nothing and ends the run.
    EXPECT_EQ(steps, 16) << "the step at curve time 0 falls below 20";
    EXPECT_EQ(train.GetGameSpeed(), 0);
    EXPECT_TRUE(w.hm().Players().HasTriggerFlag(loco->GetHID(), 0));
    const Fixed stopped = loco->GetPosX();
    EXPECT_GT(stopped, start);
    EXPECT_LE(stopped - start, CPropertyTrain::BrakingDistance(2304, 2, 1)) << "within its braking distance";
    w.Steps(3);
    EXPECT_EQ(loco->GetPosX(), stopped);
    CMessageBlock ask(PMSG_TRAIN_GET_MOTION, {0, 0, 0});
    EXPECT_EQ(loco->SendMessage(ask), -1) << "wagons of a standing train are not redrawn";
}

TEST(Train, DestinationWithinBrakingDistanceHoldsIt)
{
    // At 2304 the check covers the train's cell and 4 steps of one cell ahead.
    struct Row {
        // Braking from 2304 takes 18432, or 4.5 cells, so from cell 10 the check reaches cells 10
        // to 14. Cell 15 is just too far, and cell 9 lies behind the train and is ignored.
        int32_t destX;
        bool holds;
    } rows[] = {{10, true}, {14, true}, {15, false}, {9, false}};
    for (const Row& row : rows) {
        TrainWorld w;
        CHandle* loco = w.Loco(10, 20);
        ASSERT_TRUE(loco);
        CPropertyTrain& train = TrainWorld::Train(loco);
        // Curve time 0 without the accelerating flag, plus a stored speed, puts the train straight
        // into cruising, so the first step already shows the check.
        train.SetMotion(kForward, 0, kEast, 1, 0);
        train.StoreGameSpeed(2304);
        train.SetDestination(row.destX, 20);
        const Fixed x = loco->GetPosX();
        w.Step();
        EXPECT_EQ(loco->GetPosX() == x, row.holds) << "destination " << row.destX;
        EXPECT_EQ((train.GetStatus() & CPropertyTrain::TRAIN_BRAKING) != 0, row.holds)
            << "destination " << row.destX << ": held, it brakes from the next step";
    }
}

TEST(Train, StopsMoreThanFifteenCellsBeyondTheEdgeAndFetchesSupplyOutside)
{
    TrainWorld w;
    CHandle* loco = w.Loco(kTestMapSize - 2, 20);
    ASSERT_TRUE(loco);
    CPropertyTrain& train = TrainWorld::Train(loco);
    train.SetMotion(kForward, 0, kEast, 1, 0);
    train.StoreGameSpeed(IntToFixed(1));
    // Selected beforehand, so that the deselection on leaving can be seen at all.
    w.hm().GetSelection().SelectHandle(loco, false);
    w.Step();
    EXPECT_EQ(train.GetOutsideStatus(), CPropertyTrain::TRAIN_INSIDE) << "on the edge cell";
    w.Step();
    EXPECT_EQ(train.GetOutsideStatus(), CPropertyTrain::TRAIN_LEFT_FORWARD);
    EXPECT_FALSE(loco->IsSelected()) << "a train leaving the map is deselected";
    // One cell per step takes the train from 0.5 to 15.5 cells beyond the edge in 15 steps. At
    // 14.5 it may still move, at 15.5 it is past the limit of 15 and stands for the rest.
    w.Steps(30);
    EXPECT_EQ(loco->GetPosX(), IntToFixed(kTestMapSize + 15) + 2048) << "the last step began 14.5 cells beyond";

    LogCapture log;
    EXPECT_EQ(loco->SendMessage(CMessageBlock(PMSG_TRAIN_START_GET_SUPPLY, {3000})), 0);
    EXPECT_TRUE(train.HasSupplyLoaded());
    EXPECT_TRUE(log.Contains("Starte StartGetSupply 3\n")) << log.All();
    // A second request while the first is running is refused with a log line and leaves the
    // counter at 3000, not 5000. The escape \374 is a single Latin-1 byte, so the text is compared
    // byte for byte.
    loco->SendMessage(CMessageBlock(PMSG_TRAIN_START_GET_SUPPLY, {5000}));
    EXPECT_TRUE(log.Contains("MsgStartGetSupply empfangen, aber wird nicht ausgef\374hrt\n"));
    EXPECT_EQ(train.GetTimeCounter(), 3000);
    // 30 steps of 100 ms use up exactly the 3000 of the counter.
    w.Steps(30);
    EXPECT_EQ(train.GetTimeCounter(), 1000) << "counted down and restarted at 1000";

    // Back in: it brakes to a stop inside the map and delivers.
    train.SetMotion(CPropertyTrain::TRAIN_MOVING | CPropertyTrain::TRAIN_BACKWARD | CPropertyTrain::TRAIN_BRAKING, 2400,
                    CPoint2D(-IntToFixed(1), 0), -1, 0);
    // The train is set down inside by hand instead of driving back. Braking from curve time 2400
    // takes 24 slices and one stopping step, so 30 steps are enough for it to stand.
    loco->SetPosition(CPoint3D(CPoint2D(IntToFixed(kTestMapSize - 10), IntToFixed(20)), 0), true, false);
    w.Steps(30);
    EXPECT_EQ(train.GetStatus(), 0);
    EXPECT_FALSE(train.HasSupplyLoaded()) << "delivered";
    EXPECT_EQ(train.GetOutsideStatus(), CPropertyTrain::TRAIN_INSIDE);
}

// The supply group of the player's nation (the demo's five soldiers nine cells south) is set
// down around the train when it stops inside the map with supply loaded.
TEST(Train, ItsSupplyArrivesForItsPlayerWhenItStopsInside)
{
    constexpr GUID kSupplySoldier = 5101;
    TrainWorld w;
    const std::filesystem::path folder = std::filesystem::current_path();
    // The defaults are loaded relative to the working directory, so it is switched to the source
    // root for this one call. It is put back before the assertion, because a failed ASSERT leaves
    // the test at once and would leave the changed directory to the tests that follow.
    std::filesystem::current_path(KORVANTH_SOURCE_DIR);
    const bool loaded = w.world.engine.LoadDefaultsUnits();
    std::filesystem::current_path(folder);
    ASSERT_TRUE(loaded);
    CHandle* loco = w.Loco(30, 20);
    ASSERT_TRUE(loco);
    auto soldiers = [&] {
        std::vector<CHandle*> found;
        // Walks the owner's slots directly, since free slots yield null and have to be skipped.
        for (int32_t slot = 0; slot < w.hm().Registry().GetCapacity(kOwner); ++slot)
            if (CHandle* h = w.hm().Registry().InSlot(kOwner, slot); h && h->GetTypeGUID() == kSupplySoldier)
                found.push_back(h);
        return found;
    };
    const size_t before = soldiers().size();
    CPropertyTrain& train = TrainWorld::Train(loco);
    // Curve time 300 is three slices and a stopping step, so the train stands after 4 of the 6
    // steps. Supply counts as loaded from the message on, so the delivery does not wait for the
    // 1000 ms to pass.
    train.SetMotion(CPropertyTrain::TRAIN_MOVING | CPropertyTrain::TRAIN_BACKWARD | CPropertyTrain::TRAIN_BRAKING, 300,
                    CPoint2D(-IntToFixed(1), 0), -1, 0);
    loco->SendMessage(CMessageBlock(PMSG_TRAIN_START_GET_SUPPLY, {1000}));
    LogCapture log;
    w.Steps(6);
    EXPECT_EQ(train.GetStatus(), 0);
    EXPECT_FALSE(train.HasSupplyLoaded());
    const std::vector<CHandle*> after = soldiers();
    ASSERT_EQ(after.size(), before + 5) << log.All();
    for (CHandle* soldier : after) {
        EXPECT_NEAR(soldier->GetPosZ(), loco->GetPosZ() + IntToFixed(9), 4096);
        EXPECT_NEAR(soldier->GetPosX(), loco->GetPosX(), IntToFixed(3));
    }
}

TEST(Train, BlocksTheCellsAheadAndFreesThoseBehind)
{
    TrainWorld w;
    CHandle* loco = w.Loco(20, 20);
    ASSERT_TRUE(loco);
    CPropertyTrain& train = TrainWorld::Train(loco);
    // Cell 9 is blocked by hand one cell beyond the last one given back. Clearing a single cell
    // too many would free it and fail the check below.
    w.Block(9, 20);
    train.SetMotion(kForward, 0, kEast, 1, 0);
    train.StoreGameSpeed(IntToFixed(1));
    w.Step();
    // Now in cell 21: 23 taken, 10 given back.
    EXPECT_TRUE(w.planner().GetCellCost(23, 20, 0) != 0);
    EXPECT_TRUE(w.planner().GetCellCost(10, 20, 0) == 0);
    EXPECT_TRUE(w.planner().GetCellCost(9, 20, 0) != 0) << "the cell it passed before this run stays";
}

TEST(Train, TrackCheckLogsWhereTheTrackEnds)
{
    TrainWorld w;
    CHandle* loco = w.Loco(10, 20);
    // The track ends at cell 14, the last one within the 4.5 cells of braking distance, so the
    // first cell reported without track is 15.
    for (int32_t x = 10; x <= 14; ++x)
        ASSERT_TRUE(w.world.Create(kTrack, kOwner, x, 20, CREATE_COUNTS_FOR_PLAYER)) << "finished";
    ASSERT_TRUE(loco);
    CPropertyTrain& train = TrainWorld::Train(loco);
    train.SetMotion(kForward, 0, kEast, 1, 0);
    train.StoreGameSpeed(2304);
    LogCapture log;
    const Fixed x = loco->GetPosX();
    w.Step();
    EXPECT_TRUE(log.Contains("Stop, no more tracks found on 15 20\n")) << log.All();
    EXPECT_EQ(loco->GetPosX(), x + 2304) << "the end of the track does not stop it";
}

TEST(Train, SavedMidRunGoesOnAlike)
{
    TrainWorld a;
    CHandle* locoA = a.Loco(10, 20);
    ASSERT_TRUE(locoA);
    TrainWorld::Train(locoA).SetMotion(kForward | CPropertyTrain::TRAIN_ACCELERATING, 2400, kEast, 1, 0);
    a.Steps(7);
    const std::string saved = SaveObject(TrainWorld::Train(locoA));

    TrainWorld b;
    CHandle* locoB = b.Loco(10, 20);
    ASSERT_TRUE(locoB);
    ASSERT_TRUE(LoadObject(saved, TrainWorld::Train(locoB)));
    // The train's saved text does not bring the locomotive to its place, so the position is copied
    // separately.
    locoB->SetPosition(locoA->GetPos(), true, false);
    EXPECT_EQ(SaveObject(TrainWorld::Train(locoB)), saved) << "every member read back";
    // With the 7 steps before saving this makes 32, past the 24 of the curve. The loaded train has
    // to finish accelerating by itself and reach cruising like the other one.
    a.Steps(25);
    b.Steps(25);
    EXPECT_EQ(locoB->GetPosX(), locoA->GetPosX());
    EXPECT_EQ(TrainWorld::Train(locoB).GetGameSpeed(), TrainWorld::Train(locoA).GetGameSpeed());
    EXPECT_EQ(TrainWorld::Train(locoB).GetStatus(), kForward);
}

// The forward, backward and stop commands: from rest up the curve, braking once the
// destination is within the braking distance, halting by it with the trigger flag set.
struct CommandedTrain {
    TrainWorld w;
    CHandle* loco = nullptr;
    CHandle* wagon = nullptr;
    // A locomotive facing east in (10, 20) with its wagon two cells behind.
    CommandedTrain()
    {
        loco = w.Loco(10, 20);
        wagon = w.world.Create(kWagon, kOwner, 8, 20);
        // A constructor cannot use ASSERT, so a failed creation leaves the pointers as they are
        // and each test asserts both before using them.
        if (!loco || !wagon)
            return;
        loco->SetDirection(0);
        TrainWorld::Train(loco).AddSlave(wagon->GetHID());
        TrainWorld::Train(wagon).MakeSlave(loco->GetHID());
    }
    CPropertyTrain& Train() const { return TrainWorld::Train(loco); }
    // Steps until it stands; the number of steps (limit + 1 when it never stopped).
    int32_t RunUntilStopped(int32_t limit)
    {
        for (int32_t i = 1; i <= limit; ++i) {
            w.Step();
            if (Train().GetStatus() == 0)
                return i;
        }
        return limit + 1;
    }
    bool Arrived() { return w.hm().Players().HasTriggerFlag(loco->GetHID(), 0); }
    // The flag stays set after an arrival, so it is cleared between two journeys or the second
    // arrival would seem to have happened already.
    void ClearArrived() { w.hm().Players().SetTriggerFlag(loco->GetHID(), 0, false); }
};

TEST(Train, CommandsRunItToItsDestinationAndBackWithItsWagon)
{
    struct Row {
        const char* name;
        int32_t message;
        int32_t toX, toZ;
        int32_t stopsFrom, stopsTo;
    } rows[] = {
        {"forward to a cell on the track", PMSG_TRAIN_FORWARD, 30, 20, 29, 31},
        {"forward to a cell beside the track: the track's cell level with it", PMSG_TRAIN_FORWARD, 40, 26, 39, 41},
        {"backward to a cell behind", PMSG_TRAIN_BACKWARD, -1, -1, 0, 0},
    };
    // The backward row uses its own cells 30 and 16, so its numbers in the table are only fillers.
    // The row to (40, 26) must stop level with x 40 while z stays 20.
    for (const Row& row : rows) {
        CommandedTrain t;
        ASSERT_TRUE(t.loco && t.wagon);
        if (row.message == PMSG_TRAIN_BACKWARD) {
            // First forward to 30, then back to 16.
            t.loco->SendMessage(CMessageBlock(PMSG_TRAIN_FORWARD, {30, 20}));
            ASSERT_LE(t.RunUntilStopped(200), 200) << row.name;
            t.ClearArrived();
            t.loco->SendMessage(CMessageBlock(PMSG_TRAIN_BACKWARD, {16, 20}));
            EXPECT_EQ(t.Train().GetStatus(),
                      CPropertyTrain::TRAIN_ACCELERATING | CPropertyTrain::TRAIN_MOVING | CPropertyTrain::TRAIN_BACKWARD);
            const Fixed before = t.loco->GetPosX();
            // The first step up the curve has speed 0, so a single step would not yet show which
            // way the train runs.
            t.w.Steps(3);
            EXPECT_LT(t.loco->GetPosX(), before) << row.name << ": it runs west";
            ASSERT_LE(t.RunUntilStopped(200), 200) << row.name;
            EXPECT_NEAR(FixedToInt(t.loco->GetPosX()), 16, 1) << row.name;
        } else {
            t.loco->SendMessage(CMessageBlock(row.message, {row.toX, row.toZ}));
            EXPECT_FALSE(t.Arrived());
            EXPECT_EQ(t.Train().GetStatus(),
                      CPropertyTrain::TRAIN_ACCELERATING | CPropertyTrain::TRAIN_MOVING | CPropertyTrain::TRAIN_FORWARD);
            ASSERT_LE(t.RunUntilStopped(200), 200) << row.name;
            const int32_t x = FixedToInt(t.loco->GetPosX());
            EXPECT_GE(x, row.stopsFrom) << row.name;
            EXPECT_LE(x, row.stopsTo) << row.name;
        }
        EXPECT_EQ(FixedToInt(t.loco->GetPosZ()), 20) << row.name << ": on its track";
        EXPECT_TRUE(t.Arrived()) << row.name;
        EXPECT_EQ(t.Train().GetGameSpeed(), 0) << row.name;
        EXPECT_EQ(t.loco->GetPosX() - t.wagon->GetPosX(), IntToFixed(2)) << row.name << ": the wagon kept its place";
        const Fixed stood = t.loco->GetPosX();
        t.w.Steps(5);
        EXPECT_EQ(t.loco->GetPosX(), stood) << row.name << ": it stays";
    }
}

TEST(Train, StopCommandBrakesAndACommandTheOtherWayWaits)
{
    CommandedTrain t;
    ASSERT_TRUE(t.loco && t.wagon);
    t.loco->SendMessage(CMessageBlock(PMSG_TRAIN_FORWARD, {}));
    t.w.Steps(30);
    ASSERT_EQ(t.Train().GetGameSpeed(), 2304) << "cruising, no destination";
    t.loco->SendMessage(CMessageBlock(PMSG_TRAIN_BACKWARD, {5, 20}));
    EXPECT_TRUE(t.Train().GetStatus() & CPropertyTrain::TRAIN_FORWARD) << "a moving train does not turn round";
    const Fixed at = t.loco->GetPosX();
    // Despite its name this message is the stop command: the train begins to brake and halts with
    // its flag set.
    t.loco->SendMessage(CMessageBlock(PMSG_TRAIN_NOOP3, {}));
    EXPECT_TRUE(t.Train().GetStatus() & CPropertyTrain::TRAIN_BRAKING);
    ASSERT_LE(t.RunUntilStopped(40), 40);
    EXPECT_TRUE(t.Arrived());
    EXPECT_GT(t.loco->GetPosX(), at);
    // One cruising step of 2304 is allowed on top of the braking distance.
    EXPECT_LE(t.loco->GetPosX() - at, CPropertyTrain::BrakingDistance(2304, 2, 1) + 2304);
    // Standing, the other way is taken.
    t.loco->SendMessage(CMessageBlock(PMSG_TRAIN_BACKWARD, {}));
    EXPECT_TRUE(t.Train().GetStatus() & CPropertyTrain::TRAIN_BACKWARD);
}

TEST(Train, ACommandGoesTheWayItFacesWhenNoTrackDirectionIsSaved)
{
    struct Row {
        Fixed facing;
        int32_t dx, dz;
    } rows[] = {{0, 1, 0}, {FIXED_DEGREES_90, 0, 1}, {-FIXED_DEGREES_90, 0, -1}, {FIXED_DEGREES_180, -1, 0},
                {45 * 4096, 1, 1}};
    for (const Row& row : rows) {
        TrainWorld w;
        CHandle* loco = w.Loco(30, 30);
        ASSERT_TRUE(loco);
        loco->SetDirection(row.facing);
        // A copy taken before the run, as the start to measure from. Only the sign of the movement
        // is compared, so the speed reached in 10 steps does not matter.
        const CPoint3D from = loco->GetPos();
        loco->SendMessage(CMessageBlock(PMSG_TRAIN_FORWARD, {}));
        w.Steps(10);
        const Fixed mx = loco->GetPosX() - from.m_x, mz = loco->GetPosZ() - from.m_z;
        EXPECT_EQ(mx > 0 ? 1 : (mx < 0 ? -1 : 0), row.dx) << row.facing / 4096;
        EXPECT_EQ(mz > 0 ? 1 : (mz < 0 ? -1 : 0), row.dz) << row.facing / 4096;
    }
}

} // namespace train_test
