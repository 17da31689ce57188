// The real program loads a game of the demo level whose world holds a bird circling over the
// west bank, a fish swarm in the river and waves rolling onto the bank, as a savegame keeps
// them: they are drawn, the bird and the fish move on in sight, and a savegame taken later
// holds all three again, moved. A thrown charge of a savegame is drawn with its model where it
// flies, and saved again with it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "behaviours/combat/ArrowParticle.h"
#include "objects/MessageIds.h"
#include "world/WorldEffectKinds.h"
#include "world/WorldParticleRecord.h"

namespace fs = std::filesystem;

namespace swarm_e2e {

constexpr int kSmithGuid = 5123, kWest = 0;
constexpr float kCell = 128.0f;
// The demo level's WATER_LEVEL.
constexpr float kWater = 400.0f;
// Where the bird flies in the view centred on the smith.
constexpr int kBirdBox[4] = {400, 230, 620, 300};
constexpr const char* kEmptyList = "<m_ParticleList><listsize>0</></>";

// One item of the saved list: the particle's members with its model (none here, without a game)
// named as the savegame names a kept model.
std::string Item(int index, std::unique_ptr<CWorldParticle> particle, const std::string& member, const char* model)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    char name[16];
    std::snprintf(name, sizeof name, "i%04d", index);
    archive.Member(name, particle, 0);
    std::string text(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    const std::string none = "<" + member + "></>";
    const size_t at = text.find(none);
    if (at == std::string::npos)
        return {};
    return text.replace(at, none.size(),
                        "<" + member + "><animindex>-1</><animtime>0</><animspeed>128</><name>data/q3d/demo/" + model +
                            "</><isStatic>0</></>");
}

std::string DecorativeList()
{
    auto eagle = std::make_unique<CEagleParticle>(nullptr);
    eagle->State().m_Position = eagle->State().m_Pos = Vector3(60.5f * kCell, 500.0f, 50.5f * kCell);
    auto fish = std::make_unique<CFishSwarmParticle>(nullptr);
    fish->State().m_Position = Vector3(61.5f * kCell, kWater - 20.0f, 50.5f * kCell);
    for (Vector3& p : fish->State().m_Pos)
        p = fish->State().m_Position;
    for (int i = 0; i < FISH_SWARM_FISHES; ++i)
        fish->State().m_xrot[i] = fish->State().m_zrot[i] = 0.6f * float(i);
    fish->State().m_BoundingSphere = 200.0f;
    auto waves = std::make_unique<CSurfWavesParticle>(nullptr);
    SurfWavesState& w = waves->State();
    w.m_numWaves = 2;
    w.m_Guid = 4104;
    w.m_YRot = 1.5707964f;
    // Rolling west onto the west bank, from the water 1.2 travels out.
    w.m_Direction = Vector3(-320.0f, 0.0f, 0.0f);
    w.m_Position = Vector3(58.0f * kCell + 1.2f * 320.0f, kWater + 2.0f, 52.5f * kCell);
    w.m_CenterPos = Vector3(w.m_Position.x - 640.0f, w.m_Position.y, w.m_Position.z);
    w.m_BoundingSphere = 640.0f;
    w.m_rad[1] = w.m_rad2[1] = 1.1f;
    for (int i = 0; i < 2; ++i) {
        w.m_Pos[i] = w.m_Position;
        w.m_Scale[i] = Vector3(1.0f, 1.0f, 1.0f);
    }
    return std::string("<m_ParticleList><listsize>3</>") + Item(0, std::move(eagle), "m_EagleMesh", "adler.qmo") +
           Item(1, std::move(fish), "m_FishMesh", "fisch.qmo") +
           Item(2, std::move(waves), "m_SurfMesh", "welle.qmo") + "</>";
}

// The saved particle of a kind: from its kind to the next item.
std::string SavedParticle(const std::string& text, int kind)
{
    const size_t at = text.find("<ParticleID>" + std::to_string(kind) + "</>");
    if (at == std::string::npos)
        return {};
    const size_t next = text.find("<ParticleID>", at + 1);
    return text.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

std::string Member(const std::string& particle, const std::string& name)
{
    const size_t at = particle.find("<" + name + ">");
    if (at == std::string::npos)
        return {};
    const size_t end = particle.find("</></>", at);
    return particle.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(SwarmEndToEnd, ABirdAFishSwarmAndWavesOfASavegameAreDrawnMoveAndAreSavedAgain)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("swarm");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kSmithGuid, 56 * 128 + 64, 50 * 128 + 64, 90, kWest));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript save;
    save.After(0, "waitlog 180 Versuche, LevelScript");
    save.After(20, "key F12");
    save.Typed(1, "serialize(\"plain.sav\",1)");
    save.After(30, "quit");
    ASSERT_EQ(RunRealGameScript(dir, save.Text(), Undrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}}),
                                std::chrono::seconds(300)),
              0);
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "plain.sav").string(), text)) << RealGameLog(dir);
    const size_t list = text.find(kEmptyList);
    ASSERT_NE(list, std::string::npos) << "the plain game keeps no effects";
    text.replace(list, std::string(kEmptyList).size(), DecorativeList());
    {
        std::ofstream out(dir / "savegame" / "decorated.sav", std::ios::binary);
        out << text;
        ASSERT_TRUE(bool(out));
    }
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".log")
            fs::remove(entry.path());

    StepScript s;
    s.After(0, "waitlog 180 Versuche, LevelScript");
    s.Console("serialize(\"decorated.sav\",0)");
    s.After(10, "key F12");
    s.Typed(5, "game/hm/selectnextguid(" + std::to_string(kSmithGuid) + ")");
    s.Typed(2, "game/hm/selectnextguid(" + std::to_string(kSmithGuid) + ")");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(60, "screenshot first.bmp");
    // Paced time: a few seconds of frames.
    s.After(150, "screenshot later.bmp");
    s.Console("serialize(\"later.sav\",1)");
    s.After(20, "quit");
    RealGameRun shots = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    shots.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, s.Text(), shots, std::chrono::seconds(600)), 0);

    // KORVANTH_SWARM_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_SWARM_SHOTS", "swarm_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "later.sav").string(), text)) << log;
    const std::string eagle = SavedParticle(text, WORLD_EFFECT_EAGLE), fish = SavedParticle(text, WORLD_EFFECT_FISH_SWARM);
    const std::string waves = SavedParticle(text, WORLD_EFFECT_SURF_WAVES);
    ASSERT_FALSE(eagle.empty());
    ASSERT_FALSE(fish.empty());
    ASSERT_FALSE(waves.empty());
    EXPECT_NE(eagle.find("adler.qmo"), std::string::npos) << "the bird keeps its model";
    EXPECT_NE(fish.find("fisch.qmo"), std::string::npos);
    EXPECT_NE(waves.find("welle.qmo"), std::string::npos);
    EXPECT_NE(eagle.find("<Visible>1</>"), std::string::npos) << "the bird is in sight";
    EXPECT_EQ(eagle.find("<xrot>0</>"), std::string::npos) << "it has flown on";
    EXPECT_EQ(fish.find("<xrot><listsize>"), std::string::npos);
    const Picture first = ReadBmp(dir / "first.bmp"), later = ReadBmp(dir / "later.bmp");
    ASSERT_TRUE(first.Ok());
    ASSERT_TRUE(later.Ok());
    EXPECT_GT(ChangedShare(first, later, kBirdBox), 0.02) << "the bird flew on in the picture";
}

