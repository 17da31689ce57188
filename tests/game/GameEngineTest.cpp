// The running game's random table, simple queries and savegame root.
#include "objects/ObjectTestWorld.h"

#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "support/GameEngineProbe.h"
#include "support/TestCamera.h"
#include "objects/HandleManager.h"
#include "script/TriggerEngine.h"
#include "support/LogCapture.h"
#include "EngineSaveText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text with the first occurrence of from replaced; the whole text when from is absent.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to)
{
    // Only the first match is changed. A missing one goes unnoticed here, so callers that need the
    // edit compare the result with the original text.
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The generator the table is made of, written out here on its own: x = x * 214013 + 2531011
// from 1, bits 16..30.
std::vector<int32_t> ReferenceSequence(int32_t count)
{
    std::vector<int32_t> out;
    // 64 bits hold the product before it is reduced: x stays below 2^32, and times 214013 that is
    // still below 2^50. The first step gives 214013 + 2531011 = 2745024, and divided by 65536 that
    // is 41, the table's entry 0.
    uint64_t x = 1;
    for (int32_t i = 0; i < count; ++i) {
        x = (x * 214013 + 2531011) % 4294967296ull;
        out.push_back(static_cast<int32_t>((x / 65536) % 32768));
    }
    return out;
}

TEST(GameRandom, TableIsTheGeneratorsFirstThousandNumbers)
{
    const auto& table = CGameEngine::GetRandomTable();
    const std::vector<int32_t> reference = ReferenceSequence(GAME_RANDOM_TABLE_SIZE);
    EXPECT_EQ(std::vector<int32_t>(table.begin(), table.end()), reference);
    struct Case {
        size_t index;
        int32_t value;
    };
    // Fixed numbers besides the reference, so that the same mistake in both generators would still
    // show. Index 999 is the last entry.
    const Case known[] = {{0, 41}, {1, 18467}, {2, 6334}, {3, 26500}, {4, 19169}, {999, 12249}};
    for (const Case& c : known) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(table[c.index], c.value);
    }
}

TEST(GameRandom, SequenceStartsAtEntryOneAndWrapsAtAThousand)
{
    CGameEngine engine;
    EXPECT_EQ(engine.GetRandomIndex(), 0);
    // The index moves first and the entry is read afterwards: from index 0 the first draw reads
    // entry 1, and entry 0 comes up only after a wrap.
    EXPECT_EQ(engine.NextRandom(), 18467);
    EXPECT_EQ(engine.NextRandom(), 6334);
    EXPECT_EQ(engine.NextRandom(), 26500);
    // Three draws are done and the loop adds 996, which makes 999 and leaves the index on the last
    // entry. The next draw wraps to entry 0, which holds 41.
    for (int32_t i = 3; i < 999; ++i)
        engine.NextRandom();
    EXPECT_EQ(engine.GetRandomIndex(), 999);
    EXPECT_EQ(engine.NextRandom(), 41);
    EXPECT_EQ(engine.GetRandomIndex(), 0);
    EXPECT_EQ(engine.NextRandom(), 18467);
}

TEST(GameRandom, SavedIndexContinuesAfterLoading)
{
    struct Case {
        int32_t draws;
        int32_t nextEntry;
    };
    // After n draws the index is n, and the next draw reads entry n + 1. After 998 draws that is
    // the last entry, 999; after 999 draws it wraps to 0.
    const Case cases[] = {{0, 1}, {5, 6}, {998, 999}, {999, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draws);
        CGameEngine running;
        for (int32_t i = 0; i < c.draws; ++i)
            running.NextRandom();
        const std::string text = SaveEngine(running);
        CGameEngine loaded;
        ASSERT_TRUE(LoadEngine(text, loaded));
        EXPECT_EQ(loaded.GetRandomIndex(), running.GetRandomIndex());
        const int32_t fromLoaded = loaded.NextRandom();
        EXPECT_EQ(fromLoaded, CGameEngine::GetRandomTable()[static_cast<size_t>(c.nextEntry)]);
        // The game that went on running draws the same number as the loaded one, so saving has not
        // moved its index.
        EXPECT_EQ(running.NextRandom(), fromLoaded);
    }
}

