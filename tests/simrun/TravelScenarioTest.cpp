// Units beyond walking on the demo level, saved and loaded: a rider walking to his horse, just
// mounted and riding off; a scout swimming across the river and diving in it. Each
// time the loaded game goes on exactly like the uninterrupted one, to the last member of the
// savegame.
#include "SimRun.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace travel_scenario {

namespace fs = std::filesystem;

// Both tests put objects of these types on a running level, order them about by message and step
// the game to the wanted moment before saving it. A second CSimRun in the same process then loads
// that file. The pair is compared three times: by checksums right after the load, by a search for
// divergence up to a later step, and by the full savegame text at the end. The comparison moves
// the first game on as well, so whatever is asked about the saved moment has to be asked before
// it.
constexpr GUID kRider = 5108;
constexpr GUID kHorse = 5502;
constexpr GUID kScout = 5109;
constexpr int32_t kWest = 0;
constexpr int32_t kCellWorld = 128;
// Counted from the step of saving, not from the start of the game: a save at step 200 is compared
// up to step 260.
constexpr int32_t kTravelStepsAfterLoad = 60;

// The pointer comes straight from CreateHandle, so callers check it before they give orders.
CHandle* Put(CHandleManager& hm, GUID guid, int32_t cx, int32_t cz)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION;
    request.guid = guid;
    request.handleList = kWest;
    request.color = kWest;
    // The half cell puts the object in the middle of its cell: cell 24 becomes 24.5 * 128 = 3136.
    request.position = Vector3((static_cast<float>(cx) + 0.5f) * kCellWorld, 0.0f, (static_cast<float>(cz) + 0.5f) * kCellWorld);
    return hm.CreateHandle(request, "");
}

TEST(TravelScenario, SavedWhileMountingOrRidingTheLoadedGameGoesOnAlike)
{
    ScratchFolder scratch{"riding_scenario"};
    const fs::path folder = scratch.Absolute();
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data");
    fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma");
    // The savegames have bare file names, so the working folder decides that they land in the
    // scratch folder.
    ScopedWorkingFolder inFolder(folder);
    ResourceArchive().SetFolder(folder.string());
    ASSERT_EQ(ResourceArchive().Mount("kvt"), CResourceArchive::MOUNT_OK);

    struct Case {
        const char* name;
        // 0: save while he walks to the horse; 1: just mounted; 2: riding off.
        int32_t moment;
    };
    // The moments build on each other: 0 saves after a single step, 1 first waits for the mount,
    // and 2 waits for the mount and then rides ten steps.
    const Case cases[] = {{"walking to the horse", 0}, {"just mounted", 1}, {"riding", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRunOptions options;
        options.level = "riverford";
        // Only a bound. The test calls Step() itself and stays far below it.
        options.steps = 100000;
        CSimRun whole;
        ASSERT_TRUE(whole.Start(options));
        CHandleManager& hm = *whole.GetGame()->GetHandleManager();
        CHandle* rider = Put(hm, kRider, 24, 50);
        CHandle* horse = Put(hm, kHorse, 28, 50);
        ASSERT_TRUE(rider && horse);
        // The loaded game has objects of its own, so the rider is found there by his id and not by
        // this pointer.
        const HID riderHid = rider->GetHID();
        ASSERT_TRUE(rider->IssueOrder(COrder(CMessageBlock(PMSG_RIDING_MOUNT, {horse->GetHID()}))));
        whole.Step();
        if (c.moment >= 1) {
            // The bound keeps a rider who never mounts from hanging the test; the check after the
            // loop tells the two ways out apart.
            for (int32_t s = 0; s < 400 && !rider->HasStatus(STATUS_ISMOUNTED); ++s)
                whole.Step();
            ASSERT_TRUE(rider->HasStatus(STATUS_ISMOUNTED));
        }
        // The order goes to the rider, but the movement is looked for on the horse. His x is kept
        // and only the second coordinate changes, from cell 50 to 70.
        if (c.moment == 2) {
            ASSERT_TRUE(rider->IssueOrder(COrder(CMessageBlock(
                PMSG_PTTOPT_FINDTO, {rider->GetPosX(), IntToFixed(70), 0, walking::NO_DIRECTION, 5, walking::WALKFLAG_OWN}))));
            for (int32_t s = 0; s < 10; ++s)
                whole.Step();
            EXPECT_TRUE(horse->HasStatus(STATUS_MOVE)) << "the horse carries him off";
        }
        ASSERT_TRUE(whole.Save("riding.sav"));

        SimRunOptions loadOptions;
        loadOptions.load = "riding.sav";
        loadOptions.steps = whole.GetStep() + kTravelStepsAfterLoad;
        CSimRun loaded;
        ASSERT_TRUE(loaded.Start(loadOptions)) << "a savegame with a rider must load";
        ASSERT_EQ(loaded.GetStep(), whole.GetStep());
        // Compared before either game steps on, so a difference here comes from saving or loading
        // and not from play.
        EXPECT_EQ(loaded.ListChecksums(), whole.ListChecksums());
        // A negative step means that no difference was found.
        const SimRunDivergence divergence = CSimRun::FindDivergence(whole, loaded, loadOptions.steps, true);
        EXPECT_LT(divergence.step, 0) << divergence.Line();
        std::string member, a, b;
        EXPECT_FALSE(FirstArchiveDifference(whole.SavegameText(), loaded.SavegameText(), member, a, b))
            << "to the last member: " << member << " " << a << " / " << b;
        // The rider sits on the horse in the end whichever moment was saved.
        const CHandle* after = loaded.GetGame()->GetHandleManager()->GetHandle(riderHid, false);
        ASSERT_NE(after, nullptr);
        // For the first case this asks more than the others: he was saved on foot and has to mount
        // within the 60 steps after the load.
        EXPECT_TRUE(after->HasStatus(STATUS_ISMOUNTED));
        // The next case uses the same file name and must not find this one's savegame.
        fs::remove("riding.sav");
    }
    ResourceArchive().SetFolder("");
}

// The loaded game beside the whole one, both stepped on: the same to the last member.
void ExpectLoadGoesOnAlike(CSimRun& whole, int32_t steps)
{
    // A failed ASSERT leaves only this function, so the calling test still goes on to its next
    // round.
    ASSERT_TRUE(whole.Save("scenario.sav"));
    SimRunOptions loadOptions;
    loadOptions.load = "scenario.sav";
    loadOptions.steps = whole.GetStep() + steps;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions));
    ASSERT_EQ(loaded.GetStep(), whole.GetStep());
    EXPECT_EQ(loaded.ListChecksums(), whole.ListChecksums());
    const SimRunDivergence divergence = CSimRun::FindDivergence(whole, loaded, loadOptions.steps, true);
    EXPECT_LT(divergence.step, 0) << divergence.Line();
    std::string member, a, b;
    EXPECT_FALSE(FirstArchiveDifference(whole.SavegameText(), loaded.SavegameText(), member, a, b))
        << "to the last member: " << member << " " << a << " / " << b;
    fs::remove("scenario.sav");
}

