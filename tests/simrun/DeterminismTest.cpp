// The determinism harness: the same commands give the same game in every process, a game saved
// and loaded goes on exactly like the one that was not, and a changed command is found at the
// first step, list and object where it shows.
#include "SimRun.h"
#include "game/GameSavegame.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/GroupCommandMsg.h"
#include "objects/HandleManager.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include "support/TestPaths.h"

namespace {
namespace fs = std::filesystem;

constexpr int32_t kSteps = 200;
constexpr int32_t kSaveStep = 100;
constexpr uint32_t kSeed = 7;

// A game folder: the source tree's data/ and the built demo archive, as the game runs from.
class SimFolder {
public:
    explicit SimFolder(const std::string& name) : m_Scratch(name)
    {
        fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", m_Scratch.Absolute() / "data");
        const fs::path archive = fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma";
        if (fs::exists(archive))
            fs::create_symlink(archive, m_Scratch.Absolute() / "kvt0.qma");
    }
    const ScratchFolder& Scratch() const { return m_Scratch; }
    std::string Path(const std::string& file) const { return (m_Scratch.Absolute() / file).string(); }

private:
    ScratchFolder m_Scratch;
};

// Runs korvanth-simrun in the folder as a process of its own; its standard output.
std::string RunTool(const SimFolder& folder, const std::string& args, int* status = nullptr)
{
    const std::string tool = std::string(KORVANTH_BINARY_DIR) + "/tools/simrun/korvanth-simrun";
    const std::string command = "cd '" + folder.Scratch().Absolute().string() + "' && '" + tool + "' " + args + " 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Lines of steps after the given one.
std::vector<std::string> LinesAfter(const std::vector<std::string>& lines, int32_t step)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        int n = 0;
        if (std::sscanf(line.c_str(), "step %d", &n) == 1 && n > step)
            out.push_back(line);
    }
    return out;
}

std::string SavegameText(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(CGameSavegame::ReadText(path, text)) << path;
    return text;
}
} // namespace

TEST(Determinism, TheSameRecordGivesTheSameChecksumsInEveryProcess)
{
    SimFolder folder("determinism_processes");
    int status = -1;
    const std::string recorded =
        RunTool(folder, "--level riverford --random-commands 7 game.rec --steps " + std::to_string(kSteps), &status);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> lines = Lines(recorded);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kSteps / CSimRun::REPORT_INTERVAL * HANDLE_LIST_COUNT));
    EXPECT_EQ(lines.front().rfind("step 20 list 0 checksum ", 0), 0u) << lines.front();

    const std::string args = "--level riverford --record game.rec --steps " + std::to_string(kSteps);
    const std::string first = RunTool(folder, args, &status);
    EXPECT_EQ(status, 0);
    const std::string second = RunTool(folder, args, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first, second);
    // The replay is the game that was recorded.
    EXPECT_EQ(first, recorded);
    // Fewer checksum lines are the same lines: the lines of every 60th step.
    const std::string sparse = RunTool(folder, args + " --report-every 60", &status);
    EXPECT_EQ(status, 0);
    std::string every60;
    for (const std::string& line : lines) {
        int step = 0;
        if (std::sscanf(line.c_str(), "step %d ", &step) == 1 && step % 60 == 0)
            every60 += line + "\n";
    }
    EXPECT_FALSE(every60.empty());
    EXPECT_EQ(sparse, every60);
}

