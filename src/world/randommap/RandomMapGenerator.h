#pragma once
// CRandomMapGenerator turns a random-map project script into a playable map: a texture for every
// cell, vertex heights from the painted textures, water, lights and fog, the project catalogue
// the script names, a building lot per player and, when asked, the objects to place.
//
// The map depends only on the script, the defines, the player count, the seed and the map size:
// every draw comes from one generator of the script's own (x * 214013 + 2531011, bits 16..30)
// in a fixed order, and the painting works in integers and Fixed. Heights and positions are
// floats computed by the same operations everywhere (no libm beyond sqrt), so GCC and Clang
// builds give the same bytes.
//
// Sections: the script language (RandomMapScript.cpp), painting and heights
// (RandomMapPainting.cpp), object placement (RandomMapPlacement.cpp), this file's Generate.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Fixed.h"
#include "world/randommap/RandomMapRecords.h"
#include "world/randommap/RandomMapTerrain.h"

class CDataLines;
class CProjectCatalog;
class CRandomMap;
class IModelInstance;
class IModelService;
struct ProjectObjectEntry;
struct Vector3;

class CRandomMapGenerator {
public:
    CRandomMapGenerator(CRandomMapTerrain* terrain, CProjectCatalog* catalog, IModelService* models);
    virtual ~CRandomMapGenerator();
    CRandomMapGenerator(const CRandomMapGenerator&) = delete;
    CRandomMapGenerator& operator=(const CRandomMapGenerator&) = delete;

    void SetDriver(CRandomMap* driver) { m_Driver = driver; }

    // False when the main script cannot be opened or is refused (a limit broken, logged).
    bool Generate(const std::string& scriptPath, int32_t players, int32_t seed, const std::string& defines,
                  bool placeObjects);

    int32_t GetTextureId(const std::string& name) const;
    std::string GetTextureName(int32_t id) const;
    const RandomMapTexture* FindTexture(int32_t id) const;
    uint32_t GetRandomTextureGuid(const std::string& name);
    uint32_t GetRandomObjectGuid(const std::string& name);
    bool IsDefined(const std::string& name) const;

    // The script's results, for the driver and the level writer.
    const std::vector<RandomMapArea>& PlayerAreas() const { return m_PlayerAreas; }
    const std::vector<RandomMapBuildingLot>& BuildingLots() const { return m_BuildingLots; }
    const std::vector<RandomMapTexture>& Textures() const { return m_Textures; }
    const std::string& ProjectFile() const { return m_ProjectFile; }
    int32_t SizeClass() const { return m_SizeClass; }
    Fixed MapScale() const { return m_MapScale; }
    bool WasRefused() const { return m_Refused; }
    const CRandomMapTerrain& Terrain() const { return *m_Terrain; }

    // Scripts from memory (tests, fuzzing): the text stands for the file at the path.
    void SetScriptText(const std::string& path, const std::string& text);
    // Interprets the script alone (no painting): the records and defines it gives.
    bool ReadScript(const std::string& scriptPath, int32_t players, int32_t seed, const std::string& defines);
    const std::vector<RandomMapArea>& LandAreas() const { return m_LandAreas; }
    const std::vector<RandomMapArea>& TerrainAreas() const { return m_TerrainAreas; }
    const std::vector<RandomMapPlacement>& Placements() const { return m_Placements; }
    const std::vector<RandomMapConnection>& Connections() const { return m_Connections; }
    const std::vector<RandomMapObjectType>& ObjectTypes() const { return m_ObjectTypes; }
    const std::vector<std::string>& Defines() const { return m_Defines; }
    int32_t SmoothFactor() const { return m_SmoothFactor; }
    int32_t Rand();

private:
    // Script language.
    bool LoadScript(const std::string& path, int depth);
    bool ReadScriptLine(CDataLines& file, std::string& line);
    bool SubstituteConstant(std::string& line) const;
    void ApplyDirective(const std::string& line);
    bool Interpret(CDataLines& file, int depth);
    bool OpenScript(const std::string& path, CDataLines& out) const;
    void Refuse(const char* what, const std::string& detail);
    bool ReadTextureBlock(CDataLines& file, RandomMapTexture& texture);
    bool ReadObjectBlock(CDataLines& file, RandomMapObjectType& type);
    bool ReadLightBlock(CDataLines& file, RandomMapLight& light);
    bool ReadShadowLightBlock(CDataLines& file, RandomMapShadowLight& light);
    bool ReadFogBlock(CDataLines& file, RandomMapFog& fog);
    bool ReadAreaBlock(CDataLines& file, RandomMapArea& area);
    bool ReadPlacementBlock(CDataLines& file, RandomMapPlacement& placement);
    bool ReadWaterBlock(CDataLines& file, RandomMapWater& water);
    bool ReadConnectionBlock(CDataLines& file, RandomMapConnection& connection);
    void FinishArea(RandomMapArea& area);
    void FinishPlacement(RandomMapPlacement& placement);
    bool CheckRange(const char* keyword, int64_t value, int64_t low, int64_t high);
    int32_t ScaleByMap(int32_t v) const;