// A thrown charge (no trajectory, a message for its thrower) flying east through the view
// centred on the smith, slowly, with the ship's model so that it shows.
std::string ChargeList()
{
    ArrowInfo info;
    info.flags = 0x201;
    info.speed = 0.1f;
    info.start = Vector3(53.0f * kCell, 640.0f, 50.5f * kCell);
    info.ziel = Vector3(61.0f * kCell, 640.0f, 50.5f * kCell);
    info.cleartime = 2000;
    info.msg = CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {0});
    return std::string("<m_ParticleList><listsize>1</>") +
           Item(0, std::make_unique<CArrowParticle>(nullptr, std::move(info)), "arrowmesh", "schiff.qmo") + "</>";
}

TEST(SwarmEndToEnd, AThrownChargeOfASavegameIsDrawnWithItsModelWhereItFlies)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("charge");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kSmithGuid, 56 * 128 + 64, 50 * 128 + 64, 90, kWest));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript save;
    save.After(0, "waitlog 180 Versuche, LevelScript");
    save.Console("serialize(\"plain.sav\",1)");
    save.After(1, "waitfile 60 savegame/plain.sav");
    save.After(5, "quit");
    ASSERT_EQ(RunRealGameScript(dir, save.Text(), Undrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}}),
                                std::chrono::seconds(300)),
              0);
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "plain.sav").string(), text)) << RealGameLog(dir);
    const size_t list = text.find(kEmptyList);
    ASSERT_NE(list, std::string::npos) << "the plain game keeps no effects";
    const std::string charge = ChargeList();
    ASSERT_NE(charge.find("schiff.qmo"), std::string::npos);
    text.replace(list, std::string(kEmptyList).size(), charge);
    {
        std::ofstream out(dir / "savegame" / "thrown.sav", std::ios::binary);
        out << text;
        ASSERT_TRUE(bool(out));
    }
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".log")
            fs::remove(entry.path());

    StepScript s;
    s.After(0, "waitlog 180 Versuche, LevelScript");
    s.Console("serialize(\"thrown.sav\",0)");
    s.After(10, "key F12");
    s.Typed(5, "game/hm/selectnextguid(" + std::to_string(kSmithGuid) + ")");
    s.Typed(2, "game/hm/selectnextguid(" + std::to_string(kSmithGuid) + ")");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(30, "screenshot first.bmp");
    // Paced time: about two seconds of flight, two of its eight cells.
    s.After(120, "screenshot later.bmp");
    s.Console("serialize(\"flying.sav\",1)");
    s.After(1, "waitfile 60 savegame/flying.sav");
    s.After(5, "quit");
    RealGameRun shots = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    shots.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, s.Text(), shots, std::chrono::seconds(600)), 0);

    // KORVANTH_SWARM_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_SWARM_SHOTS", "charge_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "flying.sav").string(), text)) << log;
    const std::string flying = SavedParticle(text, WORLD_EFFECT_ARROW);
    ASSERT_FALSE(flying.empty()) << "still in flight";
    EXPECT_NE(flying.find("schiff.qmo"), std::string::npos) << "saved again with its model";
    const Picture first = ReadBmp(dir / "first.bmp"), later = ReadBmp(dir / "later.bmp");
    ASSERT_TRUE(first.Ok());
    ASSERT_TRUE(later.Ok());
    // The view's middle, which the charge crosses.
    constexpr int kFlightBox[4] = {200, 200, 600, 420};
    EXPECT_GT(ChangedShare(first, later, kFlightBox), 0.03) << "the charge flew on in the picture";
}

}  // namespace swarm_e2e
