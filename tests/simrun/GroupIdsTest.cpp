// Unit group ids are saved state: a game started after another in the same process (a second
// level from the menu, a replay after a game) must hand out the very ids and reach the very
// checksums of a game that has the process to itself.
#include "SimRun.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "path/GroupManager.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace {

constexpr int32_t kGroupRunSteps = 600;
constexpr uint32_t kGroupRunSeed = 3;

struct GroupRun {
    std::vector<std::string> checksums;
    std::string savegame;
    int32_t groupsMade = 0;
};

// The counter as the savegame holds it: the ids handed out so far.
int32_t SavedNextGroupID(const std::string& text)
{
    const std::string tag = "<m_NextGroupID>";
    const size_t at = text.find(tag);
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + tag.size()));
}

GroupRun RunGroupGame()
{
    GroupRun result;
    SimRunOptions options;
    options.level = "riverford";
    options.steps = kGroupRunSteps;
    options.randomCommands = true;
    options.seed = kGroupRunSeed;
    CSimRun run;
    EXPECT_TRUE(run.Start(options));
    if (!run.GetGame())
        return result;
    while (run.GetStep() < kGroupRunSteps) {
        run.Step();
        if (run.GetStep() % CSimRun::REPORT_INTERVAL == 0)
            result.checksums.push_back(run.ChecksumLines());
    }
    result.savegame = run.SavegameText();
    result.groupsMade = SavedNextGroupID(result.savegame);
    return result;
}

class GroupIds : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path folder = m_Scratch.Absolute();
        std::filesystem::create_directory_symlink(std::filesystem::path(KORVANTH_SOURCE_DIR) / "data", folder / "data");
        std::filesystem::create_symlink(std::filesystem::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma",
                                        folder / "kvt0.qma");
        m_InFolder = std::make_unique<ScopedWorkingFolder>(folder);
        ResourceArchive().SetFolder(folder.string());
        ResourceArchive().Mount("kvt");
    }
    void TearDown() override
    {
        ResourceArchive().SetFolder("");
        m_InFolder.reset();
    }

    ScratchFolder m_Scratch{"group_ids"};
    std::unique_ptr<ScopedWorkingFolder> m_InFolder;
};

} // namespace

TEST_F(GroupIds, TwoGamesOneAfterTheOtherInOneProcessHandOutTheSameIds)
{
    const GroupRun first = RunGroupGame();
    ASSERT_GE(first.groupsMade, 1) << "the random walk orders made no group";
    const GroupRun second = RunGroupGame();
    EXPECT_EQ(second.groupsMade, first.groupsMade);
    EXPECT_EQ(second.checksums, first.checksums);
    // The group records too: ids, members, targets.
    EXPECT_EQ(second.savegame, first.savegame);
}

TEST_F(GroupIds, TwoGamesSideBySideKeepTheirGroupsApart)
{
    SimRunOptions options;
    options.level = "riverford";
    options.randomCommands = true;
    options.seed = kGroupRunSeed;
    CSimRun a;
    CSimRun b;
    ASSERT_TRUE(a.Start(options));
    ASSERT_TRUE(b.Start(options));
    CGroupManager& groupsA = a.GetGame()->GetHandleManager()->GetGroupManager();
    CGroupManager& groupsB = b.GetGame()->GetHandleManager()->GetGroupManager();
    EXPECT_NE(&groupsA, &groupsB);
    // Only the first game runs: the second one's groups and counter stay untouched.
    while (a.GetStep() < kGroupRunSteps)
        a.Step();
    EXPECT_GE(SavedNextGroupID(a.SavegameText()), 1);
    EXPECT_EQ(SavedNextGroupID(b.SavegameText()), 0);
    EXPECT_EQ(groupsB.GetGroupCount(), 0);
}
