#pragma once
// The application's control object. It lives from start-up to shutdown and owns what
// outlasts a game: the GUI desktop, console, network engine, menu manager, HUD root,
// campaign and profiles, statistics and the two message queues; and the running game while
// there is one. DoFrame is one pass of the game: network input, keys, mouse, the game tick,
// the 3D scene, the GUI, presentation, and one message of the application queue.
//
// Its services are parts with headers of their own, which the control hands out: Menus() is
// the menu pages' host, Savegames() the savegame files, Network() the network sessions,
// AviCapture() the video capture, FrameClock() the frame rate, ScreenCover() the fade and
// the logos; the level catalogue is a base.
// A message of the application queue goes to the control's table, then the network part's,
// then the menu part's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/GameLevelServices.h"
#include "app/GameLogClock.h"
#include "app/KIDebugService.h"
#include "game/LevelInfo.h"
#include "app/LoadingScreen.h"
#include "app/MainControlAviCapture.h"
#include "app/MainControlFrameClock.h"
#include "app/MainControlLevelCatalogue.h"
#include "app/MainControlMenus.h"
#include "app/MainControlMessages.h"
#include "app/MainControlNetwork.h"
#include "app/MainControlSavegames.h"
#include "app/MainControlScreenCover.h"
#include "app/MessageQueues.h"
#include "app/Profiler.h"
#include "core/Clock.h"
#include "core/Logger.h"
#include "core/MessageBlock.h"
#include "core/TextArchive.h"
#include "game/Accounting.h"
#include "gui/MenuHost.h"
#include "net/NetComSink.h"
#include "script/Campaign.h"
#include "world/MultiplayerLevelList.h"
#include "world/RandomMapTypes.h"

class CSettings;

class CAdapterEnumerator;
class CConsole;
class CConsoleSocket;
class CGameEngine;
class CGeneralCommandGroup;
class CGuiDesktop;
class CGuiTextValues;
class CHandleManager;
class CHudElement;
class CIngameGui;
class CMainFrame;
class CMusicBox;
class CMenuManager;
class CNetComEngine;

// State flags of the main control.
enum EMainControlState : uint32_t {
    MCSTATE_GAME = 0x01,
    MCSTATE_RENDER = 0x02,
    MCSTATE_MOUSE = 0x04,
    MCSTATE_AVI = 0x08,
    MCSTATE_VIDEO = 0x40,
};


// Video mode and the screen while a video plays.
constexpr int VIDEO_SCREEN_WIDTH = 640;
constexpr int VIDEO_SCREEN_HEIGHT = 480;

// An input event of the input engine: type and screen position.
struct InputEvent {
    int32_t type;
    int32_t x;
    int32_t y;
};

