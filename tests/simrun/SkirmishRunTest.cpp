// Headless skirmishes of computer players: the tool's --ai and --seed options, the end line,
// and the end the win and loss rules decide.
#include "SimRun.h"
#include "ai/KIControl.h"
#include "ai/KIEngine.h"
#include "ai/KIGameHandler.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "support/ScratchFolder.h"
#include "support/SimRunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {
namespace fs = std::filesystem;

// The source tree's data/ and the built demo archive, as the game runs from.
class SkirmishFolder {
public:
    explicit SkirmishFolder(const std::string& name) : m_Scratch(name)
    {
        fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", m_Scratch.Absolute() / "data");
        const fs::path archive = fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma";
        if (fs::exists(archive))
            fs::create_symlink(archive, m_Scratch.Absolute() / "kvt0.qma");
    }
    const fs::path& Absolute() const { return m_Scratch.Absolute(); }

private:
    ScratchFolder m_Scratch;
};

// The games' bound: every game of the seeds below ends long before it, so a test that asks for
// fewer steps reads the same end from the same game (a game is decided by its seed alone).
constexpr int kSeedGameSteps = 120000;

// Where the ends of the seeds' games are kept for the tests that play the same seeds: a folder
// named for the tool and the demo archive that played them, so a rebuilt one plays them anew.
fs::path SeedEndsFolder()
{
    std::string stamp = SimRunTool();
    for (const fs::path& file : {fs::path(SimRunTool()), fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma"}) {
        std::error_code ec;
        stamp += "|" + std::to_string(fs::file_size(file, ec)) + "|" +
                 std::to_string(fs::last_write_time(file, ec).time_since_epoch().count());
    }
    const fs::path folder = fs::path(KORVANTH_BINARY_DIR) / "tests" / "skirmish_seed_ends" /
                            std::to_string(std::hash<std::string>{}(stamp));
    fs::create_directories(folder);
    return folder;
}

// The last line of each seed's game, "<seed> end step <n> winner <w>", two games at a time;
// each seed's game is played once for all the tests that ask for it (the second waits for the
// first under the seed's lock), as both run side by side.
std::string PlaySeeds(const SkirmishFolder& folder, int seeds)
{
    const std::string ends = SeedEndsFolder().string();
    const std::string play = "'" + SimRunTool() + "' --level riverford --ai 0,1 --seed {} --report-every 0 --steps " +
                             std::to_string(kSeedGameSteps) + " 2>/dev/null | tail -n 1 > '" + ends + "/{}.part' && mv '" +
                             ends + "/{}.part' '" + ends + "/{}.end'";
    int status = -1;
    std::string out = ReadCommand("cd '" + folder.Absolute().string() + "' && seq 1 " + std::to_string(seeds) +
                                      " | xargs -P2 -I{} sh -c \"flock '" + ends + "/{}.lock' sh -c \\\"[ -s '" + ends +
                                      "/{}.end' ] || { " + play + "; }\\\" && echo {} \\$(cat '" + ends + "/{}.end')\"",
                                  &status);
    if (status != 0)
        out += "(the games' command failed)\n";
    return out;
}

struct SeedEnd {
    int seed = 0, step = 0;
    std::string winner;
};

std::vector<SeedEnd> SeedEnds(const std::string& out)
{
    std::vector<SeedEnd> ends;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        SeedEnd e;
        char winner[8] = {};
        if (std::sscanf(line.c_str(), "%d end step %d winner %7s", &e.seed, &e.step, winner) == 3) {
            e.winner = winner;
            ends.push_back(e);
        }
    }
    return ends;
}

std::string RunSkirmishTool(const SkirmishFolder& folder, const std::string& args, int* status)
{
    const std::string tool = std::string(KORVANTH_BINARY_DIR) + "/tools/simrun/korvanth-simrun";
    return ReadCommand("cd '" + folder.Absolute().string() + "' && '" + tool + "' " + args + " 2>/dev/null", status);
}

std::string LastLine(const std::string& text)
{
    std::istringstream in(text);
    std::string last;
    for (std::string line; std::getline(in, line);)
        last = line;
    return last;
}
} // namespace

