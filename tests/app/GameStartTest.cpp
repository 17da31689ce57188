// Starting a level through the main control: the command line's level, the running game that
// the frame step ticks, the end of the game, and levels that cannot start.
#include "app/MainControl.h"
#include "game/LevelInfo.h"
#include "app/Settings.h"
#include "behaviours/locomotion/WalkPresentation.h"
#include "core/CodePage.h"
#include "core/File.h"
#include "game/GameEnd.h"
#include "game/GameEngine.h"
#include "game/GameSavegame.h"
#include "game/Player.h"
#include "gui/MousePointer.h"
#include "input/Console.h"
#include "core/Logger.h"
#include "core/MemFile.h"
#include "core/MessageBlock.h"
#include "core/ResourceArchive.h"
#include "core/TextArchive.h"
#include "net/NetComEngine.h"
#include "objects/CommandRecordHeader.h"
#include "objects/CommandRecorder.h"
#include "objects/Handle.h"
#include "objects/PlayerCommandIds.h"
#include "objects/HandleManager.h"
#include "render/world/GameView.h"
#include "script/FlowMsgHandler.h"
#include "support/GameFolder.h"
#include "support/HandleProbe.h"
#include "ai/KIControl.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kDemoLevelName = "multiplayer/riverford";
// Per player of the demo level: a house, five workers and ten soldiers.
constexpr int32_t kDemoObjectsPerPlayer = 18;

// Every object's saved text, in slot order.
std::string AllObjectsText(CHandleManager& manager)
{
    std::string text;
    for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list)
        for (HID hid = manager.GetFirstHIDOfList(list); !IsNoHID(hid); hid = manager.Registry().NextHID(hid)) {
            CMemFile file;
            CTextArchive archive;
            archive.Attach(&file, false);
            archive.MemberObject("handle", *manager.GetHandle(hid, false), 0);
            text.append(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
        }
    return text;
}

int32_t CountListObjects(CHandleManager& manager, int32_t list)
{
    int32_t count = 0;
    for (HID hid = manager.GetFirstHIDOfList(list); !IsNoHID(hid); hid = manager.Registry().NextHID(hid))
        ++count;
    return count;
}

class GameStart : public ::testing::Test {
protected:
    void SetUp() override { g_pSettings = m_Settings.get(); }
    void TearDown() override
    {
        if (m_Control)
            m_Control->EndMainControl();
        m_Control.reset();
        g_pSettings = nullptr;
    }
    void Init()
    {
        m_Control = std::make_unique<CMainControl>();
        m_Control->Init(nullptr);
    }

    GameFolder m_Folder{"game_start"};
    ScopedWorkingFolder m_InFolder{m_Folder.Scratch().Absolute()};
    std::unique_ptr<CSettings> m_Settings = std::make_unique<CSettings>();
    std::unique_ptr<CMainControl> m_Control;
};

} // namespace

TEST(LevelFileOfName, NamesBecomeFilesBelowTheLevelFolder)
{
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"multiplayer/riverford", "data/levels/multiplayer/riverford.lvl"},
        {"riverford", "data/levels/riverford.lvl"},
        {"data/levels/multiplayer/riverford.lvl", "data/levels/multiplayer/riverford.lvl"},
        {"data/levels/multiplayer/RIVERFORD.LVL", "data/levels/multiplayer/RIVERFORD.LVL"},
        {"multiplayer/a.wld", "data/levels/multiplayer/a.wld.lvl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LevelFileOfName(c.name), c.file);
    }
}

TEST_F(GameStart, TheCommandLineLevelStartsAndTheFrameStepTicksIt)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    m_Settings->LevelFile = kDemoLevelName;
    SetWideName(m_Settings->NetName, "Spielerin");
    Init();
    CGameEngine* game = m_Control->GetGameEngine();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(m_Control->IsGameActive());
    EXPECT_TRUE(m_Control->GetStateFlags() & MCSTATE_GAME);
    EXPECT_EQ(m_Control->GetCurLevelFile(), "data/levels/multiplayer/riverford.lvl");
    EXPECT_EQ(m_Control->GetCurLevel().LevelType, LEVELTYPE_FILE);
    EXPECT_EQ(WideToMultiByteNew(std::u16string(m_Control->GetCurLevel().LevelName)), "riverford");
    // No logo sequence and no start menu in front of a started level.
    EXPECT_EQ(m_Control->GetQueues().GetMessageCount(), 0u);

    CHandleManager& manager = *game->GetHandleManager();
    for (int32_t player = 0; player < 2; ++player) {
        SCOPED_TRACE(player);
        EXPECT_EQ(CountListObjects(manager, player), kDemoObjectsPerPlayer);
    }
    // The human player of the level is the local one and carries the player's name.
    EXPECT_EQ(game->GetAktPlayerIndex(), 0);
    EXPECT_EQ(game->GetAktPlayer()->GetType(), PLAYER_TYPE_HUMAN);
    EXPECT_NE(CGameView(*game).GetRenderContext(), nullptr) << "objects were given render handles";

    // The frame step runs the game from the real-time clock: 100 ms are two steps.
    int32_t now = game->GetClockMs();
    game->SetClock([&now] { return now; });
    game->InitTimeCounters();
    const int32_t before = game->GetTimeElapsed();
    for (int frame = 0; frame < 10; ++frame) {
        now += 2 * GAME_STEP_MS;
        ASSERT_TRUE(m_Control->DoFrame());
    }
    EXPECT_EQ(game->GetTimeElapsed() - before, 20 * GAME_STEP_MS);

    m_Control->EndMainControl();
    EXPECT_EQ(m_Control->GetGameEngine(), nullptr);
    EXPECT_FALSE(m_Control->IsGameActive());
    EXPECT_FALSE(m_Control->GetStateFlags() & MCSTATE_GAME);
    m_Control.reset();
}

