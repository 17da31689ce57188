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
// Threads: main thread only.
#include "core/Fixed.h"
#include "core/OrderedHashMap.h"
#include "core/Serializable.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "engine/object3d/ModelRef.h"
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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CHandle;
class CHandleManager;
class ModelGeometry;
class IModelService;
class CRenderContext;
class CRenderDevice;
class CWorldRender;
class IGameWorldView;
class IVisualProxy;
class ILevelServices;
class CKIControl;
class CGameChecker;
class CTriggerEngine;
struct ButtonDef;
class CTerrain;
class CTerrainGround;
class ITerrainGround;
class ILevelServices;
class CTextArchive;
struct CPoint2D;
struct CPoint3D;
struct CellRect;

inline constexpr int32_t MAX_PLAYERS = 8;
// AI modules of the level start: the single-player module and the multiplayer module.
inline constexpr int32_t KI_MODULE_SINGLEPLAYER = 351152;
inline constexpr int32_t KI_MODULE_MULTIPLAYER = 195235;
// The players' records and a ninth spare that is never saved.
inline constexpr int32_t PLAYER_RECORD_COUNT = 9;

inline constexpr int32_t GAME_RANDOM_TABLE_SIZE = 1000;
inline constexpr int32_t GAME_STEP_MS = 50;
// Each object's elapsed time per tick: it is ticked every second step.
inline constexpr int32_t GAME_OBJECT_TICK_MS = 100;
inline constexpr int32_t GAME_SPEED_MIN = 0;
inline constexpr int32_t GAME_SPEED_NORMAL = 10;
inline constexpr int32_t GAME_SPEED_MAX = 19;
// A frame runs at most this many steps; the held speed-up key multiplies them.
inline constexpr int32_t GAME_MAX_STEPS_PER_FRAME = 2;
inline constexpr int32_t GAME_SPEEDUP_FACTOR = 5;
// Win and loss are first decided once this much game time has passed (the 20th step).
inline constexpr int32_t GAME_END_CHECK_DELAY_MS = 1000;
inline constexpr int32_t GAME_DEFAULT_MAX_LIVINGSPACE = 125;
inline constexpr int32_t GAME_FLAG_OWNER_NOBODY = 8;
inline constexpr int32_t TERRAIN_ANIMATION_STEP_MS = 25;
// How far the AI's reachable-cell question looks (cells).
inline constexpr int32_t KI_REACHABLE_RADIUS = 32;

// Game types: 0..6 skirmish and multiplayer, -1 a single-player level, below -1 modes in which
// the player does not steer (pause, quick save and quick load do nothing).
inline constexpr int32_t GAMETYPE_SINGLE_LEVEL = -1;
inline constexpr int32_t GAMETYPE_NO_CONTROL = -2;

// In-game menu that stops the game even in a network game.
inline constexpr int32_t MENUSTATE_NONE = 0;
inline constexpr int32_t MENUSTATE_STOPS_NETWORK_GAME = 5;
// AI control state in which the simulation halts.
inline constexpr int32_t KI_STATE_HALTED = 1;

// Network message: the game was paused (1) or resumed (0) by a player.
inline constexpr int32_t NETMSG_PAUSE = 0x10000015;
// Player command that changes the game speed at the same turn on every machine.
inline constexpr int32_t PCMD_SET_GAMESPEED = 0x5000006E;

// Stamps of m_TimeCounters.
enum ETimeCounter : int32_t {
    TIMECOUNTER_FRAME = 0,   // N: the current frame's clock
    TIMECOUNTER_TICK = 1,    // B: real time already turned into steps
    TIMECOUNTER_FRAMEMS = 2, // C: real time already turned into frame game time
    TIMECOUNTER_TERRAIN = 3, // A: terrain animation
    TIMECOUNTER_COUNT = 4,
};

// Quest entries of the savegame.
struct QuestEntry {
    int32_t Flag = 0;
    int32_t TextID = 0;
};
bool SerializeRecord(CTextArchive& archive, QuestEntry& entry, int flags);

// A light of the savegame: position, ARGB colour, intensity.
struct GameLight {
    Vector3 Pos;
    uint32_t Color = 0xFFFFFFFFu;
    int32_t Intensity = 100;
};
bool SerializeRecord(CTextArchive& archive, GameLight& light, int flags);

// What a new game takes over from the lobby's game descriptor.
struct GameStartSettings {
    int32_t gameType = GAMETYPE_SINGLE_LEVEL;
    bool lockTeams = false;
    bool saveReplay = false;
    bool mapExplored = false;
    int32_t resourceLevel = 0;
    // A generated map: its players' start resources always come from the resource configuration.
    bool randomMap = false;
    int32_t gameSpeed = GAME_SPEED_NORMAL;
    int32_t checkSumTime = 0;
    int32_t timeLimitMinutes = 0;
    int32_t difficulty = 1;
};

class CStartObjects;

class CGameEngine : public CSerializable {
    // Tests reach the state through this probe (tests/support/GameEngineProbe.h), never callers.
    friend struct CGameEngineProbe;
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
    // Null outside 0..7.
    CPlayer* GetPlayer(int32_t index) const;
    CPlayer* GetAktPlayer() const { return GetPlayer(m_AktPlayer); }
    int32_t GetAktPlayerIndex() const { return m_AktPlayer; }
    void SetAktPlayer(int32_t index);
    // The ground the simulation reads (heights, water, cells, tile textures); always there,
    // without a grid until a level is read.
    CTerrainGround* GetGround() const { return m_Terrain.get(); }
    // The drawn terrain: the world view's; none without one.
    CTerrain* GetTerrain() const;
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

    // ---- random numbers and simple queries (GameRandom.cpp, GameEngineQueries.cpp) ----
    int32_t NextRandom();
    int32_t GetRandomIndex() const { return m_RandomIndex; }
    // The 1000 entries of the game's sequence.
    static const std::array<uint16_t, GAME_RANDOM_TABLE_SIZE>& GetRandomTable();
    int32_t GetDifficultyLevel() const { return m_DifficultyLevel; }
    void SetDifficultyLevel(int32_t level) { m_DifficultyLevel = level; }
    int32_t GetMaxLivingSpace() const { return m_MaxLivingSpace; }
    void SetMaxLivingSpace(int32_t cap) { m_MaxLivingSpace = cap; }
    // Percentage of the map under water (whole percent).
    int32_t GetWaterPart() const;
    void SetWaterCellCounts(int32_t waterCells, int32_t cells);
    GUID GetNationGuid(int32_t player, GUID base) const;
    // The value's fill 0..100; 0 for an HID that names no object.
    int32_t GetHandleValue(HID hid, int32_t valueId) const;
    Fixed GetTerrainHeightAt(const CPoint3D& point) const;
    // How much faster map signals' rings grow on a wide map: 2, 4 or 8 for a map 64, 128 or 256
    // cells wide, 1 for any other width.
    static int32_t MapSizeFactorOfWidth(int32_t cells);
    int32_t GetMapSizeFactor() const;
    int32_t GetActivePlayerCount() const;
    bool IsEditorGameTest() const { return m_GameType < 0; }
    int32_t GetGameType() const { return m_GameType; }
    int32_t GetFlagOwner() const { return m_FlagOwner; }
    void SetFlagOwner(int32_t player) { m_FlagOwner = player; }