    // Painting and heights.
    void MaskBorders(std::vector<uint8_t>& buffer, const RandomMapArea& area);
    bool IsFarFromOtherAreas(int32_t x, int32_t y, const RandomMapArea& area);
    int GrowArea(std::vector<uint8_t>& buffer, RandomMapArea& area);
    int32_t GrowClump(std::vector<uint8_t>& buffer, int32_t x, int32_t y, RandomMapArea& area);
    bool IsTerrainCellAllowed(int32_t x, int32_t y, const RandomMapArea& area);
    void MarkAllowedCells(std::vector<uint8_t>& buffer, const RandomMapArea& area);
    void PaintMarked(const std::vector<uint8_t>& buffer, const std::string& textureName);
    void PaintDisc(int32_t cx, int32_t cy, int32_t radius, const std::string& textureName);
    void PaintDiscOver(int32_t cx, int32_t cy, int32_t radius, int32_t textureId, int32_t ontoId);
    void PaintRect(int32_t x1, int32_t yEnd, int32_t xEnd, int32_t y1, const std::string& textureName);
    void PaintLandAreas();
    void PaintPlayerAreas();
    void FillBaseTexture();
    void ConnectPlayers();
    void PaintTerrainAreas();
    void PlaceBuildingLots();
    void ApplyTextureHeights();
    void Smooth(int32_t passes);
    void ClearFrontier(RandomMapArea& area);
    // Claims (x, y) for the area: buffer value, area id (unless clump), a growth point.
    void Claim(std::vector<uint8_t>& buffer, int32_t x, int32_t y, RandomMapArea& area, bool clump);
    // The walk both growths share; test picks the cells a step may take.
    template <typename Test>
    int GrowStep(std::vector<uint8_t>& buffer, RandomMapArea& area, bool clump, Test test);

    // Object placement.
    struct Candidate;
    void PlaceObjects();
    void FillPlacement(const RandomMapPlacement& placement);
    void PlaceForAllPlayers(const RandomMapPlacement& placement);
    void PlaceScattered(const RandomMapPlacement& placement);
    bool ChooseObject(const RandomMapPlacement& placement, const ProjectObjectEntry*& entry, IModelInstance*& model);
    bool IsObjectCellAllowed(int32_t x, int32_t y, const RandomMapPlacement& placement) const;
    void SnapToGrid(Vector3& position, const ProjectObjectEntry& entry, IModelInstance* model) const;
    bool IsInsideMap(const Vector3& position, IModelInstance* model) const;
    bool IsFootprintFree(IModelInstance* model, const Vector3& position, const ProjectObjectEntry& entry) const;
    bool IsFootprintFlat(IModelInstance* model, const Vector3& position, const ProjectObjectEntry& entry) const;
    bool AcceptGroupCentre(const Vector3& position, std::vector<Vector3>& centres, int32_t minGroupDistance) const;
    bool AddPlacedObject(const Vector3& position, const ProjectObjectEntry& entry, int32_t player);
    void PaintGroundTexture(const std::string& name, const Vector3& position, IModelInstance* model,
                            const ProjectObjectEntry& entry);
    bool TryPosition(const RandomMapPlacement& placement, Vector3& position, const ProjectObjectEntry& entry,
                     IModelInstance* model, bool firstOfGroup, std::vector<Vector3>& centres);
    // Places one object slot with up to 101 attempts; false when the slot stays empty.
    template <typename NextCandidate>
    bool PlaceSlot(const RandomMapPlacement& placement, const ProjectObjectEntry& entry, IModelInstance* model,
                   bool firstOfGroup, std::vector<Vector3>& centres, int32_t player, Vector3& placed,
                   bool& lastAttempt, NextCandidate next);

    void TextureResolution();
    void StartProgress(bool placeObjects);
    void StepProgress();

    std::vector<RandomMapTexture> m_Textures;
    std::vector<RandomMapObjectType> m_ObjectTypes;
    std::vector<RandomMapArea> m_PlayerAreas;
    std::vector<RandomMapArea> m_LandAreas;
    std::vector<RandomMapArea> m_TerrainAreas;
    std::vector<RandomMapConnection> m_Connections;
    std::vector<RandomMapPlacement> m_Placements;
    std::vector<std::pair<std::string, std::string>> m_Constants;
    std::vector<std::string> m_Defines;
    std::vector<RandomMapBuildingLot> m_BuildingLots;
    CRandomMapTerrain* m_Terrain;
    CProjectCatalog* m_Catalog;
    IModelService* m_Models;
    std::string m_ScriptPath;
    std::string m_ProjectFile;
    std::string m_MemoryScriptPath;
    std::string m_MemoryScriptText;
    bool m_InBlockComment = false;
    bool m_CondActive = true;
    bool m_CondTaken = false;
    bool m_ChanceSkip = false;
    int32_t m_ChanceRoll = 0;
    int32_t m_ChanceSum = 0;
    int32_t m_LastTextureId = 0;
    std::vector<int32_t> m_AreaIds;
    int32_t m_ProgressDone = 0, m_ProgressTotal = 0;
    int32_t m_SizeClass = 0;
    int32_t m_Players = 0;
    int32_t m_SmoothFactor = 1;
    int32_t m_BuildinglotXSize = 2, m_BuildinglotYSize = 2;
    std::string m_BuildinglotTexture;
    int32_t m_Seed = 0;
    float m_PathNormal = 0.0f;
    Fixed m_MapScale = IntToFixed(1);
    std::string m_BaseTexture;
    CRandomMap* m_Driver = nullptr;
    uint32_t m_RandomState = 0;
    bool m_Refused = false;
    int32_t m_LinesRead = 0;
    int64_t m_TotalSlots = 0;
    int64_t m_TotalClumps = 0;
    std::string m_CurrentFile;
    int32_t m_CurrentLine = 0;
};
