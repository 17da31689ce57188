// The real program on the demo level with the supply train on its track before the west camp: a
// locomotive and its goods wagon behind it. The level as it starts is saved; the savegame is
// given the state that sets the train going (accelerating east, the wagon pulled by the
// locomotive), loaded from the console, and the game runs on: the train speeds up, keeps its
// cruising speed with the wagon the same distance behind, and logs where its track ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace train_e2e {

constexpr int kLocoGuid = 19600, kWagonGuid = 19601, kTrackGuid = 19602;
constexpr int kWest = 0;
constexpr int kCellWorld = 128;
// Before the west camp, in the view the level starts with.
constexpr int kRow = 61;
constexpr int kLocoCell = 12, kWagonCell = 9;
constexpr int kTrackFrom = 4, kTrackTo = 44;
// Where the train shows a few seconds after the load, before the west camp.
constexpr int kTrainBox[4] = {220, 330, 400, 490};

std::string TrainObjects()
{
    std::string objects;
    for (int x = kTrackFrom; x <= kTrackTo; ++x)
        objects += LevelObject(kTrackGuid, x * kCellWorld + 64, kRow * kCellWorld + 64, 0, kWest);
    objects += LevelObject(kLocoGuid, kLocoCell * kCellWorld + 64, kRow * kCellWorld + 64, 0, kWest);
    objects += LevelObject(kWagonGuid, kWagonCell * kCellWorld + 64, kRow * kCellWorld + 64, 0, kWest);
    return objects;
}

// The value of the first "<member>" element from 'from' on replaced, up to the next "</>"; false
// when there is none before 'to'.
bool ReplaceMember(std::string& text, size_t from, size_t to, const std::string& member, const std::string& value)
{
    const std::string open = "<" + member + ">";
    const size_t at = text.find(open, from);
    if (at == std::string::npos || at >= to)
        return false;
    const size_t begin = at + open.size();
    const size_t end = text.find("</>", begin);
    text.replace(begin, end - begin, value);
    return true;
}

// The HID a savegame names an object by: the element that holds it, named in eight hex digits.
std::string SavedHid(const std::string& text, int guid)
{
    const size_t at = text.find("<m_GUID>" + std::to_string(guid) + "</>");
    for (size_t open = text.rfind('<', at); open != std::string::npos && open > 0; open = text.rfind('<', open - 1)) {
        const std::string name = text.substr(open + 1, 9);
        if (name.size() == 9 && name[8] == '>' && name.find_first_not_of("0123456789abcdefABCDEF") == 8)
            return std::to_string(std::strtol(name.substr(0, 8).c_str(), nullptr, 16));
    }
    return {};
}

// Sets the train going: the locomotive accelerating east from curve time 2400 with the wagon
// in tow, as a level's own train would be saved.
bool SetTrainGoing(std::string& text)
{
    const std::string loco = SavedHid(text, kLocoGuid), wagon = SavedHid(text, kWagonGuid);
    if (loco.empty() || wagon.empty())
        return false;
    // The wagon's members first: the locomotive is found anew after that edit.
    size_t train = text.find("<PROPID33>", text.find("<m_GUID>" + std::to_string(kWagonGuid) + "</>"));
    size_t end = text.find("<m_EnabledProperties>", train);
    if (!ReplaceMember(text, train, end, "m_MasterHID", loco) || !ReplaceMember(text, train, end, "m_IsSlave", "1"))
        return false;
    train = text.find("<PROPID33>", text.find("<m_GUID>" + std::to_string(kLocoGuid) + "</>"));
    end = text.find("<m_EnabledProperties>", train);
    return ReplaceMember(text, train, end, "m_SlaveList", "<listsize>1</><i0000>" + wagon) &&
           ReplaceMember(text, train, end, "m_AccTime", "2400") && ReplaceMember(text, train, end, "m_Status", "11") &&
           ReplaceMember(text, text.find("<m_Direction>", train), end, "m_x", "4096") &&
           ReplaceMember(text, text.find("<m_RasterDirection>", train), end, "i0000", "1");
}