TEST_F(GameStart, ALevelThatCannotStartLeavesNoGame)
{
    // A .wld without terrain is refused only once its reader has reached the end.
    ASSERT_TRUE(m_Folder.Write("broken/noterrain.lvl", "// a level without players\n"));
    ASSERT_TRUE(m_Folder.Write("broken/noterrain.wld", "[CAMERA]\n{\n}\n"));
    Init();
    struct Case {
        const char* file;
    };
    const Case cases[] = {{"broken/missing.lvl"}, {"broken/noterrain.lvl"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        EXPECT_FALSE(m_Control->StartLevel(c.file, GAMETYPE_SINGLE_LEVEL, true));
        EXPECT_EQ(m_Control->GetGameEngine(), nullptr);
        EXPECT_FALSE(m_Control->IsGameActive());
        EXPECT_FALSE(m_Control->GetStateFlags() & MCSTATE_GAME);
        EXPECT_GE(log.Count(LOG_ERROR | LOG_WARNING), 1u);
    }
}

// The window's cursor as the pointer drives it: whether it was shown, call by call.
class RecordingCursor : public IHardwareCursor {
public:
    bool SetCursorImage(const std::string&, int, int) override { return true; }
    void SetCursorPosition(int, int) override {}
    void ShowCursor(bool show) override { shown.push_back(show); }
    std::vector<bool> shown;
};

// The pointer is hidden while the level loads, and shown again afterwards even when the level
// is refused half-way.
TEST_F(GameStart, ThePointerIsHiddenWhileTheLevelLoads)
{
    ASSERT_TRUE(m_Folder.Write("broken/noterrain.lvl", "// a level without players\n"));
    ASSERT_TRUE(m_Folder.Write("broken/noterrain.wld", "[CAMERA]\n{\n}\n"));
    Init();
    RecordingCursor cursor;
    MousePointer().SetHardwareCursor(&cursor);
    MousePointer().EnableHardwareCursor(true);
    MousePointer().Show(true);
    cursor.shown.clear();
    {
        LogCapture log;
        EXPECT_FALSE(m_Control->StartLevel("broken/noterrain.lvl", GAMETYPE_SINGLE_LEVEL, true));
    }
    MousePointer().EnableHardwareCursor(false);
    MousePointer().SetHardwareCursor(nullptr);
    ASSERT_GE(cursor.shown.size(), 2u);
    EXPECT_FALSE(cursor.shown.front()) << "hidden before the first section";
    EXPECT_TRUE(cursor.shown[cursor.shown.size() - 2]) << "shown after the last";
    EXPECT_TRUE(MousePointer().IsShown());
}

TEST_F(GameStart, TheLocalPlayerOfACommandLineLevelIsNeverNameless)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    Init();
    struct NameCase {
        const char* name;
        const char* netName;
        const char16_t* profile;
        std::u16string expected;
        // Saved and loaded again with no name set: the name the game was saved with.
        bool reload;
    };
    // In this order: the profile, once made, stays current.
    const NameCase cases[] = {
        {"no name and no profile: the level's own", "", nullptr, u"Westmark", false},
        {"the settings' name", "Spielerin", nullptr, u"Spielerin", true},
        {"no name: the current profile's", "", u"Anna", u"Anna", false},
        {"the settings' name before the profile's", "Bert", nullptr, u"Bert", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.profile) {
            m_Settings->NetName.fill(0);
            std::copy_n(c.profile, std::char_traits<char16_t>::length(c.profile), m_Settings->NetName.begin());
            int index = -1;
            ASSERT_TRUE(m_Control->Menus().CreateProfile(index));
            m_Control->Menus().SelectProfile(index);
        }
        SetWideName(m_Settings->NetName, c.netName);
        ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName(kDemoLevelName), GAMETYPE_SINGLE_LEVEL, true));
        CGameEngine* game = m_Control->GetGameEngine();
        const int32_t local = game->GetAktPlayerIndex();
        EXPECT_EQ(game->GetAktPlayer()->GetName(), c.expected);
        EXPECT_EQ(m_Control->GetAccounting().GetAccount(local).GetName(), c.expected) << "the statistics name it so";
        // The computer player keeps the level's name.
        EXPECT_EQ(game->GetPlayer(1)->GetName(), u"Ostfurt");
        if (c.reload) {
            SetWideName(m_Settings->NetName, "");
            m_Control->Savegames().SetSavegameFolder(1);
            m_Control->Savegames().SetSavegameName(u"named");
            ASSERT_TRUE(m_Control->SaveGame(false));
            m_Control->Savegames().SetSavegameName(u"named");
            ASSERT_TRUE(m_Control->LoadSelectedSavegame());
            EXPECT_EQ(m_Control->GetGameEngine()->GetAktPlayer()->GetName(), c.expected) << "after a load";
        }
    }
}