TEST(Determinism, ASavedGameLoadedElsewhereGoesOnLikeTheUninterruptedOne)
{
    SimFolder folder("determinism_savegame");
    int status = -1;
    RunTool(folder, "--level riverford --random-commands 11 game.rec --steps " + std::to_string(kSteps), &status);
    ASSERT_EQ(status, 0);
    const std::string whole =
        RunTool(folder, "--level riverford --record game.rec --steps " + std::to_string(kSteps) + " --save-at " +
                            std::to_string(kSaveStep) + " at100.sav",
                &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(fs::exists(folder.Path("at100.sav")));

    const std::string resumed = RunTool(folder, "--load at100.sav --record game.rec --steps " + std::to_string(kSteps) +
                                                    " --save-at " + std::to_string(kSaveStep) + " again.sav",
                                        &status);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> tail = LinesAfter(Lines(whole), kSaveStep);
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(Lines(resumed), tail);
    // Saved again at once after the load: the same text.
    EXPECT_EQ(SavegameText(folder.Path("again.sav")), SavegameText(folder.Path("at100.sav")));

    // At the end the loaded game holds the very state of the uninterrupted one, the economy's
    // included (production queues, worker pools, prices, accounts), which no checksum of the
    // objects shows.
    const std::string end = " --save-at " + std::to_string(kSteps) + " ";
    RunTool(folder, "--level riverford --record game.rec --steps " + std::to_string(kSteps) + end + "whole.sav", &status);
    ASSERT_EQ(status, 0);
    RunTool(folder, "--load at100.sav --record game.rec --steps " + std::to_string(kSteps) + end + "resumed.sav", &status);
    ASSERT_EQ(status, 0);
    const std::string wholeText = SavegameText(folder.Path("whole.sav"));
    EXPECT_EQ(SavegameText(folder.Path("resumed.sav")), wholeText);
    // The random commands put the economy in play: at the save a production is running (its
    // time is not the waiting marker) and the players' accounts are open.
    const std::string savedText = SavegameText(folder.Path("at100.sav"));
    const std::string waiting = "<ProductionTime>2147483647<";
    size_t running = 0;
    for (size_t at = savedText.find("<ProductionTime>"); at != std::string::npos;
         at = savedText.find("<ProductionTime>", at + 1))
        running += savedText.compare(at, waiting.size(), waiting) != 0 ? 1 : 0;
    EXPECT_GE(running, 1u);
    EXPECT_NE(savedText.find("<m_IsActivate>1<"), std::string::npos);
}

TEST(Determinism, AChangedCommandIsFoundAtItsFirstStepListAndObject)
{
    SimFolder folder("determinism_changed");
    ScopedWorkingFolder inFolder(folder.Scratch().Absolute());
    ResourceArchive().SetFolder(folder.Scratch().Absolute().string());
    ResourceArchive().Mount("kvt");
    int status = -1;
    RunTool(folder, "--level riverford --random-commands 5 game.rec --steps " + std::to_string(kSteps), &status);
    ASSERT_EQ(status, 0);

    // The same record with the target of one walk order moved: the first command of the file
    // that is a group order.
    std::ifstream in(folder.Path("game.rec"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int64_t offset = CommandRecordHeader::FirstCommandOffset(folder.Path("game.rec"));
    ASSERT_GT(offset, 0);
    auto word = [&](size_t at) {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)])) << (8 * i);
        return w;
    };
    size_t at = static_cast<size_t>(offset);
    int32_t changedStamp = -1;
    while (at + 12 <= bytes.size()) {
        const uint32_t count = word(at + 8);
        if (word(at + 4) == static_cast<uint32_t>(PCMD_GROUP_ORDER)) {
            changedStamp = static_cast<int32_t>(word(at));
            // The target's x moves by ten cells.
            const uint32_t x = word(at + 12) + (10u << 12);
            for (int i = 0; i < 4; ++i)
                bytes[at + 12 + static_cast<size_t>(i)] = static_cast<char>((x >> (8 * i)) & 0xFF);
            break;
        }
        at += 12 + 4 * static_cast<size_t>(count);
    }
    ASSERT_GE(changedStamp, 0) << "the record holds no walk order";
    std::ofstream(folder.Path("changed.rec"), std::ios::binary) << bytes;

    SimRunOptions a;
    std::string error;
    ASSERT_TRUE(ParseSimRunOptions({"--level", "riverford", "--record", "game.rec", "--steps", "200"}, a, error)) << error;
    SimRunOptions b = a;
    b.record = "changed.rec";
    CSimRun runA;
    CSimRun runB;
    ASSERT_TRUE(runA.Start(a));
    ASSERT_TRUE(runB.Start(b));
    {
        // Walk orders change the game only where the player command executor runs them.
        CGroupCommandMsg probe;
        probe.Create(0, 0, 0, 0, 0, 0, 0, 0);
        if (!runA.GetGame()->GetHandleManager()->Commands().ExecuteCommand(*probe.GetBlock(), true, false))
            GTEST_SKIP() << "no executor for group orders in this build";
    }
    const SimRunDivergence found = CSimRun::FindDivergence(runA, runB, kSteps);
    ASSERT_GE(found.step, 1) << "the changed command made no difference";
    // Nothing can differ before the command ran: its cycle is the stamp's low bits.
    EXPECT_GE(found.step, 2 * (changedStamp & 0xFFFFFF));
    EXPECT_GE(found.list, 0);
    EXPECT_LT(found.list, HANDLE_LIST_PLAYER_COUNT);
    EXPECT_EQ(HIDList(found.hid), found.list);
    EXPECT_EQ(found.dumpA.rfind("GUID               ", 0), 0u) << found.dumpA;
    // The dump shows the object's values and behaviours; what differs may lie deeper (its path).
    EXPECT_EQ(found.dumpB.rfind("GUID               ", 0), 0u) << found.dumpB;
    // The member of the checksum record that differs first, and the line the tool prints.
    EXPECT_FALSE(found.member.empty());
    EXPECT_NE(found.valueA, found.valueB);
    char head[80];
    std::snprintf(head, sizeof head, "diverged step %d list %d object 0x%08X member ", found.step, found.list,
                  static_cast<unsigned>(found.hid));
    EXPECT_EQ(found.Line(), head + found.member + " whole " + found.valueA + " loaded " + found.valueB);
    ResourceArchive().SetFolder("");
}