class CMainControl : public CNetComSink,
                     public CLoadProgressTarget,
                     public CMainControlLevelCatalogue {
    friend class CMainControlLevelCatalogue;
    friend class CMainControlAviCapture;
    friend class CMainControlMenus;
    friend class CMainControlNetwork;
    friend class CMainControlScreenCover;

public:
    // The game speed of a level started by name (the game's own normal speed).
    static constexpr int32_t kNormalGameSpeed = 10;
    CMainControl();
    virtual ~CMainControl();
    CMainControl(const CMainControl&) = delete;
    CMainControl& operator=(const CMainControl&) = delete;

    bool Init(CMainFrame* window);
    void EndMainControl();
    bool DoFrame();
    void DispatchInputEvent(const InputEvent& event);
    void ChangeDisplayMode(int width, int height, int depth);
    void RestoreRenderStates();
    void LockGameView(bool locked);
    // Starts the level as a game without a controlling player (game type -2) when none runs;
    // with a game running it only marks the game as running again. Always true.
    bool ActivateLevel(const std::string& levelFile);
    // Records every named render pass on the device.
    void DefineRenderStates();
    void ApplyGamma();
    int GetBackBufferWidth() const;
    int GetBackBufferHeight() const;

    // Application message queues.
    void QueueMessage(const int32_t* block) { m_Queues.QueueMessage(block); }
    void QueueMessage(const MessageBlock& block) { m_Queues.QueueMessage(block.data()); }
    void QueueInputMessage(const int32_t* block) { m_Queues.QueueInputMessage(block); }
    void QueueInputMessage(const MessageBlock& block) { m_Queues.QueueInputMessage(block.data()); }
    // One input-queue message per main-loop pass.
    void ProcessNextMessage();
    void ClearInputQueue() { m_Queues.ClearInputQueue(); }
    void ClearMessageQueue() { m_Queues.ClearMessageQueue(); }
    void ProcessMessage(const int32_t* block);
    // Session and player messages from the network engine.
    void HandleGameMessage(const int32_t* block) override;
    void HandleTurnCommand(const int32_t* block, int32_t netComId) override;
    int32_t GetPlayerOfNetComId(int32_t netComId) const override;
    void PostSessionEvent(const int32_t* block) override { QueueMessage(block); }
    CMessageQueues& GetQueues() { return m_Queues; }

    // The program's version in the screen's bottom-right corner, over menus and the loading
    // screen.
    void DrawVersionText();
    bool IsLogoSequenceDone() const { return m_bLogoSequenceDone; }

    CGameEngine* GetGameEngine() const { return m_GameEngine.get(); }
    // The running game's in-game GUI; null without a game.
    CIngameGui* GetIngameGui() const { return m_pIngameGui.get(); }
    CNetComEngine* GetNetComEngine() const { return m_pNetCom.get(); }
    CConsole* GetConsole() const { return m_pConsole.get(); }
    CGuiDesktop* GetDesktop() const { return m_pDesktop.get(); }
    CMenuManager* GetMenuManager() const { return m_pMenuManager.get(); }
    // The menu pages' host, and the savegame files the pages and the game share.
    CMainControlMenus& Menus() { return m_Menus; }
    const CMainControlMenus& Menus() const { return m_Menus; }
    CMainControlSavegames& Savegames() { return m_Savegames; }
    const CMainControlSavegames& Savegames() const { return m_Savegames; }
    CMainControlNetwork& Network() { return m_Network; }
    CMainFrame* GetWindow() const { return m_pWindow; }
    void SetWindow(CMainFrame* window) { m_pWindow = window; }
    bool IsInitialised() const { return m_bInitialised != 0; }
    uint32_t GetStateFlags() const { return m_StateFlags; }
    void SetShowInfo(bool show) { m_bShowInfo = show; }
    // The profiler display asked for by the console (0 none); the overlay reads it.
    void SetProfilerMode(int mode) { m_ProfilerMode = mode; }
    int GetProfilerMode() const { return m_ProfilerMode; }
    // Writes the frame shown into the next free "ScreenShots/screenshot%04d" file in the format
    // of "ScreenshotFormat"; false when nothing was written (no folder, no free name, no device).
    bool TakeScreenshot();
    bool IsScreenshotRequested() const { return m_bScreenshotRequested; }
    bool GetShowInfo() const { return m_bShowInfo; }

    // ---- developer tools (MainControlDeveloper.cpp) ----
    // value -1: the time since the previous mark.
    void ProfileMark(int slot, float value = CProfiler::HIDDEN) { m_Profiler.Mark(slot, value); }
    void ProfileTransfer(int from, int to, float amount) { m_Profiler.Transfer(from, to, amount); }
    const CProfiler& GetProfiler() const { return m_Profiler; }
    CMainControlAviCapture& AviCapture() { return m_AviCapture; }
    const CMainControlAviCapture& AviCapture() const { return m_AviCapture; }
    // The game asks for its demo while its level was loaded as autoplay; the next frame starts it.
    void RequestAutoplay() { m_bStartAutoplay = true; }
    void StopAutoplay();
    bool IsStartAutoplayRequested() const { return m_bStartAutoplay; }
    bool IsStopAutoplayRequested() const { return m_bStopAutoplay; }
    void SetRefreshRate(int rate) { m_RefreshRate = rate; }
    int GetRefreshRate() const { return m_RefreshRate; }
    void SetLobbyInstalled(bool installed) { m_bLobbyInstalled = installed; }
    bool IsLobbyInstalled() const { return m_bLobbyInstalled; }
    bool IsLobbyRelaunchRequested() const { return m_bRelaunchLobby; }
    const CMainControlFrameClock& FrameClock() const { return m_FrameClock; }
    // The fade and the start logos' picture over the whole screen.
    CMainControlScreenCover& ScreenCover() { return m_ScreenCover; }

    // ---- games, savegames and loading screens (MainControlGames.cpp, MainControlSavegame.cpp) ----
    // Starts the game the game description names; false (and no game) when its level cannot
    // be loaded.
    bool StartGame();
    // Describes the level file as the game to play with the given game-type value and starts
    // it (StartGame); false when it cannot be started.
    // The game speed is the descriptor's: normal unless a set-up chose one.
    bool StartLevel(const std::string& levelFile, int32_t gameType, bool fillRecords,
                    int32_t gameSpeed = kNormalGameSpeed);
    // The level's sections read one by one, the loading screen drawn at every new percentage;
    // false when the level was refused on the way.
    // The level's sections fill the loading bar from firstPercent to 100.
    bool LoadLevelWithProgress(int32_t firstPercent = 0);
    void BeginPlay(int slot);
    // Starts the game a command record describes and replays its commands from the game's
    // start; false (logged, no game started) when the record cannot be read or names a level
    // outside the level folder.
    bool StartPlayback(const std::string& file);
    // The selected savegame name in the current savegame folder, played back.
    bool PlayRecordedGame();
    // A skirmish or network game set up with "save replay" records its commands to
    // "savegame/autoplay/<yymmdd-hhmm>"; the recorded games page plays them back.
    void StartAutoRecording();
    // The header of a record of the running game: its level, rules and lobby players.
    CommandRecordHeader SessionRecordHeader() const;
    bool IsPlayback() const { return m_bPlaybackActive; }
    bool IsAutoplayRunning() const { return m_bPlaybackActive; }
    // Always true; without a game it only logs.
    bool EndGame();
    void FinishGameStart();
    bool LoadLoadingScreen(const std::string& path);
    void ShowLoadProgress(int percent) override;
    void DrawLoadingScreen();
    void EndLoadingScreen();
    const CLoadingScreen& GetLoadingScreen() const { return *m_pLoadingScreen; }
    // Replaces the running game only once the savegame has loaded completely; on any failure
    // the running game stays as it was and the result is false.
    bool LoadGame(const std::string& path);
    bool LoadSelectedSavegame();
    // Written to a temporary file that replaces the old savegame only when complete; false
    // (logged, old savegame kept) when anything could not be written.
    bool SaveGame(bool checksumDump);
    void SendSaveCommand(bool checksumDump);
    // The savegame root: this control's members and the whole game.
    bool Serialize(CTextArchive& archive);
    LevelInfo& GetCurLevel() { return m_CurLevel; }
    const LevelInfo& GetCurLevel() const { return m_CurLevel; }
    const std::string& GetCurLevelFile() const { return m_curLevelfile; }
    bool IsGameActive() const { return m_bGameActive; }
    // A character the window paired with a key (UTF-16), handed to the widget tree next frame.
    void OnTypedCharacter(char16_t character);
    const CAccounting& GetAccounting() const { return m_Accounting; }
    // Command ids that are neither recorded nor replayed.
    const std::vector<int32_t>& GetUnrecordedCommands() const { return m_UnrecordedCommands; }
    // Player command 0x50000000 + n is neither recorded nor replayed from now on, in the running
    // game too.
    void AddUnrecordedCommand(int32_t n);
    void ClearUnrecordedCommands();
    // One INFO line "MSGID: %08X %d" per listed command.
    void LogUnrecordedCommands() const;

    const CCampaign& GetCampaign() const { return m_Campaign; }
    // The text the version corner shows.
    static const char* GetVersionText() { return "V 1.1"; }
    // Compared with the build number of open games on the network.
    static int GetBuildNumber() { return 277; }
    bool IsGameHalted() const { return (m_StateFlags & MCSTATE_GAME) == 0; }
    // The set-up chose a random map: it is generated and becomes the chosen level.
    // The set-up's random-map choices as the level description and its free player slots.
    void SetupRandomMapLevel();
    // Makes the map of the level description and opens it as the game's level (restoring: for
    // a savegame, without objects).
    bool StartRandomMap(bool restoring);
    // A single-player save command {id, n, length, UTF-16 units}: writes the savegame it names.
    void SaveGameFromCommand(const int32_t* block);
    // A single-player game-end status {id, 2, player, status}: the player's status is set and,
    // for the local player, the game end page of a won or lost game opens.
    void ApplyGameEndStatus(const int32_t* block);

private:
    using Handler = void (CMainControl::*)(const int32_t* block);
    struct MessageEntry {
        int32_t id;
        Handler handler;
    };
    static const MessageEntry MESSAGE_TABLE[];

    // The network part answers for the session.
    int32_t GetStateChecksum() override;
    bool IsLevelAvailable(const GameDescriptor& descriptor) override;
    void OnChecksumError(int32_t turn) override;

    bool IsDeviceReady() const;
    void ClearFrame(uint32_t colour);
    bool BeginScene();
    void EndScene();
    void Present();
    void SetGuiTransforms();
    bool ChangeDeviceMode(int width, int height, int depth);

    void HandleKeys();
    void HandleMouse();
    void FinishFrame();
    void DrawGui(int elapsedMs);
    void CloseProfileRow();
    void DrawDebugInfo();
    // The running game's recorder takes the list.
    void PushUnrecordedCommands();
    // The demo asked for: "ScreenSaverFile" of the recorded games played back, autoplay running.
    void StartScreenSaverDemo();
    // Once a second with the overlay on, the frame rate and mean frame time go to the log.
    void LogFrameTime() const;
    void StartLogoSequence();
    // The running game's music, or null.
    CMusicBox* GameMusicBox() const;

    void OnLeaveSession(const int32_t* block);
    void OnSkipFrame(const int32_t* block);
    void OnIntro(const int32_t* block);
    void OnPlayVideo(const int32_t* block);
    void OnDeactivateGame(const int32_t* block);
    void OnActivateLevel(const int32_t* block);
    void OnPlayRecording(const int32_t* block);
    void OnPlaceWindow(const int32_t* block);
    void OnVideoEnded(const int32_t* block);
    void OnQuit(const int32_t* block);
    void OnGameEndStatus(const int32_t* block);
    void OnLeaveVideoContinue(const int32_t* block);
    void OnEnterVideoMode(const int32_t* block);
    void OnLeaveVideoMode(const int32_t* block);
    void OnBackToStart(const int32_t* block);
    void OnHostMigratedMsg(const int32_t* block);
    void OnWaitSeconds(const int32_t* block);
    void OnKIOnNewHost(const int32_t* block);
    void OnResetKeys(const int32_t* block);
    void OnActivate(const int32_t* block);
    void OnStartNextLevel(const int32_t* block);
    void OnCloseSessionAndStart(const int32_t* block);
    void OnRestartLevel(const int32_t* block);
    void OnStartGameMsg(const int32_t* block);
    void OnReplacePlayerNetId(const int32_t* block);
    void OnRelaunchLobby(const int32_t* block);
    void OnShowLogo(const int32_t* block);
    void OnLogoSequenceDone(const int32_t* block);
    void OnScreenFade(const int32_t* block);
    // Pointer shown, reset to its normal image and colour, where it was.
    void ResetMousePointer();

    // ---- games, savegames and loading screens ----
    void OnLoadSavegame(const int32_t* block);
    void OnSaveGame(const int32_t* block);
    void OnChecksumDump(const int32_t* block);
    void OnGameAppMessage(int32_t id, const std::string& name);
    void OnSendSaveCommand(const int32_t* block);
    // The loading screen of a level file, or the fallback when it cannot be read.
    void LoadLevelLoadingScreen(const std::string& levelFile, bool networkGame);
    // The camera and the drawing of a new game, before its level creates objects: they get
    // their render handles as they are made.
    static void PrepareGameDrawing(CGameEngine& game);
    // Puts a loaded game in place of the running one and starts it.
    void InstallLoadedGame(std::unique_ptr<CGameEngine> game);
    // What a new game gets as it starts, for a loaded one: hooks, menus, network, services.
    void ConnectLoadedGame();
    // The local player's key bindings and the in-game GUI over the running game.
    void OpenGameControls();
    // The local player of a new game: the slot-th human player (counted from 0), else player 0.
    int32_t ChooseLocalPlayer(int slot) const;
    // The name the local player plays under in a campaign or command-line level.
    std::u16string LocalPlayerName(const std::u16string& levelName) const;

    LevelInfo m_CurLevel;
    std::unique_ptr<CLoadingScreen> m_pLoadingScreen = std::make_unique<CLoadingScreen>();
    bool m_bGameActive = false;
    std::u16string m_TypedCharacters;
    static constexpr size_t MAX_TYPED_CHARACTERS = 64;
    std::string m_NextLevelFile;
    std::vector<int32_t> m_UnrecordedCommands;
    // Set while a savegame loads: the game being built, not yet the running one.
    std::unique_ptr<CGameEngine> m_LoadingGame;
    // The game-type value of the game descriptor (-1 a single-player level, -2 a level that a
    // script activated).
    // TODO(net): the whole game descriptor lives in the network engine once sessions exist.
    int32_t m_DescriptorGameType = -1;
    // Its game speed: normal for a level started by name, the set-up's "GameSpeed" for a skirmish.
    int32_t m_DescriptorGameSpeed = kNormalGameSpeed;
    // The rules of the record being played back: its game starts with them, not with ours.
    GameDescriptorRules m_PlaybackRules;
    // The players' statistics: the running game's events fill them, the savegame root holds
    // them as "m_Accounting", and they outlive the game for the end screen.
    CAccounting m_Accounting;
    CGameLevelServices m_LevelServices{m_Accounting};
    std::unique_ptr<CAccounting> m_LoadingAccounting;
    CGameLogClock m_GameLogClock;

    std::unique_ptr<CGameEngine> m_GameEngine;
    uint32_t m_StateFlags = 0;
    uint32_t m_SavedStateFlags = 0;
    uint8_t m_bInitialised = 0;
    // The parts go last: the menu manager and the desktop reach the menus part to the end.
    CMainControlSavegames m_Savegames{m_Campaign};
    CMainControlMenus m_Menus{*this};
    CMainControlNetwork m_Network{*this};
    // Declared in the order they may be destroyed in reverse: the desktop and command groups
    // outlive everything that was handed them.
    std::unique_ptr<CGuiDesktop> m_pDesktop;
    std::unique_ptr<CGeneralCommandGroup> m_pCommandGroup;
    std::unique_ptr<CConsole> m_pConsole;
    std::unique_ptr<CConsoleSocket> m_pConsoleSocket;
    std::unique_ptr<CNetComEngine> m_pNetCom;
    // The AI debugger link; none unless the settings turn it on.
    std::unique_ptr<CKIDebugService> m_KIDebug;
    // The running game's HUD: made when play begins, gone before the game and the desktop.
    std::unique_ptr<CIngameGui> m_pIngameGui;
    std::unique_ptr<CMenuManager> m_pMenuManager;
    std::unique_ptr<CGuiTextValues> m_pTextValues;
    std::unique_ptr<CHudElement> m_pHudRoot;
    CCampaign m_Campaign;
    CRandomMapTypes m_RandomMapTypes;
    CMultiplayerLevelList m_LevelLists;
    std::string m_curLevelfile;
    std::string m_RecordFile = "autoplay.rec";
    std::string m_PlaybackFile;
    int64_t m_PlaybackOffset = 0;
    uint8_t m_EnableFog = 1;
    int m_RefreshRate = 60;
    bool m_bLobbyInstalled = false;
    bool m_bRelaunchLobby = false;
    bool m_bAutoplayRunning = false;
    bool m_bStartAutoplay = false;
    bool m_bStopAutoplay = false;
    bool m_bPlaybackActive = false;
    // A network game has loaded here and waits until every machine has.
    bool m_bWaitingForNetworkStart = false;
    // The waiting game is a loaded one: it goes on where it was saved, nothing starts anew.
    bool m_bLoadedNetworkGame = false;
    bool m_bLoadingNetworkSavegame = false;
    bool m_bShowInfo = false;
    int m_ProfilerMode = 0;
    bool m_bScreenshotRequested = false;
    bool m_bLogoSequenceDone = false;


    CMainControlScreenCover m_ScreenCover{*this};

    CMainControlFrameClock m_FrameClock;

    // Developer tools: the profiler and the AVI recording.
    CProfiler m_Profiler;
    CMainControlAviCapture m_AviCapture{*this};

    // The game being set up: the level chosen on the set-up page and its player slots.
    std::string m_ChosenLevelFile;
    std::vector<LobbyPlayerRecord> m_LobbyRecords;
    // The game type of the game set up on the menu pages; -1 for any other game.
    int32_t m_SessionGameType = -1;
    CMessageQueues m_Queues;
    CMainFrame* m_pWindow = nullptr;
};

