#pragma once
// CGameEngineLevel: reading a level and starting it (GameEngineWld.cpp, GameEngineLevelStart.cpp,
// GameEngineCells.cpp): the .wld and its side files, the project catalogue, areas, cameras, forts
// and the level's configuration, the players' set-up, the models the level loads, the AI's and
// the level script's start, and the terrain cells' walkability.
//
// A level is refused as a whole: the readers then return failure and the engine drops everything
// the level had built so far, so no half-built game remains.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include "core/Fixed.h"
#include "engine/maths/Vector3.h"
#include "engine/object3d/ModelRef.h"
#include "game/LevelRecords.h"
#include "game/WldFile.h"
#include "objects/HID.h"
#include "objects/ProjectCatalog.h"

#include <map>
#include <string>
#include <vector>

class ILevelServices;
class IModelService;

class CGameEngineLevel : public CGameEnginePart<CGameEngineLevel> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineClock;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineDialog;
    friend class CGameEngineFrameState;
    friend class CGameEngineKIServices;
    friend class CGameEngineLighting;
    friend class CGameEngineMarkers;
    friend class CGameEngineQueries;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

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
protected:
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

    void SetLevelServices(ILevelServices* services) { m_LevelServices = services; }
    ILevelServices* GetLevelServices() const { return m_LevelServices; }
    // Lobby slots in network-id order (-1..6), set by the main control before the level loads.
    void SetLobbyRecords(std::vector<SLobbyRecord> records) { m_LobbyRecords = std::move(records); }
protected:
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
    const std::vector<SCastleAreaEntry>& GetCastleAreaList(int32_t index) const;
    int32_t GetCastleAreaCount() const { return m_CastleAreaCount; }
    const SFogSettings& GetFog() const { return m_Fog; }
protected:
    GameLight m_LevelLight;
    GameLight m_ShadowLight;
public:
    // Model times of the loading screen (ms).
    struct LoadProfile {
        float m_ModelTime = 0.0f;
        float m_AnimationTime = 0.0f;
    } m_LoadProfile;
    // ==== end of level loading and level start ====
protected:
    // The readers of the level file's blocks.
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
    std::map<std::string, SCameraRecord> m_Cameras;
    std::map<GUID, int32_t> m_ConfigMap;
    std::vector<HID> m_WallStartLists[2];
    std::vector<std::vector<SCastleAreaEntry>> m_CastleAreaLists;
    int32_t m_CastleAreaCount = 0;
    SFogSettings m_Fog;
    // ==== end of level loading and level start ====

protected:
    bool m_LevelStarted = false;
    IModelService* m_pModels = nullptr;
    int32_t m_ModelMipShift = 0;
    int32_t m_ModelTextureLevels = 0;
};
