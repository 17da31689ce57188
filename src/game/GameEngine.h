#pragma once
// CGameEngine: the running game, one per started level or loaded savegame. It owns everything
// whose life is one game (the handle manager with all objects, the players, the terrain, the
// AI control, the trigger engines, the win and loss checkers, the camera and music box handed
// over by the application) and is the root of a savegame ("m_GameEngine").
//
// Time: game time is a count of 50 ms steps (m_TimeElapsed grows by 50 per step), never the
// wall clock. The real-time clock only decides how many steps a frame runs (Tick): at most two,
// speed + 10 steps per real second, the rest of a long frame is dropped. The clock is
// injectable (SetClock), so tests and benchmarks step the game as fast as they like, or call
// GameTick directly.
//
// Chance: NextRandom walks a fixed table of 1000 numbers; its position is game state. It is the
// simulation's only source of chance; presentation code must not call it.
//
// Its services come in parts along their files (game/GameEngine*.h: camera, clock, level,
// dialogue, ...), each a base of this class; callers reach every service on the engine itself.
// How the game is drawn is the presentation's (render/world/GameView.h): nothing here names
// a class of the renderer.
//
// Threads: main thread only.
#include "core/Fixed.h"
#include "core/OrderedHashMap.h"
#include "core/Serializable.h"
#include "engine/maths/Vector3.h"
#include "engine/object3d/ModelRef.h"
#include "game/GameEngineCamera.h"
#include "game/GameEngineClock.h"
#include "game/GameEngineCountDowns.h"
#include "game/GameEngineDebugDisplays.h"
#include "game/GameEngineDialog.h"
#include "game/GameEngineFrameState.h"
#include "game/GameEngineKIServices.h"
#include "game/GameEngineLevel.h"
#include "game/GameEngineLighting.h"
#include "game/GameEngineMarkers.h"
#include "game/GameEngineQueries.h"
#include "game/GameEngineQuests.h"
#include "game/GameEngineTextHooks.h"
#include "game/GameEngineUnits.h"
#include "game/GameRecords.h"
#include "game/GameServices.h"
#include "game/LevelRecords.h"
#include "game/Player.h"
#include "game/WldFile.h"
#include "objects/HID.h"
#include "objects/ProjectCatalog.h"
#include "path/PathPlanner.h"
#include "world/Enclosure.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CHandle;
class CHandleManager;
class IGameContext;
class IModelService;
class IGameWorldView;
class CKIControl;
class CGameChecker;
class CTriggerEngine;
class CTerrainGround;
class ITerrainGround;
class ILevelServices;
class CTextArchive;
struct CPoint3D;

class CStartObjects;