// The saved position of an object along x (Fixed cells) and its train's members.
int32_t SavedPosX(const std::string& object)
{
    const size_t pos = object.find("<m_Pos>");
    return pos == std::string::npos ? -1 : SavedInt(object.substr(pos), "m_x");
}

std::string SavedTrain(const std::string& object)
{
    const size_t at = object.find("<PROPID33>");
    return at == std::string::npos ? std::string() : object.substr(at, object.find("<m_EnabledProperties>", at) - at);
}

TEST(TrainEndToEnd, TheSupplyTrainRunsAlongItsTrackWithItsWagon)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("traine2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, TrainObjects());
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});

    StepScript save;
    save.After(0, "waitlog 180 Versuche, LevelScript");
    save.After(20, "key F12");
    save.Typed(1, "serialize(\"standing.sav\",1)");
    save.After(30, "quit");
    ASSERT_EQ(RunRealGameScript(dir, save.Text(), run, std::chrono::seconds(300)), 0);
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "standing.sav").string(), text)) << RealGameLog(dir);
    ASSERT_TRUE(SetTrainGoing(text));
    {
        std::ofstream out(dir / "savegame" / "going.sav", std::ios::binary);
        out << text;
        ASSERT_TRUE(bool(out));
    }
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".log")
            fs::remove(entry.path());

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(20, "key F12");
    steps.Typed(1, "serialize(\"going.sav\",0)");
    steps.After(2, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    // The game loads between two steps, after the console has closed: the train's first step.
    steps.After(1, "waitlog 60 pos.x = ");
    steps.After(1, "screenshot started.bmp");
    // Paced time: a few seconds of game time.
    steps.After(150, "screenshot moving.bmp");
    // The train looks eight points ahead for track: the last piece at 44 is out of sight from 37.
    steps.After(1, "waitlog 300 Stop, no more tracks found on 45 " + std::to_string(kRow));
    steps.After(1, "screenshot running.bmp");
    steps.After(1, "key F12");
    steps.Typed(1, "serialize(\"running.sav\",1)");
    steps.After(20, "quit");
    RealGameRun shots = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    shots.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), shots, std::chrono::seconds(600)), 0);

    // KORVANTH_TRAIN_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_TRAIN_SHOTS", "train_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "running.sav").string(), text)) << log;
    const std::string loco = SavedObjectOf(text, kLocoGuid, kWest), wagon = SavedObjectOf(text, kWagonGuid, kWest);
    ASSERT_FALSE(loco.empty());
    ASSERT_FALSE(wagon.empty());
    const std::string train = SavedTrain(loco);
    EXPECT_EQ(SavedInt(train, "m_Status"), 10) << "done accelerating, moving forward";
    EXPECT_EQ(SavedInt(train, "m_GameSpeed"), 2304) << "the cruising speed";
    const int32_t locoX = SavedPosX(loco), wagonX = SavedPosX(wagon);
    EXPECT_GT(locoX, 37 * 4096) << "the locomotive ran east along its track";
    EXPECT_EQ(locoX - wagonX, (kLocoCell - kWagonCell) * 4096) << "the wagon keeps its place behind it";
    const Picture started = ReadBmp(dir / "started.bmp"), moving = ReadBmp(dir / "moving.bmp");
    const Picture running = ReadBmp(dir / "running.bmp");
    ASSERT_TRUE(started.Ok() && moving.Ok() && running.Ok());
    EXPECT_GT(ChangedShare(started, moving, kTrainBox), 0.05) << "the train moved on";
    EXPECT_GT(ChangedShare(moving, running, kTrainBox), 0.05) << "and on";
}

// The train named in the level, facing east, its wagon behind it.
std::string NamedTrainObjects()
{
    std::string objects;
    for (int x = kTrackFrom; x <= kTrackTo; ++x)
        objects += LevelObject(kTrackGuid, x * kCellWorld + 64, kRow * kCellWorld + 64, 0, kWest);
    std::string loco = LevelObject(kLocoGuid, kLocoCell * kCellWorld + 64, kRow * kCellWorld + 64, 90, kWest);
    loco.insert(loco.rfind('}'), "OBJ_NAME \"lok\"\n");
    objects += loco;
    objects += LevelObject(kWagonGuid, kWagonCell * kCellWorld + 64, kRow * kCellWorld + 64, 90, kWest);
    return objects;
}