// The GUI event (CGuiEvent::GUIEVENT_*) an input event type of the input engine becomes;
// GUIEVENT_NONE for the rest, the middle button among them.
int GuiEventType(int32_t inputType);
// The level file a level name of the command line or the settings means: a name ending in
// ".lvl" is the file itself, any other "data/levels/<name>.lvl" ("multiplayer/riverford").
std::string LevelFileOfName(const std::string& name);
// The name of a level description: the file name without folder and extension, widened.
void DescribeLevelFile(const std::string& levelFile, LevelInfo& level);
// A saved game as the level of a network game: its path, type 2, and as name the file name
// without folder and without the part from its last "."; path and name cut to their arrays.
void DescribeSavegameLevel(const std::string& path, LevelInfo& level);
// A level path read from a record or from the network: relative, of bare names only, so that
// it names a file below the game's folder.
bool IsRecordedLevelPathInside(const std::string& path);
// Input event types that belong to the running game's in-game GUI, not to the desktop.
bool IsIngameGuiEvent(int32_t inputType);

// The display modes the video options offer: the adapter's modes of the offered widths, and
// in a window the usual window sizes too.
std::vector<struct DisplayModeEntry> OfferedDisplayModes();


// The full-screen refresh rate for a mode: the wished one when the first adapter offers it,
// else its best for that size and depth (0 lets the device choose); logs which.
int ChooseFullScreenRate(const CAdapterEnumerator& modes, int width, int height, int depth, int wishedRate);