TEST(GameRandom, IndexOutsideTheTableFromAFileStartsOver)
{
    CGameEngine engine;
    std::string text = SaveEngine(engine);
    // 1000 is the first index past the end, -7 lies before the start, and the last is the largest
    // int32_t.
    for (const char* bad : {"1000", "-7", "2147483647"}) {
        SCOPED_TRACE(bad);
        const std::string edited = ReplaceFirst(text, "<m_RandomIndex>0</>", std::string("<m_RandomIndex>") + bad + "</>");
        // Makes sure the edit took hold; if the member were written differently, the test would
        // load an unchanged save and prove nothing.
        ASSERT_NE(edited, text);
        CGameEngine loaded;
        ASSERT_TRUE(LoadEngine(edited, loaded));
        // A bad index does not refuse the load: it becomes 0, and the next draw reads entry 1 as
        // in a new game.
        EXPECT_EQ(loaded.GetRandomIndex(), 0);
        EXPECT_EQ(loaded.NextRandom(), 18467);
    }
}

TEST(GameSave, AGameClockBeforeTheStartRefusesTheLoad)
{
    CGameEngine engine;
    const std::string text = SaveEngine(engine);
    struct Case {
        const char* value;
        bool loads;
    };
    // The limits on both sides: the largest int32_t still loads, while -1, the first value before
    // the start, refuses the whole load.
    const Case cases[] = {{"123450", true}, {"2147483647", true}, {"-1", false}, {"-2147483648", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string edited = ReplaceFirst(text, "<m_TimeElapsed>0</>", std::string("<m_TimeElapsed>") + c.value + "</>");
        ASSERT_NE(edited, text);
        LogCapture log;
        CGameEngine loaded;
        EXPECT_EQ(LoadEngine(edited, loaded), c.loads);
        // The log line and the refusal go together: it must appear for a refused clock and must be
        // absent for a good one.
        EXPECT_EQ(log.Contains("Spielzeit"), !c.loads) << log.All();
    }
}

TEST(GameSave, ACameraObjectNoGameMakesIsDroppedWithALogLine)
{
    CGameEngine engine;
    const std::string text = SaveEngine(engine);
    struct Case {
        const char* value;
        bool dropped;
    };
    // Without a level no list has slots: every HID names what no game makes.
    const Case cases[] = {{"0", false}, {"-1", false}, {"67585", true}, {"-5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string edited = ReplaceFirst(text, "<m_CameraHID>0</>", std::string("<m_CameraHID>") + c.value + "</>");
        // No check that the edit changed the text, unlike in the tests above: the case "0"
        // replaces the member with itself.
        LogCapture log;
        CGameEngine loaded;
        EXPECT_TRUE(LoadEngine(edited, loaded));
        EXPECT_EQ(log.Contains("m_CameraHID"), c.dropped) << log.All();
        const std::string again = SaveEngine(loaded);
        // Saving again shows what was kept. A dropped HID is written as 0, the case "0" was 0 all
        // along, and -1 stays -1 and so must not show up as 0.
        EXPECT_EQ(again.find("<m_CameraHID>0</>") != std::string::npos, c.dropped || std::string(c.value) == "0") << again;
    }
}

TEST(GameQueries, NationGuids)
{
    CGameEngine engine;
    engine.GetPlayer(0)->SetNationID(0);
    engine.GetPlayer(1)->SetNationID(1);
    engine.GetPlayer(2)->SetNationID(2);
    struct Case {
        int32_t player;
        GUID base;
        GUID result;
    };
    // The distance from base to result is not fixed even for one player: for player 1, 500 becomes
    // 2500 but 1400 becomes 1800. A base of 0 gives 0, and so does a player outside 0..7.
    const Case cases[] = {
        {0, 1000, 2000}, {2, 1001, 1801}, {2, 0, 0},     {1, 500, 2500},
        {1, 1400, 1800}, {8, 1000, 0},    {-1, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.player) + " " + std::to_string(c.base));
        EXPECT_EQ(engine.GetNationGuid(c.player, c.base), c.result);
    }
}

TEST(GameQueries, HandleValueWaterPartAndActivePlayers)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, 0);
    ASSERT_NE(soldier, nullptr);
    // The value comes back as a percentage of the maximum, not as points: 120 of 120 is 100, and
    // 30 of 120 is 25.
    EXPECT_EQ(world.engine.GetHandleValue(soldier->GetHID(), VALUE_HITPOINTS), 100);
    soldier->GetValues().SetCurrent(VALUE_HITPOINTS, 30); // of 120
    EXPECT_EQ(world.engine.GetHandleValue(soldier->GetHID(), VALUE_HITPOINTS), 25);
    // An HID that names no object gives 0.
    EXPECT_EQ(world.engine.GetHandleValue(soldier->GetHID() + 1, VALUE_HITPOINTS), 0);

    // The water part is a whole percentage, rounded down: 1 of 3 cells is 33. With a total of 0
    // cells the answer is 0 and there is no division by zero.
    world.engine.SetWaterCellCounts(1, 3);
    EXPECT_EQ(world.engine.GetWaterPart(), 33);
    world.engine.SetWaterCellCounts(5, 0);
    EXPECT_EQ(world.engine.GetWaterPart(), 0);

    EXPECT_EQ(world.engine.GetActivePlayerCount(), 0);
    world.engine.GetPlayer(3)->SetActive(true);
    world.engine.GetPlayer(7)->SetActive(true);
    EXPECT_EQ(world.engine.GetActivePlayerCount(), 2);
    EXPECT_EQ(world.engine.GetPlayer(8), nullptr);
    // The players reach the game through the manager they were given.
    EXPECT_EQ(world.engine.GetPlayer(4)->GetHandleManager(), world.engine.GetHandleManager());
    EXPECT_EQ(world.engine.GetPlayer(4)->GetPlayerID(), 4);
}