// The wagon coupled to the locomotive, as a level's train is saved; nothing set going.
bool CoupleWagon(std::string& text)
{
    const std::string loco = SavedHid(text, kLocoGuid), wagon = SavedHid(text, kWagonGuid);
    if (loco.empty() || wagon.empty())
        return false;
    size_t train = text.find("<PROPID33>", text.find("<m_GUID>" + std::to_string(kWagonGuid) + "</>"));
    size_t end = text.find("<m_EnabledProperties>", train);
    if (!ReplaceMember(text, train, end, "m_MasterHID", loco) || !ReplaceMember(text, train, end, "m_IsSlave", "1"))
        return false;
    train = text.find("<PROPID33>", text.find("<m_GUID>" + std::to_string(kLocoGuid) + "</>"));
    end = text.find("<m_EnabledProperties>", train);
    return ReplaceMember(text, train, end, "m_SlaveList", "<listsize>1</><i0000>" + wagon);
}

TEST(TrainEndToEnd, TheConsoleSendsTheTrainForwardToOneAreaAndBackToAnother)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("traincommand");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, NamedTrainObjects());
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;

    StepScript save;
    save.After(0, "waitlog 180 Versuche, LevelScript");
    save.Console("serialize(\"standing.sav\",1)");
    save.After(1, "waitfile 60 savegame/standing.sav");
    save.After(5, "quit");
    ASSERT_EQ(RunRealGameScript(dir, save.Text(), run, std::chrono::seconds(300)), 0);
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "standing.sav").string(), text)) << RealGameLog(dir);
    ASSERT_TRUE(CoupleWagon(text));
    {
        std::ofstream out(dir / "savegame" / "coupled.sav", std::ios::binary);
        out << text;
        ASSERT_TRUE(bool(out));
    }
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".log")
            fs::remove(entry.path());

    // The lot south of the west camp has its centre in column 38, the camp its own in 22.
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("serialize(\"coupled.sav\",0)");
    steps.After(20, "mousemove 700 100");
    steps.Console("game/trainforward(\"lok\",\"buildinglotyellow01\")");
    steps.After(1, "waitlog 300 lt auf 3");
    steps.Console("serialize(\"there.sav\",1)");
    steps.After(1, "waitfile 60 savegame/there.sav");
    steps.Console("game/trainbackward(\"lok\",\"Westlager\")");
    steps.After(5, "waitlog 300 lt auf 2");
    steps.Console("serialize(\"back.sav\",1)");
    steps.After(1, "waitfile 60 savegame/back.sav");
    steps.After(5, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600)), 0);

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";
    struct Stop {
        const char* save;
        int column;
    } stops[] = {{"there.sav", 38}, {"back.sav", 22}};
    for (const Stop& stop : stops) {
        ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / stop.save).string(), text)) << log;
        const std::string loco = SavedObjectOf(text, kLocoGuid, kWest), wagon = SavedObjectOf(text, kWagonGuid, kWest);
        ASSERT_FALSE(loco.empty());
        ASSERT_FALSE(wagon.empty());
        const std::string train = SavedTrain(loco);
        EXPECT_EQ(SavedInt(train, "m_Status"), 0) << stop.save << ": standing";
        EXPECT_EQ(SavedInt(train, "m_GameSpeed"), 0) << stop.save;
        const int32_t locoX = SavedPosX(loco), wagonX = SavedPosX(wagon);
        EXPECT_NEAR(locoX / 4096, stop.column, 1) << stop.save << ": by the area's column";
        EXPECT_EQ(locoX - wagonX, (kLocoCell - kWagonCell) * 4096) << stop.save << ": the wagon came along";
        EXPECT_EQ(int(SavedCell(loco, "m_z")), kRow) << stop.save << ": on its track";
    }
}

}  // namespace train_e2e
