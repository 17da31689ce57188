// A headless game of the castle level's computer player: it lays its castle template out, learns
// its nation's tower right in its keep and puts the template's tower, with the stairs the
// template names, on its standing wall.
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {
namespace fs = std::filesystem;

std::string RunCastleGame(const ScratchFolder& folder, const std::string& args)
{
    const std::string tool = std::string(KORVANTH_BINARY_DIR) + "/tools/simrun/korvanth-simrun";
    const std::string command = "cd '" + folder.Absolute().string() + "' && '" + tool + "' " + args + " --log-stderr 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}
} // namespace

TEST(ComputerCastleRun, TheComputerPlayerLearnsItsTowerRightAndPutsTheTemplatesTowerOnItsWall)
{
    const fs::path archive = fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma";
    if (!fs::exists(archive))
        GTEST_SKIP() << "the demo archive is not built";
    ScratchFolder folder("computer-castle");
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder.Absolute() / "data");
    fs::create_symlink(archive, folder.Absolute() / "kvt0.qma");
    // The east's computer player is of the second nation: its right is 9580, its tower 2790.
    const std::string log = RunCastleGame(folder, "--level burgtal --ai 1 --steps 5000");
    const size_t laid = log.find("Burgvorlage 0 auf Bauplatz 1");
    const size_t right = log.find("Upgrade GUID 9580 wird ausgef");
    const size_t tower = log.find("Turm 2790 im Bau auf Burgfeld 4/2 von Bauplatz 1");
    ASSERT_NE(laid, std::string::npos) << log.substr(0, 4000);
    ASSERT_NE(right, std::string::npos);
    ASSERT_NE(tower, std::string::npos);
    EXPECT_LT(right, tower) << "the tower only once the right is learnt";
    EXPECT_NE(log.find("Treppe 2810 im Bau auf Burgfeld 4/2 von Bauplatz 1", tower), std::string::npos)
        << "the stairs the template names";
    EXPECT_EQ(log.find("Turm 1790 im Bau"), std::string::npos) << "no tower of the first nation";
    EXPECT_EQ(log.find("Upgrade GUID 9580 wird ausgef", right + 1), std::string::npos) << "the right learnt once";
}
