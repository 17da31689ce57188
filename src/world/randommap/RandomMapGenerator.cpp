/*
 * Holds the frame of map generation: it reads the script into records, runs the painting and
 * placement stages over the terrain in a fixed order, and last turns texture ids into catalogue
 * GUIDs. The stages share the terrain, the script's records and one random state, so adding,
 * dropping or moving a draw changes the results of later draws. A driver is optional and receives
 * the progress.
 */
#include "world/randommap/RandomMapGenerator.h"

#include <algorithm>

#include "core/Logger.h"
#include "objects/ProjectCatalog.h"
#include "world/randommap/RandomMap.h"

CRandomMapGenerator::CRandomMapGenerator(CRandomMapTerrain* terrain, CProjectCatalog* catalog, IModelService* models)
    : m_Terrain(terrain), m_Catalog(catalog), m_Models(models)
{
}

CRandomMapGenerator::~CRandomMapGenerator() = default;

// Unsigned arithmetic wraps by definition, which the sequence relies on. The result lies in
// 0..32767; a state of 0 becomes 2531011 and gives 38.
int32_t CRandomMapGenerator::Rand()
{
    m_RandomState = m_RandomState * 214013u + 2531011u;
    return static_cast<int32_t>((m_RandomState >> 16) & 0x7FFF);
}

int32_t CRandomMapGenerator::GetTextureId(const std::string& name) const
{
    for (const RandomMapTexture& t : m_Textures)
        if (t.m_Name == name)
            return t.m_Id;
    return -1;
}

std::string CRandomMapGenerator::GetTextureName(int32_t id) const
{
    const RandomMapTexture* t = FindTexture(id);
    return t ? t->m_Name : std::string();
}

// The pointer leads into m_Textures and is valid only until that vector changes.
const RandomMapTexture* CRandomMapGenerator::FindTexture(int32_t id) const
{
    for (const RandomMapTexture& t : m_Textures)
        if (t.m_Id == id)
            return &t;
    return nullptr;
}

uint32_t CRandomMapGenerator::GetRandomTextureGuid(const std::string& name)
{
    for (const RandomMapTexture& t : m_Textures)
        if (t.m_Name == name) {
            // A texture without GUID lines has none to give: the cell keeps its id.
            if (t.m_Guids.empty())
                return 0xFFFFFFFFu;
            // A single GUID uses up no draw, so the number of GUIDs in the script affects the
            // sequence that follows. With three GUIDs a draw of 38 picks index 2.
            const size_t k = t.m_Guids.size() >= 2 ? static_cast<size_t>(Rand()) % t.m_Guids.size() : 0;
            return t.m_Guids[k];
        }
    return 0xFFFFFFFFu;
}

uint32_t CRandomMapGenerator::GetRandomObjectGuid(const std::string& name)
{
    for (const RandomMapObjectType& t : m_ObjectTypes)
        if (t.m_Name == name) {
            if (t.m_Guids.empty())
                return 0xFFFFFFFFu;
            const size_t k = t.m_Guids.size() >= 2 ? static_cast<size_t>(Rand()) % t.m_Guids.size() : 0;
            return t.m_Guids[k];
        }
    return 0xFFFFFFFFu;
}

