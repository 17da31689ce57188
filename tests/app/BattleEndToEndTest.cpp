// A fight in the real program: the demo level with enemy soldiers and archers placed in reach
// of the western camp's soldiers, right under the start camera. Nobody gives an order; the
// units find each other and strike or shoot, and some fall. The screenshots show the scene, and
// the null back end's call log has the blows, the bows, the arrows landing and the death cries
// of the fallen.
#include "core/File.h"
#include "core/ResourceArchive.h"
#include "objects/HID.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestLabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr GUID kBattleSoldier = 5101;
constexpr GUID kBattleArcher = 5105;
// Passes from the level's start: the level settled, then the fight (a pass lasts at least
// 1/60 s).
constexpr int kBattleSettled = 60;
constexpr int kBattleEnd = 600;

// The frames of a demo sound in the mounted archive (16-bit mono PCM: its "data" chunk halved).
size_t BattleFramesOf(const std::string& wav)
{
    std::unique_ptr<CFile> file;
    std::unique_ptr<uint8_t[]> data;
    int32_t size = 0;
    if (!ResourceArchive().Open("data/sfx/" + wav, file, data, size, CFile::modeRead) || !data) {
        ADD_FAILURE() << wav << " is not in the demo archive";
        return 0;
    }
    const uint8_t* b = data.get();
    for (int32_t i = 12; i + 8 <= size;) {
        const uint32_t chunk = b[i + 4] | b[i + 5] << 8 | b[i + 6] << 16 | uint32_t(b[i + 7]) << 24;
        if (std::string(reinterpret_cast<const char*>(b + i), 4) == "data")
            return chunk / 2;
        i += 8 + int32_t(chunk + (chunk & 1));
    }
    ADD_FAILURE() << wav << " has no samples";
    return 0;
}

// How often the call log plays the sound at the fight before the western camp: samples
// loaded with its length, played by id on a channel that is then placed there (sound units,
// cells). Sounds of the same length without a place (unit answers, signals) do not count.
size_t BattleHeard(const std::vector<std::string>& calls, const std::string& wav)
{
    const int frames = int(BattleFramesOf(wav));
    std::vector<int> ids;
    size_t n = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        int id = 0, length = 0, channel = 0, placed = 0;
        float x = 0, y = 0, z = 0;
        if (std::sscanf(calls[i].c_str(), "LoadSample %d frames=%d", &id, &length) == 2 && length == frames)
            ids.push_back(id);
        else if (std::sscanf(calls[i].c_str(), "PlaySample ch=%d id=%d", &channel, &id) == 2 &&
                 std::find(ids.begin(), ids.end(), id) != ids.end() && i + 1 < calls.size() &&
                 std::sscanf(calls[i + 1].c_str(), "Set3D ch=%d %f %f %f", &placed, &x, &y, &z) == 4 &&
                 placed == channel && x > 20.0f && x < 34.0f && z > 56.0f && z < 72.0f)
            ++n;
    }
    return n;
}

double BattleBlack(const Picture& p)
{
    size_t black = 0;
    for (size_t i = 0; i < p.rgb.size(); i += 3)
        black += (p.rgb[i] | p.rgb[i + 1] | p.rgb[i + 2]) == 0 ? 1 : 0;
    return p.rgb.empty() ? 1.0 : double(black) / double(p.rgb.size() / 3);
}

class BattleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_REAL_GAME_AND_ARCHIVE();
        const fs::path folder = m_Folder.Absolute();
        LinkDemoData(folder);
        WriteLevelVariant(folder);
        m_Folder.Write("Engine.ini", "LOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 640\nSCREEN_YSIZE 480\n");
    }

    // The folder's data: the source tree's, but the demo level's objects with both camps'
    // fighters face to face before the western camp.
    static void WriteLevelVariant(const fs::path& folder)
    {
        // The western camp's soldiers stand at x 3264 and 3392 (cells 25.5 and 26.5), rows 62.5
        // to 66.5. A level started alone holds its ground and strikes what comes into reach:
        // the enemy soldiers stand a cell from them, the archers of both camps on the flanks
        // within a bow shot, clear of their own lines.
        std::string fighters;
        for (int z = 8128; z <= 8384; z += 128) {
            fighters += LevelObject(kBattleSoldier, 3520, z, 270, 1);
            fighters += LevelObject(kBattleSoldier, 3648, z, 270, 1);
        }
        for (int x = 3776; x <= 4032; x += 128)
            fighters += LevelObject(kBattleArcher, x, 8896, 225, 1);
        for (int x = 2880; x <= 3136; x += 128)
            fighters += LevelObject(kBattleArcher, x, 7488, 45, 0);
        WriteDemoLevelWithObjects(folder, fighters);
    }

    ScratchFolder m_Folder{"battle_real"};
};

}  // namespace