    // ---- game tick, game time, pause, speed (GameEngineTick.cpp) ----
    // The frame driver: turns the real time since the last frame into 0..2 steps, runs them,
    // then the once-per-frame work. Returns 0.
    int32_t Tick();
    // One 50 ms step; false when the world did not advance (paused steps count as advanced).
    bool GameTick();
    void CheckEndGameStatus();
    void FrameUpdate(int32_t frameMs);
    void BeginFrame();
    void PauseGame();
    void ResumeGame();
    void TogglePause();
    bool IsPaused() const { return m_IsPaused && !m_IsSingleStep; }
    // The pause a player sees (the paused text); a dialogue's speech pause keeps it apart.
    bool IsSpeechPaused() const { return m_IsSpeechPaused; }
    // The pause flag itself, a single step granted or not.
    bool GetPauseState() const { return m_IsPaused; }
    void SetSingleStep() { m_IsSingleStep = true; }
    // Clamped to 0..19; posted as a player command so every machine changes at the same turn.
    // Returns the new speed for the settings, or -1 when the speed stays.
    int32_t ChangeGameSpeed(int32_t value, bool absolute);
    // Applies a speed change (the player command's executor); clamped to 0..19.
    void SetGameSpeed(int32_t speed);
    int32_t GetGameSpeed() const { return m_GameSpeed; }
    void SetGameSpeedControl(bool on, int32_t stepMs);
    int32_t GetTimeElapsed() const { return m_TimeElapsed; }
    // Sets every clock stamp to now: the level start, and after a save so the time spent
    // writing is not played as game time.
    void InitTimeCounters();
    void ResetTimeCounter();
    int32_t GetTimeCounter(int32_t which) const;
    void SetCheckSumTime(int32_t ticks);
    void TickCheckSumCounter();
    int32_t GetCheckSumEnabled() const { return m_CheckSumEnabled; }
    int32_t GetCheckSumTime() const { return m_CheckSumTime; }
    int32_t GetStallCount() const { return m_StallCount; }
    void SetSyncCount(int32_t steps) { m_SyncCount = steps < 1 ? 1 : steps; }
    void SetMenuState(int32_t state) { m_MenuState = state; }
    int32_t GetMenuState() const { return m_MenuState; }
    void SetSaveHalt(bool halt) { m_IsSaveHalt = halt; }
    bool IsSaveHalt() const { return m_IsSaveHalt; }
    // ---- camera control by the player (GameEngineCamera.cpp) ----
    struct CameraControlSettings {
        int32_t mouseScroll = 10;
        int32_t keyboardScroll = 10;
        bool enableMouseScroll = true;
        bool enableZoom = true;
        // "LockCamera": mouse look also tilts.
        bool lockCamera = false;
    };
    void SetCameraControlSettings(const CameraControlSettings& settings) { m_CameraControl = settings; }
    // "ShowOccluded": the objects' status display mode a cinema scene gives back when it ends.
    void SetShowOccludedSetting(int32_t mode) { m_ShowOccludedSetting = mode; }
    // Once per frame: keys, screen edges and the wheel move the camera (presentation only).
    void ControlCamera(int32_t frameMs);
    // The look-at point's range: the map in world units.
    float GetCameraBoundsMaxX() const { return m_CameraBoundsMaxX; }
    float GetCameraBoundsMaxZ() const { return m_CameraBoundsMaxZ; }
    // ---- camera placement, camera tools, area orders and rule queries
    // (GameEngineCameraPlacement.cpp); presentation floats, never read by the simulation ----
    static constexpr const char* CAMERA_OFFSET_FILE = "data/gifcon/camera.ini";
    static constexpr const char* CAMERA_RECORD_FILE = "Test.cam";
    // The standard start view: the map centre seen from the offset of the camera file.
    void ResetCamera();
    bool LoadCameraOffset(const std::string& path = CAMERA_OFFSET_FILE);
    bool SaveCameraOffset(const std::string& path = CAMERA_OFFSET_FILE);
    void CenterCamera(float x, float z, bool standardOffset);
    void MoveCameraTo(float x, float z);
    void SetCamera(const Vector3& eye, const Vector3& at, bool notify);
    void GetCamera(Vector3& eye, Vector3& at) const;
    void RestoreCameraOffset(int32_t ms);
    // A straight camera move to eye and look-at over ms (none while paused: at once).
    void AddCameraKey(const Vector3& eye, const Vector3& at, int32_t ms);
    // A flight through the positions over ms, even speed along the longer curve.
    void StartCameraFlight(const std::vector<Vector3>& eyes, const std::vector<Vector3>& ats, int32_t ms, int32_t type);
    void StopCameraFlight();
    // Once per frame: a running flight moves the camera on.
    void AdvanceCameraFlight(int32_t frameMs);
    // The share of a console rotation that falls into this frame.
    void AdvanceCameraRotation(int32_t frameMs);
    void MoveCameraToPoint(int32_t ms, const CPoint3D& point);
    void MoveCameraToArea(int32_t ms, const std::string& area);
    void MoveCameraToUnit(int32_t ms, const std::string& unitName);
    void CenterCameraOnStartPosition(int32_t player);
    // The view goes to the newest map signal not yet visited; false (camera left) when none is left.
    bool JumpToLastSignal();
    void SetCameraHID(HID hid);
    void SetCameraToUnit(const std::string& unitName);
    void SetMovementView(bool on);
    bool IsMovementView() const { return m_IsMovementView; }
    // A locked view stays where the game put it: the player's key and screen-edge scrolling
    // are refused and the per-frame object lists stand still.
    void LockCamera(bool locked);
    bool IsCameraLocked() const { return m_IsCameraLocked; }
    void StartCameraRecording(int32_t frames);
    void RecordCameraFrame(const std::string& path = CAMERA_RECORD_FILE);
    bool StartCameraPlayback(const std::string& path = CAMERA_RECORD_FILE);
    void PlayCameraFrame();
    // The frame step's share: recording and playback while they run.
    void RunCameraTools();
    // ---- unit names of level objects and scripts (GameEngineUnitNames.cpp) ----
    // Appends the object to the name's list (names compare without case, umlauts included).
    void RegisterUnitName(const std::string& unitName, HID hid);
    // The new object is named as the old one is, with the suffix ("tail": a trailing part).
    void InheritUnitName(HID oldHid, HID newHid, const std::string& suffix);
    // The name's objects that still exist, dying ones included, in registration order.
    std::vector<HID> FindHandlesByName(const std::string& unitName) const;
    HID FindHandleByName(const std::string& unitName) const;
    // An object that changed its list keeps its names under the new HID; new HID 0 drops it.
    void ReplaceHidInUnitNames(HID oldHid, HID newHid);
    // One group order of the named units to the target area's centre, facing the view area's.
    void MoveUnit(const std::string& unitName, const std::string& targetArea, const std::string& viewArea,
                  int32_t orderType);
    // That order's block (the named units' trigger flag 1 cleared); empty when the name has no
    // unit or an area does not exist.
    // Posts the train command for the first object of the name, towards the area's centre cell.
    void MoveTrain(bool forward, const std::string& trainName, const std::string& areaName);
    std::vector<int32_t> MakeMoveUnitOrder(const std::string& unitName, const std::string& targetArea,
                                           const std::string& viewArea, int32_t orderType);
    // The named units pass to another player's list at once.
    void ConvertUnit(const std::string& unitName, int32_t handleList, bool withSound);
    // Count objects of the GUID for the player, laid out over the area's cells row by row.
    void SetUnitsToArea(int32_t player, int32_t count, GUID guid, const std::string& area,
                        const std::string& unitName);
    // Objects of any list inside the area that match take the colour and pass to its list.
    void ReColorHandles(int32_t targetId, int32_t colour, const std::string& area);
    void SetQuestTask(int32_t taskId, int32_t value);
    // The HUD takes no input, the pointer hides and the camera keys rest while it is set.
    void SetGUIPaused(bool paused);
    bool IsGUIPaused() const { return m_IsGUIPaused; }
    void RemoveUnitsInArea(int32_t player, int32_t targetId, const std::string& area);
    void StopUnitsInArea(const std::string& area);
    bool AreUnitsInArea(const std::string& unitName, const std::string& area, bool all) const;
    int32_t CountUnits(int32_t player, int32_t targetId) const;
    int32_t GetPlayerResource(int32_t player, int32_t resource) const;
    bool HasUnitTriggerFlag(int32_t player, int32_t targetId, int32_t bit) const;
    // ---- console and script services (GameEngineConsoleServices.cpp) ----
    // The quick savegame alternates between two names; nothing while a menu is open, in an
    // editor test or while the program refuses saving.
    // False when no save was asked for (a menu open, no front end, or the front end refused).
    bool QuickSave();
    // Opens the in-game load page; nothing while a menu is open, in an editor test or a
    // network game.
    void QuickLoad();
    // The eye circles the look-at point by the angle (degrees) within the time (ms).
    void SetCameraRotation(int32_t degrees, int32_t ms);
    // The eye glides to the height of the point looked at.
    void SetCamPlanar();
    // The camera as four lines of text; false when the file cannot be written.
    bool SaveCamera(const std::string& path) const;
    // The named units stand still (taken into the temporary running list) or go on.
    void MoveUnitToTempRunningList(const std::string& unitName);
    void RemoveUnitFromTempRunningList(const std::string& unitName);
    // The named units watch a sector of that many degrees around their heading; -1: all round.
    void SetUnitsVisionCone(const std::string& unitName, int32_t angle);