TEST(GameSave, RootRoundTripKeepsOrderOfNamesAndEngines)
{
    CGameEngine saved;
    saved.SetGameType(3);
    saved.SetDifficultyLevel(2);
    saved.SetGameSpeed(14);
    saved.GetPlayer(6)->SetResource(RESOURCE_STONE, 1234);
    saved.GetUnitNames()["wache"] = "65537;";
    saved.GetUnitNames()["b"] = "1;2;";
    // The map owns its trigger engines through unique_ptr, and each is made with the game it
    // belongs to. The key and the engine's own ID are kept equal.
    saved.GetTriggerEngineMap()[4] = std::make_unique<CTriggerEngine>(&saved, 4);
    saved.GetTriggerEngineMap()[4]->SetCountdown(9000);
    saved.GetTriggerEngineMap()[40] = std::make_unique<CTriggerEngine>(&saved, 40);
    GameEngineProbe(saved).m_TaskMap[17] = true;
    saved.SetMainQuest(3, {1, 4711});
    const std::string text = SaveEngine(saved);

    CGameEngine loaded;
    ASSERT_TRUE(LoadEngine(text, loaded));
    EXPECT_EQ(loaded.GetGameType(), 3);
    EXPECT_EQ(loaded.GetDifficultyLevel(), 2);
    EXPECT_EQ(loaded.GetGameSpeed(), 14);
    EXPECT_EQ(loaded.GetPlayer(6)->GetResource(RESOURCE_STONE), 1234);
    ASSERT_NE(loaded.GetUnitNames().Lookup("wache"), nullptr);
    EXPECT_EQ(*loaded.GetUnitNames().Lookup("wache"), "65537;");
    ASSERT_NE(loaded.GetTriggerEngineMap().Lookup(4), nullptr);
    // Lookup returns a pointer to the stored unique_ptr, hence the dereference before the arrow.
    EXPECT_EQ((*loaded.GetTriggerEngineMap().Lookup(4))->GetCountdown(), 9000);
    EXPECT_EQ((*loaded.GetTriggerEngineMap().Lookup(40))->GetEngineID(), 40);
    EXPECT_TRUE(GameEngineProbe(loaded).m_TaskMap[17]);
    EXPECT_EQ(loaded.GetMainQuest(3).TextID, 4711);
    // Saving what was loaded gives the same members; texts in the same buckets may swap.
    EXPECT_EQ(SaveEngine(loaded).size(), text.size());
}

