// The simulation tool as a user meets it: a folder without the demo archive is refused with a
// message, and the log goes to a file or, with --log-stderr, to standard error.
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include "support/TestPaths.h"

namespace {
struct ToolResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

ToolResult RunSimTool(const ScratchFolder& folder, const std::string& args)
{
    const std::string tool = std::string(KORVANTH_BINARY_DIR) + "/tools/simrun/korvanth-simrun";
    const std::string command = "cd '" + folder.Absolute().string() + "' && '" + tool + "' " + args + " 2>&1";
    ToolResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    result.status = pclose(pipe);
    return result;
}

void LinkData(const ScratchFolder& folder, bool archive)
{
    namespace fs = std::filesystem;
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder.Absolute() / "data");
    if (archive)
        fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder.Absolute() / "kvt0.qma");
}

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