    // ---- area services of scripts and the console (GameEngineAreaServices.cpp) ----
    // The list's objects inside the area that match the target id; 0 without rule or area.
    int32_t GetGuidCountInArea(int32_t list, int32_t targetId, const std::string& area) const;
    // Mode 0: some cell of the area is seen now; mode 1: discovered; other modes false.
    bool IsAreaInSight(int32_t player, const std::string& area, int32_t mode) const;
    // The player sees the area for good, until the view is removed.
    void AddAreaView(int32_t player, const std::string& area);
    void RemoveAreaView(int32_t player, const std::string& area);
    // Whether the player may produce the GUID now (button, lock, requirements, costs).
    bool TestBuildable(int32_t player, GUID guid) const;
    // Where the camera stands from the point it looks at; the camera keys' switch; the frames
    // the running camera record has taken.
    void SetCameraOffset(const Vector3& offset) { m_CameraOffset = offset; }
    bool IsCamKeys() const { return m_IsCamKeys; }
    void SetCamKeys(bool on) { m_IsCamKeys = on; }
    int32_t GetCamRecordFrames() const { return m_CamRecordFrames; }
private:
    Vector3 m_CameraOffset{0.0f, 1400.0f, -1400.0f};
    bool m_IsMovementView = false;
    bool m_IsCameraLocked = false;
    bool m_IsCamKeys = true;
    int32_t m_CamRecordFrames = 0;
    int32_t m_CamPlayFrames = 0;
public:
    // ---- camera flights (GameEngineCameraFlights.cpp) ----
    // The level's stored camera positions and moves (the level file's name with ".cmm"); a
    // missing file leaves none, a faulty one keeps the moves read before the fault (logged).
    bool LoadCameraMoves(const std::string& path);
    // The stored position of that name (any case); a name not stored gives zeros and mode 1.
    CameraKey GetNamedCamera(const std::string& name) const;
    bool HasNamedCamera(const std::string& name) const;
    // The camera jumps there at the next update; a field of view of 0 or less keeps the camera's.
    void SetNextCamera(const Vector3& from, const Vector3& at, float fov);
    // Queues a straight move to the key's view over its duration (0: no move, the next key).
    void AddCameraKeyRecord(const CameraKey& key);
    // The view kept by BackupCamera (the scripts' "save camera"), for a move back to it.
    CameraKey GetBackupCameraKey() const;
    // The first stored move of that name (any case) becomes the one StartCameraMove plays;
    // false, and the selection kept, when no move has the name.
    bool SelectCameraMove(const std::string& name);
    // The selected move's stored duration; 0 without a selection.
    int32_t GetCurCameraMoveTime() const;
    // Flies the selected move over ms (below 1: its stored duration), from a jump to its first
    // position. A preview builds the curves and moves nothing.
    void StartCameraMove(int32_t ms, bool preview);
    // Per frame: a pending jump (which takes the whole update), the rotation, the flight and
    // the queued moves, then the followed object.
    void UpdateCameraFlight(int32_t ms);
    // An idle camera takes the queue's next move (keys of no time are passed over).
    void TakeNextCameraKey();
    // Before saving: the speeds that fly a running flight's time left to its end in a line.
    void StoreFlightAsStraightMove();
    const std::list<CameraKey>& GetCameraMoveList() const { return m_CameraMoveList; }
    const std::vector<CameraPath>& GetCameraPaths() const { return m_CameraPathList; }
    int32_t GetCurCameraMove() const { return m_CurCameraMove; }
    bool AreCameraKeysEnabled() const { return m_IsCamKeys; }
    // Cinema mode of the level script's scenes: nothing happens when it does not change.
    void SetCinemaScope(bool on);
    bool IsCinemaScope() const { return m_IsCinemaScope; }
    // Display flag 3 of the render mask: objects start their requested animations. On without
    // a world render, as the mask starts.
    bool AreAnimationsShown() const;
    bool IsNewCamera() const { return m_IsNewCamera; }
    // The camera moved or was set: the next frame update rebuilds its lists for the new view.
    void OnCameraChanged();
    // After the frame update that saw the change.
    void ClearNewCamera() { m_IsNewCamera = false; }
    bool IsUpdateTerrain() const { return m_IsUpdateTerrain; }
    // Status 1 lost, 2 won; the checkers' decisions come through here.
    void SetGameEndStatus(int32_t player, int32_t status);
    // Per step, unless paused or held from the console (the trigger engines of the level script).
    void TickTriggerEngines(int32_t ms);