TEST(SkirmishRun, OptionsNameTheComputerPlayersAndTheSeed)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::vector<int32_t> players;
    };
    const Case cases[] = {
        {{"--level", "riverford", "--steps", "10", "--ai", "0,1"}, true, {0, 1}},
        {{"--level", "riverford", "--steps", "10", "--ai", "3"}, true, {3}},
        {{"--level", "riverford", "--steps", "10", "--ai", "0,0"}, false, {}},
        {{"--level", "riverford", "--steps", "10", "--ai", "0,8"}, false, {}},
        {{"--level", "riverford", "--steps", "10", "--ai", "0,"}, false, {}},
        {{"--level", "riverford", "--steps", "10", "--ai", ""}, false, {}},
        {{"--level", "riverford", "--steps", "10", "--ai"}, false, {}},
        {{"--level", "riverford", "--steps", "10", "--seed", "4294967295"}, true, {}},
        {{"--level", "riverford", "--steps", "10", "--seed", "-1"}, false, {}},
        {{"--level", "riverford", "--steps", "10", "--seed"}, false, {}},
    };
    for (const Case& c : cases) {
        SimRunOptions options;
        std::string error;
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(ParseSimRunOptions(c.args, options, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(options.aiPlayers, c.players);
        }
    }
    struct HandicapCase {
        std::vector<std::string> tail;
        bool ok;
        std::vector<int32_t> handicaps;
    };
    const HandicapCase handicapCases[] = {
        {{"--ai", "0,1", "--handicap", "5,0"}, true, {5, 0}},
        {{"--handicap", "3", "--ai", "1"}, true, {3}},
        {{"--ai", "0,1"}, true, {}},
        {{"--ai", "0,1", "--handicap", "5"}, false, {}},
        {{"--ai", "1", "--handicap", "6"}, false, {}},
        {{"--ai", "1", "--handicap", "-1"}, false, {}},
        {{"--handicap", "2"}, false, {}},
        {{"--ai", "1", "--handicap"}, false, {}},
    };
    for (const HandicapCase& c : handicapCases) {
        std::vector<std::string> args = {"--level", "riverford", "--steps", "10"};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        SimRunOptions parsed;
        std::string error;
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(ParseSimRunOptions(args, parsed, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(parsed.handicaps, c.handicaps);
        }
    }
    SimRunOptions options;
    std::string error;
    ASSERT_TRUE(ParseSimRunOptions({"--level", "riverford", "--steps", "1", "--seed", "12"}, options, error));
    EXPECT_TRUE(options.haveGameSeed);
    EXPECT_EQ(options.gameSeed, 12u);
}

TEST(SkirmishRun, ComputerPlayersRunTheSameGameForTheSameSeedAndPrintTheEnd)
{
    SkirmishFolder folder("skirmish_run");
    int status = -1;
    const std::string first = RunSkirmishTool(folder, "--level riverford --ai 0,1 --seed 3 --steps 60", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(LastLine(first), "end step 60 winner none");
    const std::string again = RunSkirmishTool(folder, "--level riverford --ai 0,1 --seed 3 --steps 60", &status);
    EXPECT_EQ(again, first);
    // Without checksum lines the same game prints only its end; a checksum changes nothing.
    const std::string quiet =
        RunSkirmishTool(folder, "--level riverford --ai 0,1 --seed 3 --steps 60 --report-every 0", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(quiet, LastLine(first) + "\n");
    // A player the level does not have is refused.
    RunSkirmishTool(folder, "--level riverford --ai 0,7 --steps 10", &status);
    EXPECT_NE(status, 0);
}

TEST(SkirmishRun, APlayerWithoutKeepAndUnitsLosesAndTheLastOneWins)
{
    SkirmishFolder folder("skirmish_end");
    ScopedWorkingFolder inFolder(folder.Absolute());
    ResourceArchive().SetFolder(folder.Absolute().string());
    ResourceArchive().Mount("kvt");
    SimRunOptions options;
    std::string error;
    ASSERT_TRUE(ParseSimRunOptions({"--level", "riverford", "--steps", "400", "--ai", "0,1", "--seed", "5"}, options, error));
    CSimRun run;
    ASSERT_TRUE(run.Start(options));
    CGameEngine& game = *run.GetGame();
    CHandleManager& hm = *game.GetHandleManager();
    // Everything of player 1 goes; players beyond 0 and 1 take no part.
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(1); ++slot)
        if (CHandle* h = hm.Registry().InSlot(1, slot))
            hm.DeleteHandle(h->GetHID());
    for (int32_t p = 2; p < MAX_PLAYERS; ++p)
        if (game.GetPlayer(p)->GetGameEndStatus() == GAMEEND_PLAYING)
            game.GetPlayer(p)->SetGameEndStatus(GAMEEND_NOT_PLAYING);
    std::ostringstream out;
    ASSERT_TRUE(run.Run(out));
    // The rules are asked from the first second of game time on (step 20).
    EXPECT_EQ(LastLine(out.str()), "end step 20 winner 0");
    EXPECT_EQ(game.GetPlayer(1)->GetGameEndStatus(), GAMEEND_LOST);
}

TEST(SkirmishRun, ComputerPlayersRaiseHousesAndABarracksThatTrains)
{
    SkirmishFolder folder("skirmish_build");
    ScopedWorkingFolder inFolder(folder.Absolute());
    ResourceArchive().SetFolder(folder.Absolute().string());
    ResourceArchive().Mount("kvt");
    constexpr GUID kHouse = 5201, kBarracks = 5203, kPikeman = 5104;
    constexpr int32_t kSteps = 8000;
    SimRunOptions options;
    std::string error;
    ASSERT_TRUE(ParseSimRunOptions({"--level", "riverford", "--ai", "0,1", "--seed", "1", "--steps", std::to_string(kSteps)},
                                   options, error))
        << error;
    CSimRun run;
    ASSERT_TRUE(run.Start(options));
    CHandleManager& hm = *run.GetGame()->GetHandleManager();
    // Built to the end: a site carries the finished bits only once its builders are done.
    auto finished = [&](int32_t player, GUID guid) {
        int32_t n = 0;
        for (int32_t slot = 0; slot < hm.Registry().GetCapacity(player); ++slot)
            if (const CHandle* h = hm.Registry().InSlot(player, slot))
                n += h->GetTypeGUID() == guid && h->CheckMatchBits(0x403) ? 1 : 0;
        return n;
    };
    struct Seen {
        int32_t startHouses = 0;
        bool house = false, barracks = false, pikeman = false;
    };
    Seen seen[2];
    for (int32_t p = 0; p < 2; ++p) {
        seen[p].startHouses = finished(p, kHouse);
        EXPECT_EQ(finished(p, kBarracks), 0) << "the level gives player " << p << " no barracks";
    }
    // Both barracks stand early; a house takes long, so one player's house and the pikemen
    // trained once its space is there are enough.
    auto complete = [&](const Seen& x) { return x.house && x.barracks && x.pikeman; };
    auto done = [&] { return seen[0].barracks && seen[1].barracks && (complete(seen[0]) || complete(seen[1])); };
    while (run.GetStep() < kSteps && run.GetWinner() < 0 && !done()) {
        run.Step();
        if (run.GetStep() % 20 != 0)
            continue;
        for (int32_t p = 0; p < 2; ++p) {
            seen[p].house = seen[p].house || finished(p, kHouse) > seen[p].startHouses;
            seen[p].barracks = seen[p].barracks || finished(p, kBarracks) > 0;
            seen[p].pikeman = seen[p].pikeman || hm.GetGuidGroups().GetGuidCount(p, kPikeman) > 0;
        }
    }
    EXPECT_TRUE(seen[0].barracks) << "player 0 finished no barracks by step " << run.GetStep();
    EXPECT_TRUE(seen[1].barracks) << "player 1 finished no barracks by step " << run.GetStep();
    EXPECT_TRUE(complete(seen[0]) || complete(seen[1]))
        << "no player finished a house and trained at its barracks by step " << run.GetStep();
}

KORVANTH_LONG_TEST(SkirmishRun, TenSeedsOfTheDemoSkirmishReachADecidedEnd);
TEST(SkirmishRun, TenSeedsOfTheDemoSkirmishReachADecidedEnd)
{
    SkirmishFolder folder("skirmish_seeds");
    // Ninety game minutes: a computer player that reads its strength fights some games past the
    // hour.
    constexpr int32_t kSteps = 108000;
    const std::string out = PlaySeeds(folder, 10);
    const std::vector<SeedEnd> ends = SeedEnds(out);
    ASSERT_EQ(ends.size(), 10u) << out;
    for (const SeedEnd& e : ends) {
        EXPECT_TRUE(e.winner == "0" || e.winner == "1") << "seed " << e.seed << ": no winner by step " << e.step;
        EXPECT_LE(e.step, kSteps) << "seed " << e.seed;
    }

    // The first seed once more in this process, step by step: the same end as the tool's, the
    // loser marked as such (the tool's checksum lines would cost most of the time here).
    ScopedWorkingFolder inFolder(folder.Absolute());
    ResourceArchive().SetFolder(folder.Absolute().string());
    ResourceArchive().Mount("kvt");
    SimRunOptions options;
    std::string error;
    ASSERT_TRUE(ParseSimRunOptions({"--level", "riverford", "--ai", "0,1", "--seed", "1", "--steps", std::to_string(kSteps)},
                                   options, error))
        << error;
    CSimRun run;
    ASSERT_TRUE(run.Start(options));
    while (run.GetStep() < options.steps && run.GetWinner() < 0)
        run.Step();
    const int32_t winner = run.GetWinner();
    ASSERT_TRUE(winner == 0 || winner == 1);
    EXPECT_EQ(run.GetGame()->GetPlayer(1 - winner)->GetGameEndStatus(), GAMEEND_LOST);
    const auto first = std::find_if(ends.begin(), ends.end(), [](const SeedEnd& e) { return e.seed == 1; });
    ASSERT_NE(first, ends.end());
    EXPECT_EQ(first->step, run.GetStep());
    EXPECT_EQ(first->winner, std::to_string(winner));
}

TEST(SkirmishRun, TheComputerPlayerSeesWhichUnitsAttackAndWhom)
{
    SkirmishFolder folder("skirmish_attack_state");
    ScopedWorkingFolder inFolder(folder.Absolute());
    ResourceArchive().SetFolder(folder.Absolute().string());
    ResourceArchive().Mount("kvt");
    SimRunOptions options;
    std::string error;
    ASSERT_TRUE(ParseSimRunOptions({"--level", "riverford", "--steps", "400"}, options, error)) << error;
    CSimRun run;
    ASSERT_TRUE(run.Start(options));
    CHandleManager& hm = *run.GetGame()->GetHandleManager();
    auto soldiers = [&](int32_t player) {
        std::vector<int32_t> found;
        for (int32_t slot = 0; slot < hm.Registry().GetCapacity(player); ++slot)
            if (const CHandle* h = hm.Registry().InSlot(player, slot); h && h->GetTypeGUID() == 5101)
                found.push_back(static_cast<int32_t>(h->GetHID()));
        return found;
    };
    const std::vector<int32_t> own = soldiers(1), theirs = soldiers(0);
    ASSERT_GE(own.size(), 2u);
    ASSERT_FALSE(theirs.empty());
    CKIGameHandler ai(run.GetGame());
    auto ask = [&](int32_t id, int32_t hid) {
        std::vector<int32_t> block = {id, 2, 1, hid};
        ai.HandleMessage(block);
        return block[2];
    };
    EXPECT_EQ(ask(20405, own[0]), 0);
    std::vector<int32_t> order = {20320, 3, 1, own[0], theirs[0]};
    ai.HandleMessage(order);
    for (int i = 0; i < 20; ++i)
        run.Step();
    // On its way or fighting: both count as attacking, the target is named.
    EXPECT_EQ(ask(20405, own[0]), 1);
    EXPECT_EQ(ask(20395, own[0]), theirs[0]);
    EXPECT_EQ(ask(20405, own[1]), 0) << "only the ordered one";
    EXPECT_EQ(ask(20395, own[1]), 0);
}

namespace {
// What a computer player against a player who gives no orders did in the first steps of a game.
struct PeaceRecord {
    int32_t firstAttackStep = -1;
    int32_t firstCrossingStep = -1;
    int32_t theirsAtAttack = 0;
    int32_t mostAcross = 0;
    int32_t strength = -1;
};

PeaceRecord WatchComputerAgainstIdlePlayer(int32_t handicap, int32_t steps)
{
    constexpr int32_t kComputer = 1, kIdle = 0;
    constexpr GUID kSoldier = 5101, kPikeman = 5104;
    constexpr int32_t kKeyStrength = 5, kKeyAttacking = 21;
    // West of the ford: the idle player's side of the river.
    constexpr int32_t kRiverCell = 60;
    SimRunOptions options;
    std::string error;
    PeaceRecord seen;
    if (!ParseSimRunOptions({"--level", "riverford", "--ai", "1", "--handicap", std::to_string(handicap), "--seed", "1",
                             "--steps", std::to_string(steps)},
                            options, error))
        return seen;
    CSimRun run;
    if (!run.Start(options))
        return seen;
    CGameEngine& game = *run.GetGame();
    CHandleManager& hm = *game.GetHandleManager();
    auto fighters = [&](int32_t player, bool westOnly) {
        int32_t n = 0;
        for (int32_t slot = 0; slot < hm.Registry().GetCapacity(player); ++slot)
            if (const CHandle* h = hm.Registry().InSlot(player, slot)) {
                const GUID g = h->GetTypeGUID();
                if ((g == kSoldier || g == kPikeman) && (h->GetStatus() & STATUS_DIED) == 0 &&
                    (!westOnly || h->GetRasterPos().x < kRiverCell))
                    ++n;
            }
        return n;
    };
    while (run.GetStep() < steps && run.GetWinner() < 0) {
        run.Step();
        if (run.GetStep() % 20 != 0)
            continue;
        CKIEngine* ai = game.GetKIEngine()->GetEngine(kComputer);
        const int32_t* attacking = ai ? ai->GetValues().Lookup(kKeyAttacking) : nullptr;
        if (const int32_t* strength = ai ? ai->GetValues().Lookup(kKeyStrength) : nullptr)
            seen.strength = *strength;
        if (attacking && *attacking != 0 && seen.firstAttackStep < 0) {
            seen.firstAttackStep = run.GetStep();
            seen.theirsAtAttack = fighters(kIdle, false);
        }
        const int32_t across = fighters(kComputer, true);
        if (across > 0 && seen.firstCrossingStep < 0)
            seen.firstCrossingStep = run.GetStep();
        seen.mostAcross = std::max(seen.mostAcross, across);
    }
    return seen;
}
} // namespace

TEST(SkirmishRun, TheEasiestComputerPlayerGivesTenMinutesAndNeverSendsMoreThanTheEnemyHas)
{
    SkirmishFolder folder("skirmish_easiest");
    ScopedWorkingFolder inFolder(folder.Absolute());
    ResourceArchive().SetFolder(folder.Absolute().string());
    ResourceArchive().Mount("kvt");
    constexpr int32_t kTenMinutes = 10 * 60 * 20;
    constexpr int32_t kTwentyMinutes = 2 * kTenMinutes;
    // Handicap 5: strength 0, the easiest computer player.
    const PeaceRecord easiest = WatchComputerAgainstIdlePlayer(5, kTwentyMinutes);
    EXPECT_EQ(easiest.strength, 0);
    ASSERT_GT(easiest.firstAttackStep, 0) << "no attack in twenty minutes";
    EXPECT_GE(easiest.firstAttackStep, kTenMinutes);
    EXPECT_GE(easiest.firstCrossingStep, kTenMinutes) << "not even a scout crosses the river before";
    EXPECT_EQ(easiest.theirsAtAttack, 10) << "the idle player keeps the level's ten soldiers";
    EXPECT_GT(easiest.mostAcross, 0);
    EXPECT_LE(easiest.mostAcross, easiest.theirsAtAttack) << "never more soldiers than the enemy has";
    // No handicap: the full strength attacks within the first minutes with what it has.
    const PeaceRecord hardest = WatchComputerAgainstIdlePlayer(0, kTenMinutes);
    EXPECT_EQ(hardest.strength, 5);
    ASSERT_GT(hardest.firstAttackStep, 0);
    EXPECT_LT(hardest.firstAttackStep, kTenMinutes / 2);
    EXPECT_GT(hardest.mostAcross, hardest.theirsAtAttack);
}


KORVANTH_LONG_TEST(SkirmishRun, OverTwentySeedsEachComputerPlayerWinsBetweenThirtyAndSeventyPercent);
TEST(SkirmishRun, OverTwentySeedsEachComputerPlayerWinsBetweenThirtyAndSeventyPercent)
{
    SkirmishFolder folder("skirmish_fair");
    constexpr int kSeeds = 20;
    // Every game of these seeds ends within ninety game minutes; a longer bound leaves room.
    const std::string out = PlaySeeds(folder, kSeeds);
    const std::vector<SeedEnd> ends = SeedEnds(out);
    ASSERT_EQ(ends.size(), size_t(kSeeds)) << out;
    int wins[2] = {0, 0};
    for (const SeedEnd& e : ends)
        if (e.winner == "0" || e.winner == "1")
            ++wins[e.winner[0] - '0'];
    for (int side = 0; side < 2; ++side) {
        EXPECT_GE(wins[side] * 10, kSeeds * 3) << "player " << side << " won " << wins[side] << " of " << kSeeds << ":\n" << out;
        EXPECT_LE(wins[side] * 10, kSeeds * 7) << "player " << side << " won " << wins[side] << " of " << kSeeds << ":\n" << out;
    }
}