TEST(TravelScenario, SavedWhileSwimmingOrDivingTheLoadedGameGoesOnAlike)
{
    ScratchFolder scratch{"swimming_scenario"};
    const fs::path folder = scratch.Absolute();
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data");
    fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma");
    ScopedWorkingFolder inFolder(folder);
    ResourceArchive().SetFolder(folder.string());
    ASSERT_EQ(ResourceArchive().Mount("kvt"), CResourceArchive::MOUNT_OK);

    // Each round starts a new game, and the diving round has to swim first.
    for (const bool diving : {false, true}) {
        SCOPED_TRACE(diving ? "diving" : "swimming");
        SimRunOptions options;
        options.level = "riverford";
        options.steps = 100000;
        CSimRun whole;
        ASSERT_TRUE(whole.Start(options));
        CHandleManager& hm = *whole.GetGame()->GetHandleManager();
        // The river lies between cell 57 and the target at cell 74 in the same row.
        CHandle* scout = Put(hm, kScout, 57, 50);
        ASSERT_NE(scout, nullptr);
        ASSERT_TRUE(scout->IssueOrder(COrder(CMessageBlock(
            PMSG_PTTOPT_FINDTO, {IntToFixed(74), IntToFixed(50), 0, walking::NO_DIRECTION, 5, walking::WALKFLAG_OWN}))));
        for (int32_t s = 0; s < 600 && !scout->HasStatus(STATUS_SWIMMING); ++s)
            whole.Step();
        ASSERT_TRUE(scout->HasStatus(STATUS_SWIMMING)) << "he swims the river";
        if (diving) {
            // Swimming in the deep river: the first cell of the divers' plane takes the dive.
            for (int32_t s = 0; s < 200 && !scout->HasStatus(STATUS_DIVING); ++s) {
                // Sent again before each step, because a cell that is not deep enough does not
                // take the dive.
                scout->SendMessage(CMessageBlock(PMSG_DIVING_DIVE, {}));
                whole.Step();
            }
            ASSERT_TRUE(scout->HasStatus(STATUS_DIVING));
            EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {})), PATH_PLANE_DIVING)
                << "he walks under the water";
            // Two more steps put the save inside the dive, not on the step that began it.
            whole.Step();
            whole.Step();
        } else {
            for (int32_t s = 0; s < 4; ++s)
                whole.Step();
        }
        ExpectLoadGoesOnAlike(whole, kTravelStepsAfterLoad);
    }
    ResourceArchive().SetFolder("");
}

} // namespace travel_scenario