    // ---- developer displays and holds the console switches (one machine's, never saved) ----
    // The level scripts' overlay shows the first engine, or is hidden again when one is shown.
    void ToggleTriggerEngineDisplay();
    int32_t GetTriggerDisplayEngineID() const { return m_TriggerDisplayEngineID; }
    // The overlay's scroll offset grows by 20 and starts again at 0 past 200.
    void ChangeTriggerOffset();
    int32_t GetTriggerDisplayOffset() const { return m_TriggerDisplayOffset; }
    struct DebugTextLine {
        std::string text;
        int32_t x = 0;
        int32_t y = 0;
    };
    // The overlay's lines, laid out in screen pixels for a font of the given line height; empty
    // while no engine is chosen.
    std::vector<DebugTextLine> DumpScriptState(int32_t lineHeight) const;
    void ToggleTriggerEnginesHalted() { m_IsTriggerEnginesHalted = !m_IsTriggerEnginesHalted; }
    bool AreTriggerEnginesHalted() const { return m_IsTriggerEnginesHalted; }
    // Area names over the map: 0 hides, 1 shows, -1 toggles.
    void SetRenderAreas(int32_t mode);
    bool IsRenderAreas() const { return m_IsRenderAreas; }
    struct AreaLabel {
        std::string name;
        Vector3 position;
    };
    // Each named area's name at the world point above its centre, on the ground there.
    std::vector<AreaLabel> GetAreaLabels() const;
    // Per step: every count-down loses the time; those that went below 0 are removed.
    void TickCountDowns(int32_t ms);
    // ---- count-downs (GameEngineTick.cpp) ----
    enum : int32_t {
        COUNTDOWN_CLOCK = 0x1,       // drawn as a clock at its position
        COUNTDOWN_INFO_FRAME = 0x2,  // shown with an info frame of its text
    };
    // Replaces the count-down whose id is the text id, then appends the new one.
    void AddCountDown(int32_t flags, int32_t timeMs, int32_t id, int32_t textId, IntXY position);
    void RemoveCountDown(int32_t id);
    // Whole seconds left of the first count-down with the id; 0 when there is none.
    int32_t GetCountDownTime(int32_t id) const;
    const std::list<CountDownEntry>& GetCountDowns() const { return m_CountDownList; }
    // What the clocks show on a screen of that size: the level count-down centred near the top
    // (while a script's count-down is shown), then every count-down drawn as a clock, at its
    // design-space position scaled. Red below ten seconds.
    struct CountDownClock {
        std::string text;
        uint32_t colour = 0;
        int32_t x = 0, y = 0;
        bool centred = false;
    };
    std::vector<CountDownClock> GetCountDownClocks(int32_t width, int32_t height) const;
    void SetCountDownTriggerEngine(int32_t id) { m_CountDownTriggerEngineID = id; }
    // The flag games: whoever holds the flags (game type 3) or more than half of them (4) runs
    // count-down 0 for the time limit; counts of players 0..7 and nobody.
    void UpdateFlagCountDown(const int32_t (&counts)[GAME_FLAG_OWNER_NOBODY + 1]);
    int32_t GetShownCountDown() const { return m_CountDown; }
    // Game type 4 with flag 0: the object fetches supply for three minutes, counted down in an
    // info frame (count-down 1, text 16000).
    void StartHoldCountDown(CHandle* object, int32_t flag);
    // A train left the map; one not moving forward starts the hold count-down.
    void OnTrainLeftMap(CHandle* train, bool forward);
    // The supply a train brought back: the supply group of its player's nation, set down around it.
    void OnTrainDelivered(CHandle* train);

    // ---- dialogue lines, portraits, info texts and info frames (GameEngineDialog.cpp) ----
    // The HUD shows them on the feedback service's GUI messages; a script waits for a text by
    // its id turning up in m_SpeakingTextEvents.
    void ShowPortrait(int32_t position, int32_t frameGuid, int32_t portraitGuid);
    void HidePortrait(int32_t position);
    // Positions 0..3 are dialogue slots of the HUD; from 4 on the line belongs to an info frame.
    void ShowDlgText(int32_t textId, int32_t position);
    void EndSpeaking();
    void TickSpeaking(int32_t ms);
    bool RemoveSpeakingTextEvent(int32_t textId);
    bool IsSpeakingTextEvent(int32_t textId) const;
    // The speech stream's length, else the text's speaking time, else 0.
    int32_t GetSpeechLength(int32_t textId);
    // Characters of the text times "TimePerChar"; -1 when the text table has no such text.
    int32_t GetSpeakingTime(int32_t textId) const;
    // False for a slot outside 0..3 or a text id without text.
    bool ShowInfoText(int32_t slot, int32_t textId);
    void TickInfoTexts(int32_t ms);
    // Type 1 right edge, 2 left edge, 3 centred; one frame per text id.
    void AddInfoFrame(int32_t x, int32_t y, int32_t textId, int32_t type);
    void RemoveInfoFrame(int32_t textId);
    // A framed dialogue text in the menu-frame style; pauses the game (the frame's closer
    // resumes it). Nothing without a HUD.
    void StartInGameDialog(int32_t textId, int32_t type);
    void SetTimePerChar(int32_t ms) { m_TimePerChar = ms; }
    const std::map<int32_t, InfoFrameDesc>& GetInfoFrames() const { return m_InfoFrames; }
    std::map<int32_t, InfoFrameDesc>& InfoFrames() { return m_InfoFrames; }
    // Builds the HUD's widgets of the frames anew (after a load).
    void ShowAllInfoFrames();
    // A dialogue script (trigger engine -1) beside the level's; the level's scripts wait while
    // it runs. A running one is replaced; false when the file cannot be loaded.
    bool StartDialogTrigger(const std::string& file);
    void StopDialogTrigger() { m_IsDialogTriggerRunning = false; }
    bool IsDialogTriggerRunning() const { return m_IsDialogTriggerRunning; }
    CTriggerEngine* GetDialogTriggerEngine() const { return m_DialogTriggerEngine.get(); }
    // Per step: the in-game options asked for, the quest-menu key and the dialogue script.
    void CheckQuestMenuKey(int32_t ms);
    // The next CheckQuestMenuKey opens the in-game options.
    void RequestIngameOptions(bool request) { m_IsIngameOptionsRequested = request; }
    bool IsIngameOptionsRequested() const { return m_IsIngameOptionsRequested; }
    void ShowIngameOptions();
    void ShowQuestMenu();
    // The chat window of type 1 (to all), 2 (to friends) or 3 (to the chat mask); nothing while
    // a page is open, in cinema mode or without a controlling player.
    void ShowChatWindow(int32_t type);
    // The wait of a loaded network game for its players: the game stands still (menu state 5)
    // behind "lan4" until the host starts it; nothing when another page is open.
    void OpenNetworkWaitDialog();
    void CloseNetworkWaitDialog();
    // Players 0 to 7 of the human type.
    int32_t GetHumanPlayerCount() const;