TEST_F(GameStart, AProfileNameAfterTheUnlockMarkLosesTheMark)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    Init();
    struct MarkCase {
        const char* netName;
        bool made;
        std::u16string left;
    };
    // In this order: the second Anna meets the first.
    const MarkCase cases[] = {
        {"[ZT]Anna", true, u"Anna"},
        {"[ZT]Anna", false, u"Anna"},
        {"Bert[ZT]", true, u"Bert[ZT]"},
        {"[ZT]", false, u""},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.netName);
        SetWideName(m_Settings->NetName, c.netName);
        int index = -1;
        EXPECT_EQ(m_Control->Menus().CreateProfile(index), c.made);
        EXPECT_EQ(std::u16string(m_Settings->NetName.data()), c.left);
        if (c.made) {
            std::vector<std::u16string> names;
            m_Control->Menus().FillProfileNames(names);
            ASSERT_GE(index, 0);
            ASSERT_LT(size_t(index), names.size());
            EXPECT_EQ(names[size_t(index)], c.left);
        }
    }
}

TEST_F(GameStart, AStartedLevelSavesAndLoadsThroughTheMainControl)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    Init();
    ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName(kDemoLevelName), GAMETYPE_SINGLE_LEVEL, true));
    CGameEngine* game = m_Control->GetGameEngine();
    for (int step = 0; step < 40; ++step)
        game->GameTick();
    const std::string before = AllObjectsText(*game->GetHandleManager());
    m_Control->Savegames().SetSavegameFolder(1);
    // The save command halts the game; the ended save, written or refused, lets it go on.
    game->SetSaveHalt(true);
    m_Control->Savegames().SetSavegameName(u"../elsewhere");
    EXPECT_FALSE(m_Control->SaveGame(false));
    EXPECT_FALSE(game->IsSaveHalt());
    game->SetSaveHalt(true);
    m_Control->Savegames().SetSavegameName(u"start");
    ASSERT_TRUE(m_Control->SaveGame(false));
    EXPECT_FALSE(game->IsSaveHalt());
    m_Control->Savegames().SetSavegameName(u"start");
    ASSERT_TRUE(m_Control->LoadSelectedSavegame());
    ASSERT_NE(m_Control->GetGameEngine(), nullptr);
    EXPECT_NE(m_Control->GetGameEngine(), game) << "a load replaces the game";
    EXPECT_TRUE(m_Control->IsGameActive());
    EXPECT_NE(CGameView(*m_Control->GetGameEngine()).GetRenderContext(), nullptr) << "a loaded game is drawn too";
    EXPECT_EQ(AllObjectsText(*m_Control->GetGameEngine()->GetHandleManager()), before);

    // A checksum dump stops the game for the comparison; a save does not.
    EXPECT_FALSE(m_Control->GetGameEngine()->IsPaused());
    m_Control->Savegames().SetSavegameName(u"dump");
    const std::string dumpPath = m_Control->Savegames().GetSavegamePath(true);
    m_Control->Savegames().SetSavegameName(u"dump");
    ASSERT_TRUE(m_Control->SaveGame(true));
    EXPECT_TRUE(std::filesystem::exists(dumpPath)) << dumpPath;
    EXPECT_TRUE(m_Control->GetGameEngine()->IsPaused());
}