class CGameEngine : public CSerializable,
                    public CGameEngineQueries,
                    public CGameEngineClock,
                    public CGameEngineQuests,
                    public CGameEngineFrameState,
                    public CGameEngineLevel,
                    public CGameEngineUnits,
                    public CGameEngineLighting,
                    public CGameEngineKIServices,
                    public CGameEngineDebugDisplays,
                    public CGameEngineCountDowns,
                    public CGameEngineDialog,
                    public CGameEngineTextHooks,
                    public CGameEngineMarkers,
                    public CGameEngineCamera {
    // Tests reach the state through this probe (tests/support/GameEngineProbe.h), never callers.
    friend struct CGameEngineProbe;
    friend class CGameEngineQueries;
    friend class CGameEngineClock;
    friend class CGameEngineQuests;
    friend class CGameEngineFrameState;
    friend class CGameEngineLevel;
    friend class CGameEngineUnits;
    friend class CGameEngineLighting;
    friend class CGameEngineKIServices;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDialog;
    friend class CGameEngineTextHooks;
    friend class CGameEngineMarkers;
    friend class CGameEngineCamera;
    friend class CCameraMoveEditor;

public:
    CGameEngine();
    ~CGameEngine() override;
    CGameEngine(const CGameEngine&) = delete;
    CGameEngine& operator=(const CGameEngine&) = delete;

    // The savegame root, members in a fixed order (GameEngineSave.cpp).
    bool Serialize(CTextArchive& archive) override;
    // The short form of a network game's checksum dump.
    bool SerializeStartSettings(CTextArchive& archive);

    // A new game's settings; the speed is clamped to 0..19, the living space starts at 125.
    void ApplyStartSettings(const GameStartSettings& settings);
    int32_t GetResourceLevel() const { return m_ResourceLevel; }

    // ---- ownership ----
    CHandleManager* GetHandleManager() const { return m_HandleManager.get(); }
    // What behaviours reach of the game (game/GameContext.h).
    IGameContext& GetContext() const { return *m_Context; }
    // Null outside 0..7.
    CPlayer* GetPlayer(int32_t index) const;
    CPlayer* GetAktPlayer() const { return GetPlayer(m_AktPlayer); }
    int32_t GetAktPlayerIndex() const { return m_AktPlayer; }
    void SetAktPlayer(int32_t index);
    // The ground the simulation reads (heights, water, cells, tile textures); always there,
    // without a grid until a level is read.
    CTerrainGround* GetGround() const { return m_Terrain.get(); }
    // How the game is drawn (render/world/GameWorldView); none when headless. The game owns it
    // once handed over; a game without a level yet makes its ground anew through it.
    void SetWorldView(std::unique_ptr<IGameWorldView> view);
    IGameWorldView* GetWorldView() const { return m_WorldView.get(); }
    // The ground as the simulation reads it (heights, water, cells); null without a terrain.
    const ITerrainGround* GetTerrainGround() const;
    CKIControl* GetKIEngine() const { return m_KIEngine.get(); }
    CGameChecker* GetVictoryChecker() const { return m_VictoryChecker.get(); }
    CGameChecker* GetDefeatChecker() const { return m_DefeatChecker.get(); }
    COrderedHashMap<int32_t, std::unique_ptr<CTriggerEngine>>& GetTriggerEngineMap() { return m_TriggerEngineMap; }
    // Unit name -> ";"-separated HIDs.
    COrderedHashMap<std::string, std::string>& GetUnitNames() { return m_UnitNames; }

    // ---- services of the application (GameServices.h); all optional ----
    void SetCamera(std::unique_ptr<IGameCamera> camera);
    IGameCamera* GetCamera() const { return m_Camera.get(); }
    void SetMusicBox(std::unique_ptr<IGameMusic> musicBox);
    IGameMusic* GetMusicBox() const { return m_MusicBox.get(); }
    // The nation's music from its first track (nothing without a music box).
    void PlayNationMusic(int32_t nation);
    void SetNetwork(IGameNetwork* network) { m_NetComEngine = network; }
    IGameNetwork* GetNetwork() const { return m_NetComEngine; }
    void SetFrontEnd(IGameFrontEnd* frontEnd) { m_FrontEnd = frontEnd; }
    IGameFrontEnd* GetFrontEnd() const { return m_FrontEnd; }
    // The real-time clock in ms that Tick turns into steps (default: the platform clock).
    void SetClock(std::function<int32_t()> clock);
    int32_t GetClockMs() const { return m_Clock(); }

    bool IsEditorGameTest() const { return m_GameType < 0; }
    int32_t GetGameType() const { return m_GameType; }

    void SetCamera(const Vector3& eye, const Vector3& at, bool notify);
    void GetCamera(Vector3& eye, Vector3& at) const;
    // ---- console and script services (GameEngineConsoleServices.cpp) ----
    // The quick savegame alternates between two names; nothing while a menu is open, in an
    // editor test or while the program refuses saving.
    // False when no save was asked for (a menu open, no front end, or the front end refused).
    bool QuickSave();
    // Opens the in-game load page; nothing while a menu is open, in an editor test or a
    // network game.
    void QuickLoad();
public:
    // Status 1 lost, 2 won; the checkers' decisions come through here.
    void SetGameEndStatus(int32_t player, int32_t status);
    // Per step, unless paused or held from the console (the trigger engines of the level script).
    void TickTriggerEngines(int32_t ms);

    // A train left the map; one not moving forward starts the hold count-down.
    void OnTrainLeftMap(CHandle* train, bool forward);
    // The supply a train brought back: the supply group of its player's nation, set down around it.
    void OnTrainDelivered(CHandle* train);

    CTriggerEngine* GetDialogTriggerEngine() const { return m_DialogTriggerEngine.get(); }
    // The settings' screen-saver idle time (ms); the savegame keeps it.
    void SetScreenSaverTimeOut(int32_t ms) { m_ScreenSaverTimeOut = ms; }
    // A level loaded as the screen-saver demo (StartLoadingLevel's autoplay).
    bool IsScreenSaverActive() const { return m_IsScreenSaverActive; }

    bool IsLockTeams() const { return m_IsLockTeams; }
    int32_t GetCameraTime() const { return m_CameraTime; }
    int32_t GetCountDown() const { return m_CountDown; }
    int32_t GetCountDownTriggerEngineID() const { return m_CountDownTriggerEngineID; }
    // The engine value level scripts may ask for (nothing in the game sets it; not saved).
    int32_t GetFlowValue() const { return m_FlowValue; }
    // The objects' light.
    const GameLight& GetLight() const { return m_Light; }
    void AddGlobalAmbient(const std::string& sound) { m_GlobalAmbientList.push_back(sound); }

    // Stores only; the level start reads it.
    void SetGameType(int32_t type) { m_GameType = type; }
    // The level scripts' "save camera": the camera's eye and look-at kept for a move back.
    void BackupCamera() { GetCamera(m_BackupFrom, m_BackupAt); }
    void RestoreBackupCamera() { SetCamera(m_BackupFrom, m_BackupAt, true); }
    // The tips and information messages shown so far, oldest first.
    const CIntList& GetInfoHistory() const { return m_InfoHistory; }

private:
    // ---- saved members ----
    int32_t m_GameType = GAMETYPE_SINGLE_LEVEL;
    bool m_IsLockTeams = false;
    bool m_IsSaveReplay = false;
    bool m_IsMapExplored = false;
    int32_t m_TimeLimit = 0;
    int32_t m_LastTriggerEngineID = 1;
    COrderedHashMap<int32_t, bool> m_TaskMap;
    // The engine value level scripts may ask for (nothing in the game sets it; not saved).
    int32_t m_FlowValue = 0;
    CIntList m_InfoHistory;
    std::list<std::string> m_GlobalAmbientList;
    GameLight m_Light;
    GameLight m_TerrainLight;

public:
    int32_t GetCellCount() const { return m_CellCount; }
    int32_t GetWaterCellCount() const { return m_WaterCellCount; }
    const std::vector<std::unique_ptr<CEnclosure>>& GetLevelEnclosures() const { return m_LevelObjects; }

    // ==== path planner (GameEnginePathPlanner.cpp) ====
    // The level's walkability model, created with the game; the handle manager sizes it when
    // the level's terrain is known (CHandleManager::InitWorldGrids) and every object writes its
    // cells into it. Declared before the private members so that it outlives the objects.
    PathPlanner* GetPathPlanner() const { return m_PathPlanner.get(); }
    // The plane a unit with these movement flags walks on.
    int32_t GetPathPlaneIndex(int32_t moveFlags) const;
private:
    std::unique_ptr<PathPlanner> m_PathPlanner = MakePathPlanner();
public:
    std::unique_ptr<PathPlanner> MakePathPlanner();
    // ==== end of path planner ====

private:
    void SerializeTriggerEngines(CTextArchive& archive);

    // A ground of the current quality, drawn by the world view when there is one.
    void MakeTerrain();

    // Saved members that only the engine's own files read (the savegame keeps the names).
    bool m_IsScreenSaverActive = false;
    int32_t m_ScreenSaverTimeOut = 0;
    float m_RollSpeed = 0.0f;
    bool m_IsCinemascopeAutosave = false;
    bool m_IsIslandMap = false;
    // Presentation and loading state, not saved.
    int32_t m_QuickSaveIndex = 0;

    std::array<CPlayer, PLAYER_RECORD_COUNT> m_Player;
    std::unique_ptr<CTerrainGround> m_Terrain;
    std::unique_ptr<IGameContext> m_Context;
    std::unique_ptr<CHandleManager> m_HandleManager;
    std::unique_ptr<CKIControl> m_KIEngine;
    std::unique_ptr<CGameChecker> m_VictoryChecker;
    std::unique_ptr<CGameChecker> m_DefeatChecker;
    COrderedHashMap<int32_t, std::unique_ptr<CTriggerEngine>> m_TriggerEngineMap;
    COrderedHashMap<std::string, std::string> m_UnitNames;
    std::unique_ptr<IGameCamera> m_Camera;
    std::unique_ptr<IGameMusic> m_MusicBox;
    std::unique_ptr<IGameWorldView> m_WorldView;
    IGameNetwork* m_NetComEngine = nullptr;
    IGameFrontEnd* m_FrontEnd = nullptr;
    std::function<int32_t()> m_Clock;

    int32_t m_AktPlayer = 0;
    int32_t m_ResourceLevel = 0;
    bool m_IsRandomMapGame = false;
    std::unique_ptr<CStartObjects> m_StartObjects;

    std::unique_ptr<CTriggerEngine> m_DialogTriggerEngine;
    bool IsButtonLockedFor(int32_t player, GUID guid) const;
    // The frame game time of the world effects' clock.
    int32_t m_EffectClock = 0;

    // The forts of the level's "fort" areas, built as the areas are read.
    std::vector<std::unique_ptr<CEnclosure>> m_LevelObjects;
};