    // ---- live pieces of the GUI's texts and build-button states (GameEngineTextHooks.cpp) ----
    enum : int32_t {
        BUTTON_STATE_AVAILABLE = 1,
        BUTTON_STATE_UNIQUE_OWNED = 2,      // one only, and the player has it or makes it
        BUTTON_STATE_REQUIREMENT_MISSING = 3,
        BUTTON_STATE_NOT_OFFERED = 4,       // locked, or no such button
    };
    // What a type costs the player, times the multiplier, in red where he cannot pay; none for
    // an invalid player.
    std::optional<std::u16string> GetCostText(GUID guid, int32_t player, int32_t multiplier) const;
    // The requirements of a toolbar button, each marked met or missing; none when the button
    // is unknown or requires nothing.
    std::optional<std::u16string> GetRequirementText(int32_t buttonGuid, int32_t player) const;
    // The name of the selection's formation; empty for none.
    std::u16string GetFormationText() const;
    // The state of a button of the owner's toolbar (or the given record) for a player.
    int32_t GetButtonState(GUID owner, int32_t button, int32_t player, int32_t depth, const ButtonDef* record) const;
    // The owner's upgrade buttons the player may use now; a negative player is the local one.
    int32_t CountAvailableUpgrades(GUID guid, int32_t player) const;
    // Head-hunter slot codes 4100..4102 (other codes: empty texts): the hunted player's colour
    // with the target's name, the hiring player's name, and the price (red while the local
    // player has too little silver; without a hunter the neutral type's price).
    std::u16string GetHeadHunterTargetText(int32_t code) const;
    std::u16string GetHeadHunterOwnerText(int32_t code) const;
    std::u16string GetHeadHunterCostText(int32_t code) const;
    // A level script's variable (name lower-cased) from the first engine that has it; 0 when
    // none has it.
    int32_t GetTriggerVariable(const std::string& name) const;
    // The buildings an upgrade type turns the player's buildings into, one per line.
    std::u16string GetUpgradeText(GUID guid, int32_t player) const;
    // The quest menu's lines of the main quests shown: {colour, text id, 2, 12} each.
    void AppendQuestLines(std::vector<int32_t>& lines) const;
    // 0 no such task, 1 its value is set, 2 it is clear.
    int32_t GetQuestTaskMark(int32_t taskId) const;

    // ---- world markers (GameEngineMarkers.cpp) ----
    // The direction arrow at a world position, turned by rotation (radians about the vertical)
    // and factor x 128 long; not while the first selected object is a siege engine on a wall.
    void SetArrow(const Vector3& position, float rotation, float factor);
    void ClearArrow() { m_ShowArrow = false; }
    bool IsArrowShown() const { return m_ShowArrow; }
    const Vector3& GetArrowPosition() const { return m_ArrowPosition; }
    float GetArrowRotation() const { return m_ArrowRotation; }
    float GetArrowFactor() const { return m_ArrowFaktor; }
    // The arrow a right drag on the ground shows while the button is held: from the point the
    // drag began, turned towards the pointer and as long as the formation will spread.
    void SetDragPreview(const Vector3& point, float angle, float scale) { SetArrow(point, angle, scale); }
    void ClearDragPreview() { ClearArrow(); }
    // The arrow's outline through DrawGroundPolygon, in white, when it is shown.
    void RenderArrow();
    // The outline's points, taken through the world matrix and lifted 20 above the ground (or
    // the water where that lies higher); false without ground or with fewer than two points.
    bool GetGroundPolygon(const Vector3* points, int32_t count, const Matrix4& world, std::vector<Vector3>& out) const;
    // Draws the closed outline on the ground through the ground lines of this frame.
    void DrawGroundPolygon(const Vector3* points, int32_t count, const Matrix4& world, uint32_t colour);
    // The renderer that draws ground lines; null: nothing is drawn.
    void SetGroundLines(IGroundLines* lines) { m_GroundLines = lines; }
    // Whether a map cell lies in one of the level's "noshadow" areas.
    bool IsInNoShadowArea(int32_t cellX, int32_t cellZ) const;
    // The white flash of the world's screen fade; false while one runs or nothing is drawn.
    bool StartThunderbolt();
    // The handle manager's per-frame object lists, unless the camera is locked.
    void UpdateHandleFrameLists();
    // The render targets the world lends its render handles, long-lived and per frame; 0 and 0
    // while nothing is drawn.
    void GetTexturePoolSizes(int32_t& statics, int32_t& frames) const;
    // A new look for the owner holding its own instance of the named model; null when the
    // model cannot be made or the game has no looks.
    std::unique_ptr<IVisualProxy> CreateMeshHandle(const std::string& model, CHandle& owner);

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
    // The level scripts' quest lists, QUEST_COUNT entries each.
    static constexpr int32_t QUEST_COUNT = 10;
    const QuestEntry& GetMainQuest(int32_t index) const { return m_MainQuest[index]; }
    const QuestEntry& GetSubQuest(int32_t index) const { return m_SubQuest[index]; }
    void SetMainQuest(int32_t index, const QuestEntry& entry) { m_MainQuest[index] = entry; }
    void SetSubQuest(int32_t index, const QuestEntry& entry) { m_SubQuest[index] = entry; }
    // The quest page's texts, as text ids: per quest slot shown, its marker (11 solved, 2 open),
    // its own text, 2 and 12 (GameEngineQuestList.cpp).
    void FillQuestList(std::vector<int32_t>& textIds) const;
    // The tips and information messages shown so far, oldest first.
    const CIntList& GetInfoHistory() const { return m_InfoHistory; }
    // The level scripts' music by id, from "id=file" lines (data/txt/sound.txt, read at the
    // first ask); false for an id the table lacks (GameEngineMusicTable.cpp).
    bool GetMusicFile(int32_t id, std::string& file);
    // Replaces the table by the file's lines; a line without a number, an "=" or a file name
    // inside the game's folder is refused with a log line. False when the file cannot be read.
    bool LoadMusicTable(const std::string& path);
    // The diplomacy page over the running game, opened or closed (GameEngineQuestList.cpp).
    void ShowDiplomacyMenu(bool show);
    // a's relation to b as the diplomacy page shows it: 1 enemy, 0 friend, 2 neutral.
    int32_t GetDiplomacy(int32_t a, int32_t b) const;
    bool IsViewShared(int32_t a, int32_t b) const;
    // Posted as game commands, so that they take effect at the same turn on every machine.
    void PostDiplomacy(int32_t a, int32_t b, int32_t relation);
    void PostSharedView(int32_t a, int32_t b, bool on);

private:
    // ---- saved members ----
    int32_t m_GameType = GAMETYPE_SINGLE_LEVEL;
    bool m_IsLockTeams = false;
    bool m_IsSaveReplay = false;
    bool m_IsMapExplored = false;
    int32_t m_TimeLimit = 0;
    HID m_CameraHID = 0;
    bool m_IsEgoShooterCam = false;
    Vector3 m_BackupFrom;
    Vector3 m_BackupAt;
    bool m_IsShowKISelection = false;
    int32_t m_RasterMode = 1;
    int32_t m_PathPlaneDisplay = 0;
    bool m_IsShowAvailableNumbers = false;
    bool m_IsControlOtherUnits = false;
    std::vector<std::pair<int32_t, int32_t>> m_MarkedCells;
    int32_t m_LastTriggerEngineID = 1;
    int32_t m_CountDown = 0;
    int32_t m_LastMouseX = 0;
    int32_t m_LastMouseY = 0;
    Vector3 m_FromSpeed;
    Vector3 m_AtSpeed;
    int32_t m_CameraTime = 0;
    CIntList m_SpeakingTextEvents;
    bool m_IsTextSpeaking = false;
    int32_t m_ShowInfoTimer[4] = {};
    int32_t m_ShowInfoTextID[4] = {};
    QuestEntry m_MainQuest[QUEST_COUNT];
    QuestEntry m_SubQuest[QUEST_COUNT];
    COrderedHashMap<int32_t, bool> m_TaskMap;
    int32_t m_CountDownTriggerEngineID = 0;
    // The engine value level scripts may ask for (nothing in the game sets it; not saved).
    int32_t m_FlowValue = 0;
    int32_t m_CamRotCounter = 0;
    CIntList m_InfoHistory;
    Vector3 m_NextAt;
    Vector3 m_NextFrom;
    bool m_IsNextCamSet = false;
    std::list<std::string> m_GlobalAmbientList;
    GameLight m_Light;
    GameLight m_TerrainLight;

public:
    // ---- drawing the running game (GameEngineRender.cpp), through the world view ----
    // The view's render context and world render; none without a view.
    CRenderContext* GetRenderContext() const;
    CWorldRender* GetWorldRender() const;