TEST(GameSave, SpeedFromAFileIsClampedAndTheCameraComesBack)
{
    CGameEngine saved;
    auto camera = std::make_unique<TestCamera>();
    camera->SetEye(Vector3(1.0f, 2.0f, 3.0f));
    camera->SetLookAt(Vector3(10.0f, 0.0f, 10.0f));
    // Read before the move below, after which the local pointer is empty. The expectation is the
    // eye the camera itself reports.
    const Vector3 eye = camera->GetEye();
    saved.SetCamera(std::move(camera));
    std::string text = SaveEngine(saved);
    // Saving with a camera must not leave a pending camera position behind in the running game.
    EXPECT_FALSE(GameEngineProbe(saved).m_IsNextCamSet);
    // A new engine's speed is 10, so that is the text to look for; -10 lies below the lower limit.
    const std::string edited = ReplaceFirst(text, "<m_GameSpeed>10</>", "<m_GameSpeed>-10</>");
    ASSERT_NE(edited, text);
    text = edited;

    CGameEngine loaded;
    ASSERT_TRUE(LoadEngine(text, loaded));
    EXPECT_EQ(loaded.GetGameSpeed(), GAME_SPEED_MIN);
    // The loaded game has been given no camera, so the saved eye and target wait as the next
    // camera position.
    EXPECT_TRUE(GameEngineProbe(loaded).m_IsNextCamSet);
    EXPECT_EQ(GameEngineProbe(loaded).m_NextFrom, eye);
    EXPECT_EQ(GameEngineProbe(loaded).m_NextAt, Vector3(10.0f, 0.0f, 10.0f));
}

TEST(GameSave, StartSettingsHoldResourcesPerPlayer)
{
    CGameEngine engine;
    engine.GetPlayer(2)->SetResource(RESOURCE_WOOD, 5);
    // One draw moves the index to 1, which tells the saved index apart from that of an untouched
    // engine.
    engine.NextRandom();
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    // Called directly on the archive, without the m_GameEngine root that SaveEngine writes around
    // a whole game.
    engine.SerializeStartSettings(archive);
    const std::string text(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    EXPECT_NE(text.find("<m_Player><Player0><m_Resource>"), std::string::npos);
    EXPECT_NE(text.find("<Player7>"), std::string::npos);
    // The 5 wood is stored scaled: 5 * 4096 = 20480.
    EXPECT_NE(text.find("<i0001>20480</>"), std::string::npos);
    EXPECT_NE(text.find("<m_RandomIndex>1</>"), std::string::npos);
}

TEST(GameStart, LobbySettingsAreTakenOverWithTheSpeedClamped)
{
    CGameEngine engine;
    // A value other than the default, so that the last check shows the start settings put the
    // default back.
    engine.SetMaxLivingSpace(300);
    GameStartSettings settings;
    settings.gameType = 2;
    settings.lockTeams = true;
    settings.mapExplored = true;
    settings.resourceLevel = 3;
    // Above the upper limit, so the engine ends up with GAME_SPEED_MAX and not with 40.
    settings.gameSpeed = 40;
    settings.checkSumTime = 6;
    settings.timeLimitMinutes = 45;
    settings.difficulty = 2;
    engine.ApplyStartSettings(settings);
    EXPECT_EQ(engine.GetGameType(), 2);
    EXPECT_TRUE(GameEngineProbe(engine).m_IsLockTeams);
    // The settings above leave the replay option alone, and its default is off.
    EXPECT_FALSE(GameEngineProbe(engine).m_IsSaveReplay);
    EXPECT_TRUE(GameEngineProbe(engine).m_IsMapExplored);
    EXPECT_EQ(engine.GetResourceLevel(), 3);
    EXPECT_EQ(engine.GetGameSpeed(), GAME_SPEED_MAX);
    EXPECT_EQ(engine.GetCheckSumEnabled(), 6);
    // The lobby gives minutes and the engine keeps seconds: 45 becomes 2700.
    EXPECT_EQ(GameEngineProbe(engine).m_TimeLimit, 45 * 60);
    EXPECT_EQ(engine.GetDifficultyLevel(), 2);
    EXPECT_EQ(engine.GetMaxLivingSpace(), GAME_DEFAULT_MAX_LIVINGSPACE);
}

} // namespace