// In a run folder without its savegame folder the quick save makes the folder when it is asked
// for, and the save then writes there; a folder that cannot be made refuses the quick save.
TEST_F(GameStart, AQuickSaveInAFreshRunFolderMakesItsFolder)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    Init();
    ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName(kDemoLevelName), GAMETYPE_SINGLE_LEVEL, true));
    m_Control->Savegames().SetSavegameFolder(1);
    const std::filesystem::path folder = m_Folder.Scratch().Absolute() / "savegame";
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(m_Control->Menus().RequestQuickSave(u"quick"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::filesystem::remove_all(folder);
    m_Control->Savegames().SetSavegameName(u"quick");
    const std::string path = m_Control->Savegames().GetSavegamePath(false);
    m_Control->Savegames().SetSavegameName(u"quick");
    ASSERT_TRUE(m_Control->SaveGame(false));
    EXPECT_TRUE(std::filesystem::exists(path)) << path;

    // A file where the folder should be.
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "in the way";
    LogCapture log;
    EXPECT_FALSE(m_Control->Menus().RequestQuickSave(u"quick"));
    EXPECT_TRUE(log.Contains("Ordner \"savegame\" kann nicht angelegt werden."));
    std::filesystem::remove(folder);
}

// The level's place in its campaign goes into the savegame and comes back with it; the level
// script's autosave writes the level's savegame once.
TEST_F(GameStart, ACampaignLevelKeepsItsPlaceInTheSavegameAndAutosavesOnce)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    const std::u16string player = u"Anna";
    std::copy(player.begin(), player.end(), m_Settings->NetName.begin());
    Init();
    int index = -1;
    ASSERT_TRUE(m_Control->Menus().CreateProfile(index));
    m_Control->Menus().SelectProfile(index);
    m_Control->Menus().SelectCampaign(0);
    // The ford level, the first campaign's last entry.
    m_Control->Menus().SelectCampaignLevel(3);
    ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName(kDemoLevelName), GAMETYPE_SINGLE_LEVEL, true));
    m_Control->Savegames().SetSavegameFolder(1);
    const auto runQueue = [this] {
        std::vector<int32_t> ids;
        while (m_Control->GetQueues().GetMessageCount() > 0)
            m_Control->GetQueues().ProcessMainQueue(
                [&](const int32_t* block) {
                    ids.push_back(block[0]);
                    m_Control->ProcessMessage(block);
                },
                [] { return 0; }, 0);
        for (int step = 0; step < 5; ++step)
            m_Control->GetGameEngine()->GameTick();
        return ids;
    };
    const auto autosave = [this] {
        CFlowMsgHandler handler(m_Control->GetGameEngine(), 0);
        FlowBlock block{508, 0};
        handler.ExecuteAction(block);
    };
    m_Control->ClearMessageQueue();
    autosave();
    const std::u16string autosaveName = m_Control->Savegames().GetSavegameNameBuffer();
    EXPECT_TRUE(autosaveName.ends_with(u"-1")) << "the level's name and the difficulty";
    const std::string path = m_Control->Savegames().GetSavegamePath(false);
    EXPECT_EQ(runQueue(), std::vector<int32_t>{MCMSG_SEND_SAVE_COMMAND});
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText(path, text));
    EXPECT_NE(text.find("<m_Campaign><m_CurCampaignID>0</><m_CurLevelID>3</>"), std::string::npos);
    const auto written = std::filesystem::last_write_time(path);

    // The level's first autosave stays.
    m_Control->ClearMessageQueue();
    autosave();
    EXPECT_EQ(runQueue(), std::vector<int32_t>{});
    EXPECT_EQ(std::u16string(m_Control->Savegames().GetSavegameNameBuffer()), u"");
    EXPECT_EQ(std::filesystem::last_write_time(path), written);

    // Loaded elsewhere in the campaigns, the savegame brings its place back; a damaged one
    // leaves the place as it was.
    m_Control->Menus().SelectCampaign(1);
    std::filesystem::copy_file(path, path + ".bad");
    {
        std::FILE* bad = std::fopen((path + ".bad").c_str(), "r+b");
        ASSERT_NE(bad, nullptr);
        std::fseek(bad, 40, SEEK_SET);
        std::fputs("kaputt", bad);
        std::fclose(bad);
    }
    std::filesystem::rename(path, path + ".good");
    std::filesystem::rename(path + ".bad", path);
    m_Control->Savegames().SetSavegameName(autosaveName);
    EXPECT_FALSE(m_Control->LoadSelectedSavegame());
    EXPECT_EQ(m_Control->Menus().GetCurCampaignID(), 1);
    std::filesystem::rename(path + ".good", path);
    m_Control->Savegames().SetSavegameName(autosaveName);
    ASSERT_TRUE(m_Control->LoadSelectedSavegame());
    EXPECT_EQ(m_Control->Menus().GetCurCampaignID(), 0);
    EXPECT_EQ(m_Control->Menus().GetCurLevelID(), 3);

    // Only a campaign's level saves itself; a skirmish's script asks in vain.
    m_Control->GetGameEngine()->SetGameType(GAMETYPE_SKIRMISH);
    m_Control->Savegames().SetSavegameName(u"");
    autosave();
    EXPECT_EQ(runQueue(), std::vector<int32_t>{});
}