TEST_F(BattleEndToEnd, TheCampsFightUnorderedAndTheDeadAreHeard)
{
    const fs::path folder = m_Folder.Absolute();
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(kBattleSettled, "screenshot start.bmp");
    // One step of the wheel closer over the fight: the fallen lie among the fighters in close.bmp.
    at(kBattleSettled + 40, "mousemove 300 260");
    at(kBattleSettled + 50, "wheel 2");
    at(440, "screenshot close.bmp");
    for (int pass = 200; pass < kBattleEnd - 100; pass += 200)
        at(pass, "screenshot fight" + std::to_string(pass) + ".bmp");
    at(kBattleEnd - 10, "screenshot after.bmp");
    at(kBattleEnd, "quit");
    const fs::path audio = folder / "audio.log";
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"},
                          kRunUntilQuit,
                          {{"KORVANTH_AUDIO", "null"}, {"KORVANTH_AUDIO_LOG", audio.string()}}});
    ASSERT_EQ(RunRealGameScript(folder, script, run, std::chrono::seconds(600)), 0) << RealGameLog(folder);

    // KORVANTH_BATTLE_SHOTS=<folder> keeps the screenshots and logs for a look.
    KeepShotsForALook(folder, "KORVANTH_BATTLE_SHOTS");

    // What a player saw: the scene under the start camera, during and after the fight; beyond
    // the camps lies ground nobody has seen, black under the fog of war.
    for (const char* name : {"start.bmp", "fight400.bmp", "close.bmp", "after.bmp"}) {
        const Picture shot = ReadBmp(folder / name);
        ASSERT_TRUE(shot.Ok()) << "no screenshot " << name;
        EXPECT_LT(BattleBlack(shot), 0.3) << name;
    }

    ScopedWorkingFolder inFolder(folder);
    ResourceArchive().SetFolder(folder.string());
    ResourceArchive().Mount("kvt");
    struct Unmount {
        ~Unmount() { ResourceArchive().SetFolder(""); }
    } unmount;

    // What a player heard: blows and the death cries of the fallen (the cry is played only
    // when a unit dies).
    std::vector<std::string> calls;
    {
        std::ifstream in(audio);
        for (std::string line; std::getline(in, line);)
            calls.push_back(line);
    }
    ASSERT_FALSE(calls.empty()) << "nothing was written to the call log";
    EXPECT_GE(BattleHeard(calls, "sword_clash_1.wav") + BattleHeard(calls, "sword_clash_2.wav"), 1u)
        << "no sword clash";
    EXPECT_GE(BattleHeard(calls, "death.wav"), 2u) << "units died in the fight";
    // The archers of both camps shoot: each loosed arrow is heard leaving the bow, and some
    // land among the fighters.
    const size_t bows = BattleHeard(calls, "bow_release.wav"), landed = BattleHeard(calls, "arrow_hit.wav");
    EXPECT_GE(bows, 6u) << "every archer shoots";
    EXPECT_GE(landed, 1u) << "arrows land";
    std::printf("battle heard: %zu bows, %zu arrows landing\n", bows, landed);
}

// The same fight seen close in a larger window: arrows fly with their trails, strike with blood
// (or the milder mark the demo's text settings choose) and land in puffs of dust; every effect
// an arrow or bow asks for is one the demo data has. The screenshots show arrows in flight.
KORVANTH_LONG_TEST(BattleEndToEnd, ArrowsFlyWithTrailsAndStrikeWithTheirEffects);
TEST_F(BattleEndToEnd, ArrowsFlyWithTrailsAndStrikeWithTheirEffects)
{
    const fs::path folder = m_Folder.Absolute();
    m_Folder.Write("Engine.ini", "LOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 1024\nSCREEN_YSIZE 768\n");
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(kBattleSettled, "mousemove 480 420");
    at(kBattleSettled + 10, "wheel 4");
    for (int pass = 120; pass <= 420; pass += 15)
        at(pass, "screenshot arrows" + std::to_string(pass) + ".bmp");
    at(kBattleEnd - 150, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder, script, run, std::chrono::seconds(600)), 0) << RealGameLog(folder);
    KeepShotsForALook(folder, "KORVANTH_BATTLE_SHOTS");

    const std::string log = RealGameLog(folder);
    EXPECT_EQ(log.find("Konnte Effect"), std::string::npos) << "an effect of the fight is missing:\n" << log;
    for (int pass = 120; pass <= 420; pass += 15) {
        const Picture shot = ReadBmp(folder / ("arrows" + std::to_string(pass) + ".bmp"));
        ASSERT_TRUE(shot.Ok()) << "no screenshot at pass " << pass;
        EXPECT_LT(BattleBlack(shot), 0.3) << pass;
    }
}
