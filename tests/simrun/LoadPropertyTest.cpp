// The property behind savegames, rejoins and replays: for any seed and any step of saving, the
// game loaded from the savegame goes on exactly like the one that was not interrupted, to the
// last member of its savegame. Eight seeds, each saved early (between the two calls of a tick
// cycle), in the middle, just before a random command and while units walk.
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include "support/TestPaths.h"

namespace {
namespace fs = std::filesystem;

constexpr int32_t kPropertySteps = 3000;
constexpr int32_t kEarlyStep = 101;
constexpr int32_t kMiddleStep = kPropertySteps / 2;
// The later two are looked for from these steps on.
constexpr int32_t kCommandFrom = 2000;
constexpr int32_t kWalkFrom = 700;

bool AnyPlayerUnitWalks(CSimRun& run)
{
    CHandleManager& hm = *run.GetGame()->GetHandleManager();
    for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list)
        for (HID hid = hm.GetFirstHIDOfList(list); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
            if (const CHandle* h = hm.GetHandle(hid, false); h && h->HasStatus(STATUS_MOVE))
                return true;
    return false;
}

class LoadProperty : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override
    {
        m_Folder = std::make_unique<DemoDataFolder>("load_property_" + std::to_string(GetParam()));
    }
    void TearDown() override
    {
        m_Folder.reset();
    }

    std::unique_ptr<DemoDataFolder> m_Folder;
};
} // namespace

// The sanitizer build checks memory, at several times the cost per step; the property is the
// GCC build's to check, and scripts/determinism-check compares the other builds' lines with it.
#if defined(__SANITIZE_ADDRESS__)
#define KORVANTH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANTH_SANITIZED 1
#endif
#endif

TEST_P(LoadProperty, ALoadedGameGoesOnLikeTheUninterruptedOne)
{
#ifdef KORVANTH_SANITIZED
    GTEST_SKIP() << "run by the build without sanitizers";
#endif
    SimRunOptions options;
    options.level = "riverford";
    options.steps = kPropertySteps;
    options.randomCommands = true;
    options.seed = GetParam();

    // The steps to save at: the game itself says when a command comes and when units walk.
    int32_t beforeCommand = -1;
    int32_t midWalk = -1;
    {
        CSimRun probe;
        ASSERT_TRUE(probe.Start(options));
        while (probe.GetStep() < kPropertySteps && (beforeCommand < 0 || midWalk < 0)) {
            if (beforeCommand < 0 && probe.GetStep() >= kCommandFrom && probe.IssuesRandomCommandNext())
                beforeCommand = probe.GetStep();
            probe.Step();
            if (midWalk < 0 && probe.GetStep() >= kWalkFrom && AnyPlayerUnitWalks(probe))
                midWalk = probe.GetStep();
        }
    }
    ASSERT_GE(beforeCommand, kCommandFrom);
    ASSERT_GE(midWalk, kWalkFrom);

    for (const int32_t saveStep : {kEarlyStep, kMiddleStep, beforeCommand, midWalk}) {
        SCOPED_TRACE("saved at step " + std::to_string(saveStep));
        options.compareLoad = saveStep;
        std::ostringstream out;
        EXPECT_EQ(CSimRun::RunCompareLoad(options, "compare.sav", out), 0) << out.str();
        EXPECT_EQ(out.str(), "same to step " + std::to_string(kPropertySteps) + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(EightSeeds, LoadProperty, ::testing::Values(1u, 2u, 3u, 5u, 7u, 11u, 13u, 42u));