// A skirmish set up to save its replay records itself into the autoplay folder; a level of a
// campaign, or a game without the setting, records nothing.
TEST_F(GameStart, OnlyASkirmishWithSaveReplayRecordsItselfForTheRecordedGamesPage)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    Init();
    struct Case {
        const char* name;
        int32_t gameType;
        int saveReplay;
        bool recorded;
    };
    const Case cases[] = {
        {"a skirmish with the setting", GAMETYPE_SKIRMISH, 1, true},
        {"a skirmish without it", GAMETYPE_SKIRMISH, 0, false},
        {"a single level", GAMETYPE_SINGLE_LEVEL, 1, false},
    };
    namespace fs = std::filesystem;
    const fs::path folder = m_Folder.Scratch().Absolute() / "savegame" / "autoplay";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        fs::remove_all(folder, error);
        m_Settings->SaveReplay = c.saveReplay;
        m_Settings->IsAutoRecord = 1;
        LogCapture log;
        ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName(kDemoLevelName), c.gameType, true));
        const bool made = fs::is_directory(folder) && !fs::is_empty(folder);
        EXPECT_EQ(made, c.recorded);
        EXPECT_EQ(log.Contains("Aufnahme nach savegame/autoplay/"), c.recorded);
        // The replay takes over from the developer's recording.
        EXPECT_EQ(m_Settings->IsAutoRecord, c.recorded ? 0 : 1);
        // A level after a skirmish is no skirmish on the game end pages.
        EXPECT_EQ(m_Control->Menus().GetSessionGameType(), c.gameType);
        m_Control->EndGame();
    }
}

namespace {

// A loaded game is played as a started one: ending the game it replaces must not take the
// walking effects and sounds, the player's command route or the level services with it.
TEST_F(GameStart, ALoadedGameIsConnectedAsAStartedOneIs)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    Init();
    ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName(kDemoLevelName), GAMETYPE_SINGLE_LEVEL, true));
    CGameEngine* started = m_Control->GetGameEngine();
    IWalkPresentation* const walking = GetWalkPresentation();
    ASSERT_NE(walking, nullptr);
    ASSERT_NE(started->GetNetwork(), nullptr);
    ILevelServices* const services = started->GetLevelServices();
    m_Control->Savegames().SetSavegameFolder(1);
    m_Control->Savegames().SetSavegameName(u"connected");
    ASSERT_TRUE(m_Control->SaveGame(false));
    m_Control->Savegames().SetSavegameName(u"connected");
    ASSERT_TRUE(m_Control->LoadSelectedSavegame());
    CGameEngine* loaded = m_Control->GetGameEngine();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetWalkPresentation(), walking);
    EXPECT_EQ(loaded->GetNetwork(), static_cast<IGameNetwork*>(m_Control->GetNetComEngine()));
    EXPECT_EQ(loaded->GetLevelServices(), services);
}

TEST_F(GameStart, FocusLossPausesTheGameAndAGameEndStatusResumesIt)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    m_Settings->LevelFile = kDemoLevelName;
    Init();
    CGameEngine* game = m_Control->GetGameEngine();
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->GetPauseState());
    // Focus back: nothing to resume.
    m_Control->ProcessMessage(MakeMessage(MCMSG_ACTIVATE, {0}).data());
    EXPECT_FALSE(game->GetPauseState());
    m_Control->ProcessMessage(MakeMessage(MCMSG_ACTIVATE, {1}).data());
    EXPECT_TRUE(game->GetPauseState());
    // A second loss does not toggle it back.
    m_Control->ProcessMessage(MakeMessage(MCMSG_ACTIVATE, {1}).data());
    EXPECT_TRUE(game->GetPauseState());
    m_Control->ProcessMessage(MakeMessage(MCMSG_GAME_END_STATUS, {0, 1}).data());
    EXPECT_FALSE(game->GetPauseState());
    // A running game stays running.
    m_Control->ProcessMessage(MakeMessage(MCMSG_GAME_END_STATUS, {0, 1}).data());
    EXPECT_FALSE(game->GetPauseState());
}

TEST_F(GameStart, LogLinesOfARunningGameCarryItsGameTime)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    m_Settings->LevelFile = kDemoLevelName;
    Init();
    CGameEngine* game = m_Control->GetGameEngine();
    ASSERT_NE(game, nullptr);
    int32_t now = game->GetClockMs();
    game->SetClock([&now] { return now; });
    game->InitTimeCounters();
    ASSERT_EQ(game->GetHandleManager()->Tick().GetGameTickCounter(), 0) << "a fresh level";
    const int32_t before = game->GetTimeElapsed();
    EXPECT_EQ(Logger().FormatPrefix(LOG_INFO, -1, -1), "[00:00:00] INFO   :");
    // 6.2 s of game time in frames of two steps: minutes, seconds and hundredths of it.
    for (int frame = 0; frame < 62; ++frame) {
        now += 2 * GAME_STEP_MS;
        ASSERT_TRUE(m_Control->DoFrame());
    }
    EXPECT_EQ(game->GetTimeElapsed() - before, 62 * 2 * GAME_STEP_MS);
    EXPECT_EQ(Logger().FormatPrefix(LOG_INFO, -1, -1), "[00:06:20] INFO   :");
}

} // namespace