bool CRandomMapGenerator::ReadScript(const std::string& scriptPath, int32_t players, int32_t seed,
                                     const std::string& defines)
{
    m_ScriptPath = scriptPath;
    m_Players = std::clamp(players, 0, RandomMapLimits::kMaxPlayers);
    m_Seed = seed;
    // The seed is the whole starting state, so equal seeds begin the same sequence.
    m_RandomState = static_cast<uint32_t>(seed);
    const int32_t w = m_Terrain->Width();
    m_SizeClass = w == 128 ? 1 : w == 256 ? 2 : 0;
    static const char* const kSizeDefines[3] = {"MAP_SIZE_SMALL", "MAP_SIZE_MEDIUM", "MAP_SIZE_LARGE"};
    // The size define goes in ahead of the caller's defines and counts towards their limit.
    m_Defines.push_back(kSizeDefines[m_SizeClass]);
    size_t start = 0;
    while (start <= defines.size()) {
        const size_t comma = defines.find(',', start);
        std::string piece = defines.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Removes spaces inside a name as well as around it. The text "A, B,,C" gives A, B and C,
        // since empty pieces are skipped; defines beyond the limit are dropped silently.
        piece.erase(std::remove(piece.begin(), piece.end(), ' '), piece.end());
        if (!piece.empty() && m_Defines.size() < static_cast<size_t>(RandomMapLimits::kMaxDefines))
            m_Defines.push_back(piece);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    m_MapScale = IntToFixed(m_SizeClass == 0 ? 1 : m_SizeClass == 1 ? 2 : 4);
    // Checked before LoadScript, so no script is interpreted for a terrain of refused size.
    if (w < RandomMapLimits::kMinMapSize || w > RandomMapLimits::kMaxMapSize ||
        m_Terrain->Height() < RandomMapLimits::kMinMapSize || m_Terrain->Height() > RandomMapLimits::kMaxMapSize) {
        m_CurrentFile = scriptPath;
        // The literal is split before the final e because e is a hex digit and would otherwise be
        // read as part of the escape.
        Refuse("Kartengr\xf6\xdf" "e", " " + std::to_string(w) + " x " + std::to_string(m_Terrain->Height()));
        return false;
    }
    if (!LoadScript(scriptPath, 0)) {
        Logger().Warning("Zufallskarte: Skript %s nicht gefunden\n", scriptPath.c_str());
        return false;
    }
    // A script can be opened and still break a limit while it is read, so loading alone does not
    // mean success.
    return !m_Refused;
}

bool CRandomMapGenerator::Generate(const std::string& scriptPath, int32_t players, int32_t seed,
                                   const std::string& defines, bool placeObjects)
{
    if (!ReadScript(scriptPath, players, seed, defines))
        return false;
    // Must follow ReadScript, because the step total is counted from the records it filled.
    StartProgress(placeObjects);
    if (m_Driver)
        m_Driver->ClearObjects();
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    // One area id per cell, reset to 0 before the first area is painted.
    m_AreaIds.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    PaintLandAreas();
    PaintPlayerAreas();
    FillBaseTexture();
    ConnectPlayers();
    PaintTerrainAreas();
    PlaceBuildingLots();
    // Heights are derived from the painted textures, so all painting of areas, paths and lots
    // comes first. Slope blocking is then computed from the smoothed heights, before objects are
    // placed.
    ApplyTextureHeights();
    if (m_SmoothFactor > 0)
        Smooth(m_SmoothFactor);
    m_Terrain->RecomputeSlopeBlocking();
    if (placeObjects)
        PlaceObjects();
    // Comes last because it overwrites cell ids with GUIDs, after which GetTextureName can no
    // longer be relied on to find a cell's texture.
    TextureResolution();
    return true;
}

void CRandomMapGenerator::TextureResolution()
{
    std::vector<int32_t>& textures = m_Terrain->Textures();
    for (int32_t& cell : textures) {
        // Drawn anew for each cell, so a texture with several GUIDs varies across the map. A cell
        // whose GUID has no catalogue entry keeps its id.
        const uint32_t guid = GetRandomTextureGuid(GetTextureName(cell));
        if (m_Catalog && m_Catalog->GetTextureEntry(static_cast<int32_t>(guid)))
            cell = static_cast<int32_t>(guid);
    }
}

void CRandomMapGenerator::StartProgress(bool placeObjects)
{
    m_ProgressDone = 0;
    // Placements count only when objects are placed: 9 areas and 11 placements make 20 steps, or 9
    // without objects.
    m_ProgressTotal = static_cast<int32_t>(m_LandAreas.size() + m_PlayerAreas.size() + m_TerrainAreas.size() +
                                           (placeObjects ? m_Placements.size() : 0));
    if (m_Driver)
        m_Driver->OpenLoadingScreen(m_ProgressTotal);
}

// Passes the running count, not an increment.
void CRandomMapGenerator::StepProgress()
{
    m_ProgressDone += 1;
    if (m_Driver)
        m_Driver->ShowProgress(m_ProgressDone);
}