TEST(Determinism, TheFirstDifferingMemberOfTwoRecordsIsNamedByItsPath)
{
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        bool differ;
        std::string member;
        std::string valueA;
        std::string valueB;
    };
    const Case cases[] = {
        {"equal", "<m_x>1</><m_z>2</>", "<m_x>1</><m_z>2</>", false, "", "", ""},
        {"a value", "<m_x>1</><m_z>2</>", "<m_x>1</><m_z>3</>", true, "m_z", "2", "3"},
        {"nested", "<PROPID00><m_SpeedInfo><m_CurSpeed>5</></></>", "<PROPID00><m_SpeedInfo><m_CurSpeed>6</></></>",
         true, "PROPID00.m_SpeedInfo.m_CurSpeed", "5", "6"},
        {"only in one", "<m_x>1</>", "<m_x>1</><m_y>4</>", true, "m_y", "-", "4"},
        {"a list one longer", "<l><listsize>1</><i0000>7</></>", "<l><listsize>2</><i0000>7</><i0001>8</></>", true,
         "l.listsize", "1", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string member, a, b;
        EXPECT_EQ(FirstArchiveDifference(c.a, c.b, member, a, b), c.differ);
        if (c.differ) {
            EXPECT_EQ(member, c.member);
            EXPECT_EQ(a, c.valueA);
            EXPECT_EQ(b, c.valueB);
        }
    }
}

TEST(Determinism, CompareLoadRunsBothGamesInOneProcess)
{
    // Saved at step 100 (living space added by commands) and walked on until units plan paths
    // and turn: the loaded game is the uninterrupted one, to the savegame's last member.
    SimFolder folder("determinism_compare_load");
    int status = -1;
    const std::string out =
        RunTool(folder, "--level riverford --random-commands 1 game.rec --steps 400 --compare-load 100", &status);
    EXPECT_EQ(out, "same to step 400\n");
    EXPECT_EQ(status, 0);
    // The savegame it made is gone again.
    for (const auto& entry : fs::directory_iterator(folder.Scratch().Absolute()))
        EXPECT_NE(entry.path().extension(), ".sav") << entry.path();
}