namespace {

TEST_F(GameStart, RestartAndNetworkSlotMessagesReachTheRunningGame)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    m_Settings->LevelFile = kDemoLevelName;
    Init();
    CGameEngine* game = m_Control->GetGameEngine();
    ASSERT_NE(game, nullptr);
    game->GetPlayer(1)->SetNetSlot(5);
    m_Control->ProcessMessage(MakeMessage(MCMSG_REPLACE_PLAYER_NET_ID, {5, 9}).data());
    EXPECT_EQ(game->GetPlayer(1)->GetNetSlot(), 9);
    m_Control->ProcessMessage(MakeMessage(MCMSG_REPLACE_PLAYER_NET_ID, {5, 11}).data());
    EXPECT_EQ(game->GetPlayer(1)->GetNetSlot(), 9) << "no player has the old slot any more";

    // A restart ends the game and starts the same level again, from its beginning.
    m_Control->ProcessMessage(MakeMessage(MCMSG_RESTART_LEVEL).data());
    CGameEngine* restarted = m_Control->GetGameEngine();
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(m_Control->GetCurLevelFile(), "data/levels/multiplayer/riverford.lvl");
    EXPECT_NE(restarted->GetPlayer(1)->GetNetSlot(), 9) << "the players are the level's again";
    EXPECT_EQ(CountListObjects(*restarted->GetHandleManager(), 0), kDemoObjectsPerPlayer);
}

} // namespace

// After a host change this machine runs the computer players the old host ran; without a
// game there are none to take over, and the message is only logged.
TEST_F(GameStart, TheNewHostTakesOverTheComputerPlayers)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    Init();
    {
        LogCapture log;
        m_Control->ProcessMessage(MakeMessage(MCMSG_KI_ON_NEW_HOST).data());
        EXPECT_TRUE(log.Contains("Ki auf neuen Host gestartet")) << log.All();
        EXPECT_FALSE(log.Contains("Starte Multiplayer KI")) << log.All();
    }
    ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName(kDemoLevelName), GAMETYPE_SINGLE_LEVEL, true));
    CGameEngine* game = m_Control->GetGameEngine();
    ASSERT_NE(game, nullptr);
    game->GetPlayer(1)->SetType(PLAYER_TYPE_COMPUTER);
    CHandle* first = game->GetHandleManager()->Registry().FirstInList(0);
    ASSERT_NE(first, nullptr);
    HandleProbe(*first).m_KISelectionFlag = 1;
    LogCapture log;
    m_Control->ProcessMessage(MakeMessage(MCMSG_KI_ON_NEW_HOST).data());
    EXPECT_TRUE(log.Contains("Starte Multiplayer KI f\xfcr Spieler 1")) << log.All();
    EXPECT_TRUE(log.Contains("Ki auf neuen Host gestartet")) << log.All();
    EXPECT_TRUE(game->GetKIEngine()->HasEngine(1));
    // The old host's choices of objects are not this machine's.
    EXPECT_EQ(HandleProbe(*first).m_KISelectionFlag, 0);
}

TEST_F(GameStart, AConsoleScriptHeldDuringAGameStartGoesOnWhenTheGameHasStarted)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    m_Settings->LevelFile = kDemoLevelName;
    m_Settings->IsShowInfo = 0;
    Init();
    ASSERT_NE(m_Control->GetGameEngine(), nullptr);
    CConsole* console = m_Control->GetConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(m_Folder.Scratch().Write("later.ini", "showinfos\n"));
    SetConsoleScriptStopped(true);
    EXPECT_TRUE(console->ExecuteScript("later.ini"));
    EXPECT_FALSE(m_Control->GetShowInfo()) << "the script is held";

    m_Control->ProcessMessage(MakeMessage(MCMSG_RESTART_LEVEL).data());
    ASSERT_NE(m_Control->GetGameEngine(), nullptr);
    EXPECT_TRUE(m_Control->GetShowInfo()) << "the held line ran once the level had started";
    EXPECT_FALSE(IsConsoleScriptStopped());
    SetConsoleScriptStopped(false);
}