    // ---- weather and the named lights of the world (GameEngineRender.cpp); what the player
    // sees and hears only, never read by the simulation ----
    // 0 clear, 1 rain with its sound, 2 snow; other types are stored and change nothing more.
    void SetWeather(int32_t type);
    int32_t GetWeather() const { return m_LastWeatherType; }
    bool IsWeatherOn() const { return m_IsWeatherOn; }
    // A light pair of data/projects/lightdata.ini becomes the objects' and the ground's light;
    // false for an unknown name or while no world is drawn.
    bool SetLight(const std::string& name);
    // The objects take the ground's light again (a script's way back after SetLight).
    void RestoreLight();
    // Once the level stands: terrain chunks, sky box, light.
    void PrepareWorldDrawing();
    // One frame of the 3D world on the device, from the camera's eye and look-at.
    void Render(CRenderDevice& device);
    // The settings' "TerrainQuality" (below 2: layered ground) and "ShadowQuality"; a game takes
    // them before its level is loaded, when the terrain is still empty and is made anew.
    void SetDrawingQuality(int32_t terrainQuality, int32_t shadowQuality);
    bool IsTerrainLayered() const { return m_TerrainLayered; }
    int32_t GetShadowQuality() const { return m_ShadowQuality; }
    // The shadow passes before the scene: both run the objects' per-frame update pass (0x1000);
    // the texture form also resets the frame's render-texture counters.
    void RenderShadowTexture();
    void RenderSimpleShadows();
    // After a load: the saved lights and weather reach the terrain and the world render.
    void ApplySavedLightAndWeather();
    // The ground's light as the savegame keeps it.
    void StoreTerrainLight();
private:
    bool m_IsWeatherOn = false;
    int32_t m_ShadowQuality = 0;
public:
    // ==== level loading and level start ====
    // (GameEngineWld.cpp, GameEngineLevelStart.cpp, GameEngineCells.cpp)
    // A level is refused as a whole (a .wld that cannot be opened, a terrain block, height map or
    // map set-up that fails, no terrain at all): the readers then return failure and the engine
    // drops everything the level had built so far, so no half-built game remains.
    bool StartLoadingLevel(const std::string& levelFile, bool screenSaver);
    // Reads PROJECT_FILE of the level file into the project catalogue (a project file that is
    // missing or named outside the data folder leaves the catalogue empty, logged) and opens the
    // .wld; false when the level file or the .wld cannot be opened.
    bool OpenLevel(const std::string& levelFile, bool screenSaver);
    // The whole level at once, for a savegame: no objects, patterns, fort areas, plane build or
    // level script. False when the level is refused.
    bool LoadLevel(const std::string& levelFile);
    bool OpenWldFile(const std::string& name, bool screenSaver);
    // A level description given as text (tests, fuzzing); its side files are looked up by name.
    void OpenWldText(const std::string& name, std::string text);
    // Handles one line or block; returns the progress 0..100, -1 at the end of the file (and at
    // once when the level has been refused: HasLevelFailed tells).
    int32_t LoadNextWldSection(bool wholeLevel);
    bool HasLevelFailed() const { return m_LevelFailed; }
    static std::string ReplaceExtension(const std::string& name, const std::string& extension);
    // False when the file cannot be opened or the terrain refuses it (then the level fails).
    bool LoadHeightMap(const std::string& file);
    bool LoadTextureMap(const std::string& file);
    bool ReadConfigBlock(CWldFile& file);
    void CreateLevelObject(SLevelObjectRecord& record, const std::string& name, bool applyResources);
    bool ReadCastleTemplates(const std::string& path = "data/KIModules/Burgen/Burgen.wld");
    // Lower-cased (umlauts too) and trimmed; null for an unknown name.
    const SArea* FindArea(const std::string& name) const;
    static int32_t ColorNameToPlayer(const std::string& name);

    void SetupPlayers(bool force);
    // Level start step 6: players of one team become friends with shared view.
    void ApplyTeamDiplomacy();
    int32_t GetPlayerIndexByNetId(int32_t netId) const;
    const ProjectObjectEntry* FindObjectType(GUID guid) const;
    // Null for an empty name or a model that does not load; the caller owns the instance.
    CModelInstanceRef LoadModel(const std::string& file, bool log);
    IModelInstance* LoadSharedModel(const std::string& file, bool log);
    // The models the game loads with: the program's unless SetModels gave others (not owned).
    IModelService& GetModels() const;
    void SetModels(IModelService* models) { m_pModels = models; }
    void PreloadModels();
    void StartLevel(bool fromSavegame, bool noAI);
    void StartLevelScript();
    void StartKI(bool noAI);
    void RestartMultiplayerKI();
    // The AI state the AI control takes at the level start (the settings' value).
    void SetKIStartState(int32_t state) { m_KIStartState = state; }
private:
    int32_t m_KIStartState = 0;
public:
    // The level script's trigger engine from a trigger file; false when it does not load.
    bool AddFlowControl(const std::string& file);
    void StartTriggerEngines();

    // Terrain cells: walkability, buildability and water from the terrain.
    void RefreshTerrainCell(int32_t x, int32_t z, bool countWater, bool updateGrid);
    void RefreshAllTerrainCells();
    void UpdatePathCell(int32_t planeMask, int32_t x, int32_t z, bool blocked);
    bool IsCellBlocked(int32_t plane, int32_t x, int32_t z) const;
    bool IsBelowWaterLevel(const Vector3& position) const;
    // The water level in Fixed cell heights.
    Fixed GetWaterLevel() const;
    // TEX_BITS of the catalogue texture on the cell; 0 outside the map or without an entry.
    int32_t GetTextureFlagsAt(int32_t x, int32_t z) const;
    int32_t GetCellCount() const { return m_CellCount; }
    int32_t GetWaterCellCount() const { return m_WaterCellCount; }