TEST(Determinism, CompareLoadOfSeveralStepsLoadsEachBesideOneUninterruptedGame)
{
    // One line per save, ascending, each what that save's own comparison prints: the last save
    // comes after the steps asked for, where a single comparison's game still runs to it.
    SimFolder folder("determinism_compare_loads");
    int status = -1;
    const std::string out = RunTool(
        folder, "--level riverford --random-commands 1 game.rec --steps 400 --compare-load 300,100,399,450", &status);
    EXPECT_EQ(out, "same to step 400\nsame to step 400\nsame to step 400\nsame to step 450\n");
    EXPECT_EQ(status, 0);
    const std::string single =
        RunTool(folder, "--level riverford --random-commands 1 game.rec --steps 400 --compare-load 450", &status);
    EXPECT_EQ(single, "same to step 450\n");
    for (const auto& entry : fs::directory_iterator(folder.Scratch().Absolute()))
        EXPECT_NE(entry.path().extension(), ".sav") << entry.path();
}

TEST(Determinism, TheCastleLevelLoadsAndGoesOnAlike)
{
    // burgtal starts with its walls, towers and fort standing: saved with them and loaded, the
    // game goes on as the one never saved.
    SimFolder folder("determinism_castle_level");
    int status = -1;
    const std::string out =
        RunTool(folder, "--level burgtal --random-commands 3 game.rec --steps 300 --compare-load 120", &status);
    EXPECT_EQ(out, "same to step 300\n");
    EXPECT_EQ(status, 0);
}

TEST(Determinism, AFixedScenarioGivesTheCommittedChecksums)
{
    // The same sequence from every compiler and machine: a GCC build and a Clang build both
    // compare against this file.
    SimFolder folder("determinism_golden");
    int status = -1;
    const std::string out = RunTool(folder, "--level riverford --random-commands 1 golden.rec --steps 100", &status);
    ASSERT_EQ(status, 0);
    std::ifstream golden(std::string(KORVANTH_SOURCE_DIR) + "/tests/data/simrun/riverford_seed1_100.txt");
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(out, expected);
}

TEST(Determinism, ToolOptionsAreCheckedBeforeAnythingRuns)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--level", "riverford", "--steps", "10"}, true},
        {{"--level", "riverford", "--steps", "10", "--save-at", "5", "a.sav", "--record", "r.rec"}, true},
        {{"--load", "a.sav", "--steps", "10"}, true},
        {{"--level", "riverford"}, false},
        {{"--steps", "10"}, false},
        {{"--level", "riverford", "--steps", "ten"}, false},
        {{"--level", "riverford", "--steps", "-1"}, false},
        {{"--level", "riverford", "--steps", "10", "--save-at", "5"}, false},
        {{"--level", "riverford", "--steps", "10", "--random-commands", "x", "r.rec"}, false},
        {{"--level", "riverford", "--steps", "10", "--random-commands", "1", "r.rec", "--record", "s.rec"}, false},
        {{"--level", "riverford", "--steps", "10", "--fast"}, false},
        {{"--level", "riverford", "--steps", "10", "--compare-load", "5"}, true},
        {{"--level", "riverford", "--steps", "10", "--compare-load"}, false},
        {{"--level", "riverford", "--steps", "10", "--compare-load", "x"}, false},
        {{"--level", "riverford", "--steps", "10", "--compare-load", "7,3,7"}, true},
        {{"--level", "riverford", "--steps", "10", "--compare-load", "3,x"}, false},
        {{"--level", "riverford", "--steps", "10", "--compare-load", "3,"}, false},
        {{"--load", "a.sav", "--steps", "10", "--compare-load", "5"}, false},
        {{"--level", "riverford", "--steps", "10", "--compare-load", "5", "--save-at", "5", "a.sav"}, false},
        {{"--level", "riverford", "--steps", "10", "--report-every", "0"}, true},
        {{"--level", "riverford", "--steps", "10", "--report-every", "-1"}, false},
        {{"--level", "riverford", "--steps", "10", "--report-every"}, false},
    };
    for (const Case& c : cases) {
        SimRunOptions options;
        std::string error;
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(ParseSimRunOptions(c.args, options, error), c.ok) << error;
        EXPECT_EQ(error.empty(), c.ok);
    }
    EXPECT_EQ(SimRunLevelFile("riverford"), "data/levels/multiplayer/riverford.lvl");
    EXPECT_EQ(SimRunLevelFile("data/levels/x/y.lvl"), "data/levels/x/y.lvl");
}