TEST_F(GameStart, ANamedLevelIsActivatedOnceAndNamesLeavingTheLevelFolderAreRefused)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    Init();
    ASSERT_EQ(m_Control->GetGameEngine(), nullptr);
    const auto activate = [&](const char* name) {
        MessageBlock block = MakeMessage(MCMSG_ACTIVATE_LEVEL);
        AppendTextParam(block, name);
        m_Control->ProcessMessage(block.data());
    };
    LogCapture log;
    for (const char* refused : {"../multiplayer/riverford", "multiplayer/../../riverford", "/tmp/riverford", "",
                                "multiplayer\\riverford", "multiplayer//riverford"}) {
        SCOPED_TRACE(refused);
        activate(refused);
        EXPECT_EQ(m_Control->GetGameEngine(), nullptr);
    }
    int32_t refusals = 0;
    for (const std::string& line : log.Texts(LOG_WARNING))
        refusals += line.find("abgelehnt") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 6);
    EXPECT_EQ(log.All().find("Activate Level data/"), std::string::npos);

    activate(kDemoLevelName);
    CGameEngine* game = m_Control->GetGameEngine();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(m_Control->GetCurLevelFile(), "data/levels/multiplayer/riverford.lvl");
    EXPECT_EQ(game->GetGameType(), GAMETYPE_NO_CONTROL);
    EXPECT_NE(log.All().find("Activate Level data/levels/multiplayer/riverford.lvl\n"), std::string::npos);

    // A running game is only marked as running again, not started anew.
    m_Control->ProcessMessage(MakeMessage(MCMSG_DEACTIVATE_GAME).data());
    EXPECT_FALSE(m_Control->GetStateFlags() & MCSTATE_GAME);
    activate(kDemoLevelName);
    EXPECT_EQ(m_Control->GetGameEngine(), game);
    EXPECT_TRUE(m_Control->GetStateFlags() & MCSTATE_GAME);
}