    void SetLevelServices(ILevelServices* services) { m_LevelServices = services; }
    ILevelServices* GetLevelServices() const { return m_LevelServices; }
    // Lobby slots in network-id order (-1..6), set by the main control before the level loads.
    void SetLobbyRecords(std::vector<SLobbyRecord> records) { m_LobbyRecords = std::move(records); }
private:
    std::vector<SLobbyRecord> m_LobbyRecords;
public:
    CProjectCatalog& GetProjectCatalog() { return m_ProjectCatalog; }
    const CProjectCatalog& GetProjectCatalog() const { return m_ProjectCatalog; }
    const std::string& GetLevelName() const { return m_LevelName; }
    const std::string& GetWldFileName() const { return m_WldFileName; }
    const std::map<std::string, SArea>& GetAreas() const { return m_Areas; }
    const std::map<std::string, SCameraRecord>& GetCameras() const { return m_Cameras; }
    const std::vector<SArea>& GetNoShadowRects() const { return m_NoShadowRects; }
    // Right and bottom exclusive, as the level reader keeps them.
    void AddNoShadowRect(const SArea& rect) { m_NoShadowRects.push_back(rect); }
    const std::map<GUID, int32_t>& GetConfigMap() const { return m_ConfigMap; }
    const std::vector<HID>& GetWallStartList(int32_t index) const { return m_WallStartLists[index & 1]; }
    const std::vector<std::unique_ptr<CEnclosure>>& GetLevelEnclosures() const { return m_LevelObjects; }
    const std::vector<SCastleAreaEntry>& GetCastleAreaList(int32_t index) const;
    int32_t GetCastleAreaCount() const { return m_CastleAreaCount; }
    const SFogSettings& GetFog() const { return m_Fog; }
private:
    GameLight m_LevelLight;
    GameLight m_ShadowLight;
public:
    // Model times of the loading screen (ms).
    struct LoadProfile {
        float m_ModelTime = 0.0f;
        float m_AnimationTime = 0.0f;
    } m_LoadProfile;
    // ==== end of level loading and level start ====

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

    // ==== services of the computer players (GameEngineKIServices.cpp) ====
    // Answers read only what every machine shares, so the AI decides alike everywhere. A HID
    // that names no object gives 0 or false, never a value left over from an earlier question.
    // Objects of handle list `list` in the rectangle (cells, right and bottom included) that
    // match the target id's rule; 0 for a target id without definition.
    int32_t CountTargetsInRect(int32_t list, int32_t targetId, const CellRect& rect) const;
    // The same summed over the players' lists 0..6.
    int32_t CountTargetsInRectAllPlayers(int32_t targetId, const CellRect& rect) const;
    // The nearest cell to (x, z) that a walker on the ground can reach, at most
    // KI_REACHABLE_RADIUS cells away, written back.
    bool FindNearestReachable(int32_t& x, int32_t& z) const;
    void ToggleShowKISelection() { m_IsShowKISelection = !m_IsShowKISelection; }
    bool IsShowKISelection() const { return m_IsShowKISelection; }
    // The ground's developer overlay (GameEngineDebugDisplays.cpp): showRaster 1 shows the path
    // regions, 2 the building grid, 0 nothing; setppraster chooses the path plane shown, and
    // ToogleAvailableNumbers writes each cell's region number. Never saved but m_IsRenderPath.
    void SetShowRaster(int32_t mode);
    bool IsRenderPath() const { return m_IsRenderPath; }
    // 1 path regions, 0 the building grid.
    int32_t GetRasterMode() const { return m_RasterMode; }
    void SetPathPlaneDisplay(int32_t plane) { m_PathPlaneDisplay = plane; }
    int32_t GetPathPlaneDisplay() const { return m_PathPlaneDisplay; }
    void ToggleAvailableNumbers() { m_IsShowAvailableNumbers = !m_IsShowAvailableNumbers; }
    bool IsShowAvailableNumbers() const { return m_IsShowAvailableNumbers; }
    // The region of the cell on the plane; 0 for none or a plane or cell outside the planner.
    int32_t GetPathRegion(int32_t plane, int32_t x, int32_t z) const;
    bool HasPathRegion(int32_t plane, int32_t x, int32_t z) const { return GetPathRegion(plane, x, z) != 0; }
    // Cells a check showed (the building placement, a smoothed path), highlighted on the ground.
    void SetMarkedCells(std::vector<std::pair<int32_t, int32_t>> cells) { m_MarkedCells = std::move(cells); }
    bool IsMarkedCell(int32_t x, int32_t z) const;
    // The console lets the local player order other players' units (one machine's test switch).
    void SetControlOtherUnits(bool on) { m_IsControlOtherUnits = on; }
    bool IsControlOtherUnits() const { return m_IsControlOtherUnits; }
    bool SetKISelectionFlag(HID hid, int32_t player, bool on) const;
    // The object's reply to the production question: the GUID in production (0 for none).
    int32_t QueryHandleF03(HID hid) const;
    // On a yes: a = the GUID, b = the fraction done in percent; the outputs stay otherwise.
    bool QueryHandleProgress(HID hid, int32_t& a, int32_t& b) const;
    bool GetHandlePosition(HID hid, int32_t& x, int32_t& z) const;
    // Entries of the production queue of the object's player, minus 1.
    int32_t GetQueueLengthOfOwner(HID hid) const;
    // Whether the building type's toolbar offers the button.
    bool CanBuildingOffer(GUID building, int32_t button) const;
    int32_t GetKIVariable(int32_t player, int32_t index) const;
    void SetKIVariable(int32_t player, int32_t index, int32_t value);
    bool StartKIModule(int32_t player, int32_t moduleId, const std::vector<int32_t>& params);
    bool RunKIModuleToEnd(int32_t player, int32_t moduleId, const std::vector<int32_t>& params);
    void DeleteKIEngine(int32_t player);
    // Whether a building of the GUID fits at cell (x, z) for the handle list; plane and region
    // (-1 none) ask that the footprint touch that region of that path plane. The cell of the
    // snapped position is written back.
    bool FindBuildingPlace(int32_t& x, int32_t& z, GUID guid, int32_t list, int32_t plane, int32_t region);
    // Moves the world position so that the minimum corner of the building's box, turned by the
    // angle about the vertical axis, lies on a cell boundary; false (and nothing moved) for a
    // GUID without building behaviour or model.
    bool SnapBuildingPosition(GUID guid, Vector3& position, float angle);
    // The default start objects of the game type and the nation around a player's start marker
    // (data/gifcon/defaultobjects.ini); false for a nation or game type without a list.
    bool CreateStartUnits(int32_t nation, int32_t player, const Vector3& position);
    // The resource configuration's value of the object type at the current resource level into
    // the configuration map, which the object then reads.
    void ApplyResourceConfig(GUID guid);
    // The players' start resources of the current resource level.
    void ApplyStartResources();
    bool LoadDefaultsUnits();
    // A constant of the engine that the computer players may ask for.
    int32_t GetEngineValue2() const { return kEngineValue2; }
    // The builder is the first object of the unit name; posts the placing command when the
    // place fits.
    bool BuildBuildingByName(const std::string& unitName, GUID guid, int32_t x, int32_t z);
    // ==== end of services of the computer players ====

private:
    static constexpr int32_t kEngineValue2 = 2;
    // What the building-place services measure a building type with.
    struct BuildingFootprint {
        CModelInstanceRef model;
        const ModelGeometry* geometry = nullptr;
        Vector3 low, high;
        int32_t spacing = 0;
    };
    bool LoadBuildingFootprint(GUID guid, BuildingFootprint& out);
    void SnapCornerToCell(Vector3& position, const Vector3& corner) const;
    void SerializeTriggerEngines(CTextArchive& archive);
    // Steps 4..12 of Tick after the steps ran.
    void RunFrameWork(int32_t steps, bool lastResult, int32_t frameGameMs, int32_t frameRealMs);
    // The drawn ground's frame time and water animation (GameEngineRender.cpp).
    void StepTerrainWater();
    void SetTerrainFrameTime(int32_t frameMs);
    void SetPauseFlags(bool paused);
    bool IsKIHalted() const;
    bool IsSpeedUpKeyHeld() const;

