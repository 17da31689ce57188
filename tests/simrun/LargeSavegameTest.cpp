// A large game saves, loads and goes on exactly like the uninterrupted one: 4,000 soldiers on
// the demo level, all walking across the river when saved (every walker writes its whole
// window of planned steps, some 1,700 elements, more than two million in all).
#include "objects/HandleManagerWorld.h"
#include "SimRun.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "path/PathPlanner.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {
namespace fs = std::filesystem;

constexpr GUID kLargeGameSoldier = 5101;
constexpr int32_t kLargeGameUnits = 4000;
constexpr int32_t kWalkBeforeSave = 6;
constexpr int32_t kLargeStepsAfterLoad = 4;

// One soldier a free cell, taken in a fixed scatter over the map, each ordered to the mirror
// point of its cell across the river; the number placed.
int32_t PlaceWalkers(CGameEngine& game, int32_t count)
{
    CHandleManager& hm = *game.GetHandleManager();
    const PathPlanner& planner = *hm.World().GetPathPlanner();
    const int32_t width = hm.GetLevelXSize(), depth = hm.GetLevelZSize();
    const int32_t cells = width * depth;
    int32_t placed = 0;
    // An odd step through all cells visits each once.
    for (int32_t i = 0; i < cells && placed < count; ++i) {
        const int32_t cell = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % cells);
        const int32_t x = cell % width, z = cell / width;
        if (planner.GetCellCost(x, z, 0) != 0)
            continue;
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION;
        request.guid = kLargeGameSoldier;
        request.handleList = placed % HANDLE_LIST_PLAYER_COUNT;
        request.position = Vector3(static_cast<float>((x * 2 + 1) * hm.GetTileSize(0)) / 2, 0.0f,
                                   static_cast<float>((z * 2 + 1) * hm.GetTileSize(2)) / 2);
        CHandle* h = hm.CreateHandle(request, "");
        if (!h)
            continue;
        const Fixed goalX = IntToFixed(width) - h->GetPosX();
        h->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO,
                                           {goalX, h->GetPosZ(), 0, walking::NO_DIRECTION, 5, walking::WALKFLAG_OWN})));
        ++placed;
    }
    return placed;
}

int32_t WalkingSoldiers(CGameEngine& game)
{
    CHandleManager& hm = *game.GetHandleManager();
    int32_t walking = 0;
    for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list)
        for (HID hid = hm.GetFirstHIDOfList(list); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
            if (const CHandle* h = hm.GetHandle(hid, false); h && h->HasStatus(STATUS_MOVE))
                ++walking;
    return walking;
}

// The sanitizer build checks memory at several times the cost per step and element; the
// property is the GCC build's to check, as for the other save-and-load properties.
#if defined(__SANITIZE_ADDRESS__)
#define KORVANTH_LARGE_GAME_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANTH_LARGE_GAME_SANITIZED 1
#endif
#endif

KORVANTH_LONG_TEST(LargeSavegame, FourThousandWalkersSaveLoadAndGoOnIdentically);
TEST(LargeSavegame, FourThousandWalkersSaveLoadAndGoOnIdentically)
{
#ifdef KORVANTH_LARGE_GAME_SANITIZED
    GTEST_SKIP() << "run by the build without sanitizers";
#endif
    ScratchFolder scratch{"large_savegame"};
    const fs::path folder = scratch.Absolute();
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data");
    fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma");
    ScopedWorkingFolder inFolder(folder);
    ResourceArchive().SetFolder(folder.string());
    ASSERT_EQ(ResourceArchive().Mount("kvt"), CResourceArchive::MOUNT_OK);

    SimRunOptions options;
    options.level = "riverford";
    options.steps = kWalkBeforeSave + kLargeStepsAfterLoad;
    CSimRun whole;
    ASSERT_TRUE(whole.Start(options));
    ASSERT_EQ(PlaceWalkers(*whole.GetGame(), kLargeGameUnits), kLargeGameUnits);
    for (int32_t s = 0; s < kWalkBeforeSave; ++s)
        whole.Step();
    EXPECT_GT(WalkingSoldiers(*whole.GetGame()), kLargeGameUnits * 3 / 4);
    ASSERT_TRUE(whole.Save("large.sav"));

    SimRunOptions loadOptions;
    loadOptions.load = "large.sav";
    loadOptions.steps = options.steps;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions)) << "the savegame of a large game must load";
    ASSERT_EQ(loaded.GetStep(), whole.GetStep());
    EXPECT_EQ(loaded.ListChecksums(), whole.ListChecksums());
    const SimRunDivergence divergence = CSimRun::FindDivergence(whole, loaded, options.steps, true);
    EXPECT_LT(divergence.step, 0) << divergence.Line();
    EXPECT_EQ(loaded.GetStep(), options.steps);
    ResourceArchive().SetFolder("");
}

} // namespace
