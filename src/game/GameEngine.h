#pragma once
// The running game. So far it holds the players and the handle manager, which is what the
// game objects need of it.
// TODO: level loading, the game tick with game time and speed, the random table, savegame root,
// camera, AI and trigger engines are not built yet.
#include "game/Player.h"
#include "game/LevelRecords.h"
#include "game/WldFile.h"
#include "objects/ProjectCatalog.h"
#include "core/Fixed.h"
#include "engine/maths/Vector3.h"
#include "objects/HID.h"
#include "render/terrain/TerrainRecords.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CHandleManager;
class C3DObject;
class CTerrain;
class ILevelServices;

inline constexpr int32_t MAX_PLAYERS = 8;

class CGameEngine {
public:
    CGameEngine();
    ~CGameEngine();
    CGameEngine(const CGameEngine&) = delete;
    CGameEngine& operator=(const CGameEngine&) = delete;

    CHandleManager* GetHandleManager() const { return m_HandleManager.get(); }
    // Null outside 0..7.
    CPlayer* GetPlayer(int32_t index) const;

    // -1: a single-player level; 0..6 skirmish and multiplayer game types.
    int32_t m_GameType = -1;

    // ==== level loading and level start ====
    // (GameEngineWld.cpp, GameEngineWldBlocks.cpp, GameEngineLevelStart.cpp, GameEngineCells.cpp)
    // A level is refused as a whole (a .wld that cannot be opened, a terrain block, height map or
    // map set-up that fails): the readers then return failure and the engine drops everything
    // the level had built so far, so no half-built game remains.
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
    int32_t GetPlayerIndexByNetId(int32_t netId) const;
    const ProjectObjectEntry* FindObjectType(GUID guid) const;
    // Null for an empty name or a model that does not load; the caller owns the instance.
    std::unique_ptr<C3DObject> LoadModel(const std::string& file, bool log);
    C3DObject* LoadSharedModel(const std::string& file, bool log);
    void PreloadModels();
    void StartLevel(bool fromSavegame, bool noAI);
    void StartLevelScript();
    void StartKI(bool noAI);
    void RestartMultiplayerKI();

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
    std::vector<SLobbyRecord> m_LobbyRecords;
    CTerrain* GetTerrain() const { return m_Terrain.get(); }
    CProjectCatalog& GetProjectCatalog() { return m_ProjectCatalog; }
    const CProjectCatalog& GetProjectCatalog() const { return m_ProjectCatalog; }
    const std::string& GetLevelName() const { return m_LevelName; }
    const std::string& GetWldFileName() const { return m_WldFileName; }
    const std::map<std::string, SArea>& GetAreas() const { return m_Areas; }
    const std::map<std::string, SCameraRecord>& GetCameras() const { return m_Cameras; }
    const std::vector<SArea>& GetNoShadowRects() const { return m_NoShadowRects; }
    const std::map<GUID, int32_t>& GetConfigMap() const { return m_ConfigMap; }
    const std::vector<HID>& GetWallStartList(int32_t index) const { return m_WallStartLists[index & 1]; }
    const std::vector<SCastleAreaEntry>& GetCastleAreaList(int32_t index) const;
    int32_t GetCastleAreaCount() const { return m_CastleAreaCount; }
    const SFogSettings& GetFog() const { return m_Fog; }
    // x from 0 to width x cell size x, z likewise; the camera keeps inside.
    float m_CameraBoundsMaxX = 0.0f;
    float m_CameraBoundsMaxZ = 0.0f;
    STerrainLight m_Light;
    STerrainLight m_LevelLight;
    STerrainLight m_ShadowLight;
    bool m_IsScreenSaverActive = false;
    // Set by StartLevel: models then load quietly and their animations on demand.
    bool m_LevelStarted = false;
    // Texture settings the model manager loads level models with.
    int32_t m_ModelMipShift = 0;
    int32_t m_ModelTextureLevels = 0;
    int32_t m_DifficultyLevel = 1;
    // Model times of the loading screen (ms).
    struct LoadProfile {
        float m_ModelTime = 0.0f;
        float m_AnimationTime = 0.0f;
    } m_LoadProfile;
    // ==== end of level loading and level start ====

private:
    std::array<std::unique_ptr<CPlayer>, MAX_PLAYERS> m_Players;
    std::unique_ptr<CHandleManager> m_HandleManager;

    // ==== level loading and level start ====
    void FailLevel(const char* reason);
    bool SetUpTerrain(bool wholeLevel);
    void HandleAreaBlock(bool wholeLevel);
    void HandleObjectBlock(const std::string& header);
    void HandlePatternBlock(const std::string& header);
    void FinishWld(bool wholeLevel);
    void AddArea(const std::string& name, const SArea& rect, bool wholeLevel);
    CTerrain& EnsureTerrain();
    void SetPathCells(int32_t planeMask, int32_t x, int32_t z, bool blocked);
    void LoadLodVariant(const std::string& file);

    ILevelServices* m_LevelServices = nullptr;
    // Deleted in GameEngineWld.cpp, so that this header need not see the terrain.
    struct TerrainDeleter {
        void operator()(CTerrain* terrain) const;
    };
    std::unique_ptr<CTerrain, TerrainDeleter> m_Terrain;
    CProjectCatalog m_ProjectCatalog;
    CWldFile m_WldFile;
    std::string m_WldFileName;
    std::string m_LevelName;
    bool m_LevelFailed = false;
    bool m_HasTerrain = false;
    std::map<std::string, SArea> m_Areas;
    std::vector<SArea> m_NoShadowRects;
    std::map<std::string, SCameraRecord> m_Cameras;
    std::map<GUID, int32_t> m_ConfigMap;
    std::vector<HID> m_WallStartLists[2];
    std::vector<std::vector<SCastleAreaEntry>> m_CastleAreaLists;
    int32_t m_CastleAreaCount = 0;
    SFogSettings m_Fog;
    int32_t m_CellCount = 0;
    int32_t m_WaterCellCount = 0;
    // ==== end of level loading and level start ====
};
