// The simulation tool as a user meets it: a folder without the demo archive is refused with a
// message, and the log goes to a file or, with --log-stderr, to standard error.
#include "core/MemFile.h"
#include "game/LevelInfo.h"
#include "objects/CommandRecordHeader.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include "support/TestPaths.h"

namespace {
// Runs the simulation tool as a separate process inside a scratch folder and judges it by its exit
// status and the text it prints. The folder has to be furnished first, with links to the data and,
// where wanted, the archive, and with the record files, because the tool is started with that
// folder as its working directory. Records are built in memory from a game description and written
// out as bytes.
struct ToolResult {
    // Stays -1 if the process can't be started, otherwise holds what pclose returns. That is a
    // wait status, not the plain exit code: on Linux an exit code of 1 reads as 256, so compare it
    // only with 0.
    int status = -1;
    std::string output;  // standard output and standard error together
};

ToolResult RunSimTool(const ScratchFolder& folder, const std::string& args)
{
    const std::string tool = std::string(KORVANTH_BINARY_DIR) + "/tools/simrun/korvanth-simrun";
    // The && keeps the tool from running in the wrong folder if cd fails. The paths are quoted to
    // survive spaces, while args is left bare so that the shell splits it into separate options.
    const std::string command = "cd '" + folder.Absolute().string() + "' && '" + tool + "' " + args + " 2>&1";
    ToolResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    // Reads until the tool closes its end, before pclose waits for it; a tool blocked on a full
    // pipe would otherwise never finish. The buffer has no terminating zero, so the length n goes
    // along.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    result.status = pclose(pipe);
    return result;
}

// With archive false the folder still gets the data link, so the archive is the one thing it
// lacks.
void LinkData(const ScratchFolder& folder, bool archive)
{
    namespace fs = std::filesystem;
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder.Absolute() / "data");
    if (archive)
        fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder.Absolute() / "kvt0.qma");
}

// Looks at the folder's top level only and accepts any file name ending in .log.
bool HasLogFile(const ScratchFolder& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder.Absolute()))
        if (entry.path().extension() == ".log")
            return true;
    return false;
}
} // namespace

TEST(SimRunTool, AFolderWithoutTheDemoArchiveIsRefused)
{
    ScratchFolder folder("simrun_no_archive");
    LinkData(folder, false);
    const ToolResult run = RunSimTool(folder, "--level riverford --steps 20");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("korvanth-simrun: the demo archive kvt0.qma is missing"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("step 20"), std::string::npos) << "no other game is run";
}

TEST(SimRunTool, TheLogGoesToAFileOrToStandardError)
{
    {
        ScratchFolder folder("simrun_log_file");
        LinkData(folder, true);
        const ToolResult run = RunSimTool(folder, "--level no_such_level --steps 20");
        EXPECT_NE(run.status, 0);
        // The message is checked in two halves because the log's file name stands between them.
        EXPECT_NE(run.output.find("the game could not be started (see "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(".log)"), std::string::npos) << run.output;
        EXPECT_TRUE(HasLogFile(folder));
    }
    {
        ScratchFolder folder("simrun_log_stderr");
        LinkData(folder, true);
        const ToolResult run = RunSimTool(folder, "--level no_such_level --steps 20 --log-stderr");
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find("no_such_level"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("(see the lines above)"), std::string::npos) << run.output;
        EXPECT_FALSE(HasLogFile(folder));
    }
}

namespace {
// A record of a game on the demo map with these lobby kinds and no commands.
std::string RecordOfLobby(std::initializer_list<int32_t> kinds, bool olderHeader)
{
    RecordedGame game;
    game.level.SetPath("data/levels/multiplayer/riverford.lvl");
    game.rules.GameType = 2;
    game.rules.GameSpeed = 5;
    // Ids count up from -1 and the other values follow from them: the first player gets id -1,
    // team 1 and color 0, the second id 0, team 2 and color 1.
    int32_t netId = -1;
    for (int32_t kind : kinds) {
        SLobbyRecord player;
        player.m_NetId = netId;
        player.m_Kind = kind;
        player.m_Team = netId + 2;
        player.m_Color = netId + 1;
        game.lobby.push_back(player);
        ++netId;
    }
    CommandRecordHeader header = MakeCommandRecordHeader(game);
    if (olderHeader) {
        // Both the end of the descriptor and the lobby records are emptied, and this has to happen
        // before Write, which puts the header into the file.
        std::memset(header.descriptor.data() + 372, 0, RECORD_DESCRIPTOR_SIZE - 372);
        header.lobbyRecords.clear();
    }
    CMemFile file;
    header.Write(file);
    // The length is passed explicitly because the record is binary: a string built from the
    // pointer alone would end at the first zero byte.
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}
} // namespace

// A record starts the game its header describes: with a computer player in the lobby that
// player runs (its commands are not recorded), so the game is not the one of two humans; a
// record of the older header is refused.
TEST(SimRunTool, ARecordStartsTheLobbyOfItsHeader)
{
    ScratchFolder folder("simrun_record_lobby");
    LinkData(folder, true);
    // Each pair differs in one thing: computer.rec and humans.rec in the kind of the second
    // player, computer.rec and old.rec in the header. A different result can therefore be put down
    // to that one thing.
    ASSERT_TRUE(folder.Write("computer.rec", RecordOfLobby({LOBBY_KIND_HUMAN, LOBBY_KIND_COMPUTER_LAST}, false)));
    ASSERT_TRUE(folder.Write("humans.rec", RecordOfLobby({LOBBY_KIND_HUMAN, LOBBY_KIND_HUMAN}, false)));
    ASSERT_TRUE(folder.Write("old.rec", RecordOfLobby({LOBBY_KIND_HUMAN, LOBBY_KIND_COMPUTER_LAST}, true)));
    const ToolResult computer = RunSimTool(folder, "--level riverford --steps 3000 --record computer.rec");
    const ToolResult humans = RunSimTool(folder, "--level riverford --steps 3000 --record humans.rec");
    ASSERT_EQ(computer.status, 0) << computer.output;
    ASSERT_EQ(humans.status, 0) << humans.output;
    EXPECT_NE(computer.output.find("step 3000 list"), std::string::npos) << computer.output;
    EXPECT_NE(computer.output, humans.output) << "the computer player plays";
    EXPECT_NE(computer.output.find("end step 3000"), std::string::npos) << "a computer's game follows its end rules";
    // The log is sent to standard error so that the reason for the refusal lands in the captured
    // output, where the check below looks for it.
    const ToolResult old = RunSimTool(folder, "--level riverford --steps 3000 --record old.rec --log-stderr");
    EXPECT_NE(old.status, 0);
    EXPECT_NE(old.output.find("vorhandenes Recordfile ist nicht mehr abtodate!"), std::string::npos) << old.output;
    EXPECT_EQ(old.output.find("step 3000 list"), std::string::npos) << "no other game is run";
}