    // A ground of the current quality, drawn by the world view when there is one.
    void MakeTerrain();

    // Saved members that only the engine's own files read (the savegame keeps the names).
    bool m_IsScreenSaverActive = false;
    int32_t m_ScreenSaverTimeOut = 0;
    bool m_IsRenderPath = false;
    float m_RollSpeed = 0.0f;
    int32_t m_CurSpeakingTextGuid = 0;
    int32_t m_CurSpeakingTextCounter = 0;
    int32_t m_CurSpeakingTextPosition = 0;
    bool m_ShowArrow = false;
    Vector3 m_ArrowPosition;
    float m_ArrowRotation = 0.0f;
    float m_ArrowFaktor = 0.0f;
    float m_CamRotWinkelSpeed = 0.0f;
    int32_t m_LastWeatherType = 0;
    bool m_IsCinemascopeAutosave = false;
    bool m_IsIslandMap = false;
    float m_NextFOV = 0.0f;
    // Presentation and loading state, not saved.
    int32_t m_WeatherSound = -1;
    int32_t m_QuickSaveIndex = 0;
    bool m_TerrainLayered = false;
    Vector3 m_MovementViewOffset{0.0f, 5000.0f, 0.0f};
    uint32_t m_CamPlayStart = 0;
    std::vector<Vector3> m_CamRecordAt;
    std::vector<Vector3> m_CamRecordFrom;
    CameraControlSettings m_CameraControl;
    int32_t m_SideScrollState = 0;
    int32_t m_ForwardScrollState = 0;
    float m_SideScrollSpeed = 0.0f;
    float m_ForwardScrollSpeed = 0.0f;
    float m_SideScrollFactor = 0.0f;
    float m_ForwardScrollFactor = 0.0f;
    // x from 0 to width x cell size x, z likewise; the camera keeps inside.
    float m_CameraBoundsMaxX = 0.0f;
    float m_CameraBoundsMaxZ = 0.0f;
    // Set by StartLevel: models then load quietly and their animations on demand.
    bool m_LevelStarted = false;
    IModelService* m_pModels = nullptr;
    // Texture settings the model manager loads level models with.
    int32_t m_ModelMipShift = 0;
    int32_t m_ModelTextureLevels = 0;

    std::array<CPlayer, PLAYER_RECORD_COUNT> m_Player;
    std::unique_ptr<CTerrainGround> m_Terrain;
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
    int32_t m_RandomIndex = 0;
    int32_t m_DifficultyLevel = 1;
    int32_t m_MaxLivingSpace = GAME_DEFAULT_MAX_LIVINGSPACE;
    int32_t m_WaterCellCount = 1;
    int32_t m_CellCount = 1;
    int32_t m_FlagOwner = GAME_FLAG_OWNER_NOBODY;
    int32_t m_ResourceLevel = 0;
    bool m_IsRandomMapGame = false;
    std::unique_ptr<CStartObjects> m_StartObjects;

    // Time (saved: speed, elapsed time, end-check counter, speed control, checksum counters).
    int32_t m_GameSpeed = GAME_SPEED_NORMAL;
    int32_t m_TimeElapsed = 0;
    int32_t m_TimeCounters[TIMECOUNTER_COUNT] = {};
    bool m_IsGameSpeedControl = false;
    int32_t m_GameSpeedControl = 0;
    bool m_IsPaused = false;
    bool m_IsSingleStep = false;
    bool m_IsSpeechPaused = false;
    int32_t m_SyncCount = 1;
    int32_t m_SyncSubCount = 0;
    int32_t m_StallCount = 0;
    int32_t m_LastStallCount = 0;
    int32_t m_CheckEndGameStatusCounter = 0;
    int32_t m_MenuState = MENUSTATE_NONE;
    bool m_IsSaveHalt = false;
    // Not saved: a game loaded from a cinema scene runs at its saved speed, outside the scene.
    bool m_IsCinemaScope = false;
    std::list<CameraKey> m_CameraMoveList;
    std::vector<CameraPath> m_CameraPathList;
    std::map<std::string, CameraKey> m_CameraMap;
    int32_t m_CurCameraMove = -1;
    int32_t m_CameraMoveDuration = 0;
    int32_t m_CameraMoveFrames = 0;
    bool m_IsGUIPaused = false;
    // The camera-key switch as it was when the GUI pause began.
    bool m_CamKeysBeforeGUIPause = true;
    int32_t m_SpeechSoundId = -1;
    int32_t m_TimePerChar = 88;
    std::map<int32_t, InfoFrameDesc> m_InfoFrames;
    std::list<CountDownEntry> m_CountDownList;
    std::unique_ptr<CTriggerEngine> m_DialogTriggerEngine;
    int32_t m_TriggerDisplayEngineID = 0;
    int32_t m_TriggerDisplayOffset = 0;
    bool m_IsTriggerEnginesHalted = false;
    bool m_IsRenderAreas = false;
    bool IsButtonLockedFor(int32_t player, GUID guid) const;
    bool m_IsDialogTriggerRunning = false;
    bool m_IsIngameOptionsRequested = false;
    int32_t m_SavedGameSpeed = 0;
    int32_t m_ShowOccludedSetting = 0;
    bool m_IsNewCamera = true;
    bool m_IsUpdateTerrain = true;
    bool m_QuestMenuKeyLatch = false;
    // The level scripts' music files by id; read at the first ask, not saved.
    std::map<int32_t, std::string> m_MusicTable;
    bool m_IsMusicTableRead = false;
    int32_t m_CheckSumEnabled = 0;
    int32_t m_CheckSumTime = 0;
    // The frame game time of the world effects' clock.
    int32_t m_EffectClock = 0;

    // ==== level loading and level start ====
    void FailLevel(const char* reason);
    bool SetUpTerrain(bool wholeLevel);
    void HandleAreaBlock(bool wholeLevel);
    void HandleObjectBlock(const std::string& header);
    void HandlePatternBlock(const std::string& header);
    void FinishWld(bool wholeLevel);
    void AddArea(const std::string& name, const SArea& rect, bool wholeLevel);
    void SetPathCells(int32_t planeMask, int32_t x, int32_t z, bool blocked);
    void LoadLodVariant(const std::string& file);
    bool IsNetworkConnectionLost() const;
    void StartComputerModules(int32_t index, bool multiplayer);

    ILevelServices* m_LevelServices = nullptr;
    CProjectCatalog m_ProjectCatalog;
    CWldFile m_WldFile;
    std::string m_WldFileName;
    std::string m_LevelName;
    bool m_LevelFailed = false;
    bool m_HasTerrain = false;
    std::map<std::string, SArea> m_Areas;
    std::vector<SArea> m_NoShadowRects;
    IGroundLines* m_GroundLines = nullptr;
    std::map<std::string, SCameraRecord> m_Cameras;
    std::map<GUID, int32_t> m_ConfigMap;
    std::vector<HID> m_WallStartLists[2];
    // The forts of the level's "fort" areas, built as the areas are read.
    std::vector<std::unique_ptr<CEnclosure>> m_LevelObjects;
    std::vector<std::vector<SCastleAreaEntry>> m_CastleAreaLists;
    int32_t m_CastleAreaCount = 0;
    SFogSettings m_Fog;
    // ==== end of level loading and level start ====
};