// A game recorded at its start (the record's header describes the level) is played back from
// the savegame list: the level starts again, its commands replay from the first one and the
// whole map is shown. Records that cannot be read, or whose level lies outside the level
// folder, start nothing.
TEST_F(GameStart, ARecordedGameIsPlayedBackFromTheSavegameList)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    namespace fs = std::filesystem;
    m_Settings->IsAutoRecord = 1;
    Init();
    ASSERT_TRUE(m_Control->StartLevel("data/levels/multiplayer/riverford.lvl", GAMETYPE_SINGLE_LEVEL, true));
    ASSERT_NE(m_Control->GetGameEngine(), nullptr);
    // One command of a later step: the replay still has it ahead when the game has started.
    m_Control->GetGameEngine()->GetHandleManager()->Recording().RecordCommand(CMessageBlock(PCMD_GROUP_ORDER, {0}));
    // An object of the camp the player can select in his own game with the whole map shown, as
    // a playback shows it.
    CHandleManager* played = m_Control->GetGameEngine()->GetHandleManager();
    played->GetFog().SetShowMode(0);
    HID selectable = HID_NONE;
    for (int32_t slot = 0; slot < played->Registry().GetCapacity(0) && IsNoHID(selectable); ++slot)
        if (CHandle* h = played->Registry().InSlot(0, slot)) {
            played->GetSelection().SelectHandle(h, false);
            if (played->GetSelection().GetSelectionCount() > 0)
                selectable = h->GetHID();
        }
    ASSERT_FALSE(IsNoHID(selectable));
    m_Control->EndGame();
    ASSERT_TRUE(fs::exists("autoplay.rec"));
    const fs::path folder = m_Control->Savegames().GetSavegameFolder();
    fs::create_directories(folder);
    fs::copy_file("autoplay.rec", folder / "game.rec", fs::copy_options::overwrite_existing);
    {
        // The same header naming a level above the level folder.
        CommandRecordHeader header;
        CFile in;
        ASSERT_TRUE(in.Open("autoplay.rec", CFile::modeRead | CFile::typeBinary));
        ASSERT_TRUE(header.Read(in));
        LevelInfo level = LevelInfoOfCommandRecordHeader(header);
        EXPECT_EQ(level.GetPath(), "data/levels/multiplayer/riverford.lvl");
        level.SetPath("data/levels/../../riverford.lvl");
        CFile out;
        ASSERT_TRUE(out.Open((folder / "outside.rec").string(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        ASSERT_TRUE(MakeCommandRecordHeader(level).Write(out));
    }
    {
        std::FILE* junk = std::fopen((folder / "junk.rec").string().c_str(), "wb");
        ASSERT_NE(junk, nullptr);
        std::fputs("not a record", junk);
        std::fclose(junk);
    }
    const auto play = [&](const std::u16string& name) {
        m_Control->Savegames().SetSavegameName(name);
        m_Control->ProcessMessage(MakeMessage(MCMSG_PLAY_RECORDING).data());
    };
    for (const char16_t* refused : {u"outside.rec", u"junk.rec", u"missing.rec", u"../autoplay.rec"}) {
        SCOPED_TRACE(std::string(refused, refused + std::char_traits<char16_t>::length(refused)));
        m_Control->Savegames().SelectSavegameFolder(1);
        play(refused);
        EXPECT_EQ(m_Control->GetGameEngine(), nullptr);
        EXPECT_FALSE(m_Control->IsPlayback());
    }

    m_Settings->IsAutoRecord = 1;
    m_Control->Savegames().SelectSavegameFolder(1);
    LogCapture log;
    play(u"game.rec");
    CGameEngine* game = m_Control->GetGameEngine();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(m_Control->IsPlayback());
    EXPECT_EQ(m_Control->GetCurLevelFile(), "data/levels/multiplayer/riverford.lvl");
    EXPECT_TRUE(game->GetHandleManager()->GetRecorder().IsPlayingBack());
    EXPECT_EQ(game->GetHandleManager()->GetFog().GetShowMode(), 7) << "the whole map shown";
    game->GetHandleManager()->GetSelection().SelectHandleByHID(selectable);
    EXPECT_EQ(game->GetHandleManager()->GetSelection().GetSelectionCount(), 0) << "a playback selects nothing";
    EXPECT_EQ(m_Settings->IsAutoRecord, 0) << "a playback records nothing";
    EXPECT_NE(log.All().find("Autoplayfile: " + folder.string() + "/game.rec\n"), std::string::npos);
}

// A skirmish against the computer saved as a replay starts the same game when played back: the
// recorded lobby, game type and speed, not whatever the menus hold now, and the computer player
// runs again, since its commands are not in the record. A record of the older format, whose
// header has neither rules nor players, is refused instead of starting another game.
TEST_F(GameStart, AReplayOfASkirmishStartsItsComputerPlayerAgain)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    namespace fs = std::filesystem;
    Init();
    LobbyPlayerRecord human;
    human.netcomId = -1;
    human.kind = LOBBY_HUMAN;
    human.name = u"Ada";
    human.team = 1;
    human.colour = 2;
    LobbyPlayerRecord computer;
    computer.netcomId = 0;
    computer.kind = LOBBY_COMPUTER;
    computer.team = 2;
    computer.colour = 5;
    m_Control->Menus().SetLobbyPlayer(human);
    m_Control->Menus().SetLobbyPlayer(computer);
    m_Settings->SaveReplay = 1;
    m_Settings->IsAutoRecord = 0;
    constexpr int32_t kSpeed = 7;
    const fs::path folder = m_Folder.Scratch().Absolute() / "savegame" / "autoplay";
    std::error_code error;
    fs::remove_all(folder, error);
    ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName(kDemoLevelName), GAMETYPE_SKIRMISH, true, kSpeed));
    const auto computers = [](const CGameEngine& game) {
        std::vector<int32_t> found;
        for (int32_t i = 0; i < MAX_PLAYERS; ++i)
            if (const CPlayer* p = game.GetPlayer(i); p && p->GetType() == PLAYER_TYPE_COMPUTER)
                found.push_back(i);
        return found;
    };
    const std::vector<int32_t> played = computers(*m_Control->GetGameEngine());
    ASSERT_EQ(played.size(), 1u);
    ASSERT_TRUE(m_Control->GetGameEngine()->GetKIEngine()->HasEngine(played[0]));
    const int32_t playedColour = m_Control->GetGameEngine()->GetPlayer(played[0])->GetColor();
    m_Control->EndGame();
    ASSERT_TRUE(fs::is_directory(folder));
    std::string record;
    for (const auto& entry : fs::directory_iterator(folder))
        record = entry.path().string();
    ASSERT_FALSE(record.empty());

    // The menus now hold another lobby and the settings would record again.
    computer.kind = LOBBY_FREE;
    m_Control->Menus().SetLobbyPlayer(computer);
    ASSERT_TRUE(m_Control->StartPlayback(record));
    CGameEngine* game = m_Control->GetGameEngine();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetGameType(), GAMETYPE_SKIRMISH);
    EXPECT_EQ(game->GetGameSpeed(), kSpeed);
    EXPECT_EQ(computers(*game), played);
    EXPECT_TRUE(game->GetKIEngine()->HasEngine(played[0])) << "the computer player runs in the replay";
    EXPECT_EQ(game->GetPlayer(played[0])->GetColor(), playedColour);
    EXPECT_FALSE(game->GetHandleManager()->GetRecorder().IsRecording()) << "a replay is not recorded again";
    m_Control->EndGame();

    CommandRecordHeader header;
    {
        CFile in;
        ASSERT_TRUE(in.Open(record, CFile::modeRead | CFile::typeBinary));
        ASSERT_TRUE(header.Read(in));
    }
    std::memset(header.descriptor.data() + 372, 0, RECORD_DESCRIPTOR_SIZE - 372);
    header.lobbyRecords.clear();
    const std::string old = (m_Folder.Scratch().Absolute() / "old.rec").string();
    {
        CFile out;
        ASSERT_TRUE(out.Open(old, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        ASSERT_TRUE(header.Write(out));
    }
    LogCapture log;
    EXPECT_FALSE(m_Control->StartPlayback(old));
    EXPECT_EQ(m_Control->GetGameEngine(), nullptr);
    EXPECT_TRUE(log.Contains("vorhandenes Recordfile ist nicht mehr abtodate!\n")) << log.All();
}
