// CGameEngine: the level description (".wld"), read one line or block per call, its terrain
// set-up, areas, cameras, lights, placed objects and patterns, and the castle templates.
#include "game/GameEngine.h"

#include "core/DataLines.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "game/GameServices.h"
#include "game/LevelServices.h"
#include "game/Player.h"
#include "game/StartObjects.h"
#include "game/WldBlocks.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerWorld.h"
#include "path/PathPlanner.h"
#include "world/Area.h"
#include "script/GameChecker.h"
#include "world/TerrainGround.h"

#include <cmath>
#include <cstring>

namespace {

// Handle-list capacities of a level: eight players, neutral, trees, resources.
constexpr int32_t kLevelListCapacities[HANDLE_LIST_COUNT] = {1000, 1000, 1000, 1000, 1000, 1000,
                                                             1000, 1000, 300,  6000, 5000};
constexpr const char* kDropDownIni = "data/projects/dropdown.ini";
constexpr const char* kDefaultDat = "data/projects/default.dat";
constexpr const char* kDefaultObjects = "data/gifcon/defaultobjects.ini";
constexpr const char* kResourceConfig = "data/gifcon/resourcenconfig.ini";
// The drop-down list that names the nations.
constexpr GUID kNationDropDown = 0;
constexpr const char* kVictoryRules = "data/gifcon/gametypevictory.ini";
constexpr const char* kDefeatRules = "data/gifcon/gametypedefeat.ini";
// Characters of an area name before the ambient sound's name, and before a fort's colour.
constexpr size_t kAmbientNameStart = 9;
// The name is "fort", two more characters and then the colour: "fort1_red" gives "red". AddArea
// checks the length first, because substr throws for a start beyond the end.
constexpr size_t kFortColorStart = 6;
// The castle templates are laid out on cells of this many world units.
constexpr float kCastleCellSize = 128.0f;
// "TerrainQuality" from this value on draws the simple ground (one base texture per chunk).
constexpr int32_t kSimpleTerrainQuality = 2;

} // namespace

// ---- the ground ----

void CGameEngine::MakeTerrain()
{
    // With a view the view supplies the terrain, so that it can draw it; without one a plain
    // ground carries the same data. The former terrain is replaced, so no pointer or reference to
    // it may be kept across a call.
    m_Terrain = m_WorldView ? m_WorldView->MakeTerrain(m_TerrainLayered)
                            : std::make_unique<CTerrainGround>(m_TerrainLayered);
}

const ITerrainGround* CGameEngine::GetTerrainGround() const
{
    return m_Terrain.get();
}

// Shadow quality reaches the view at once. The ground's quality is stored for the next
// MakeTerrain, and a loaded level keeps the ground it was built with.
void CGameEngineLighting::SetDrawingQuality(int32_t terrainQuality, int32_t shadowQuality)
{
    m_ShadowQuality = shadowQuality;
    if (Game().GetWorldView())
        Game().GetWorldView()->SetShadowQuality(shadowQuality);
    // Values 0 and 1 draw the layered ground, 2 and above the simple one. Changing between 0 and 1
    // therefore leaves the terrain as it is.
    const bool layered = terrainQuality < kSimpleTerrainQuality;
    if (layered == m_TerrainLayered)
        return;
    m_TerrainLayered = layered;
    // A terrain keeps its quality for life; only one without a level yet is made anew.
    if (Game().m_Terrain && Game().m_Terrain->HasGrid())
        return;
    Game().MakeTerrain();
}

// Copies the ground's current light into the engine's field, from which ApplySavedLightAndWeather
// takes it back. Without a loaded ground the field keeps its last value.
void CGameEngineLighting::StoreTerrainLight()
{
    if (!Game().m_Terrain || !Game().m_Terrain->HasGrid())
        return;
    const STerrainLight& terrain = Game().m_Terrain->GetLight();
    Game().m_TerrainLight.Pos = terrain.Pos;
    Game().m_TerrainLight.Color = terrain.Color;
    Game().m_TerrainLight.Intensity = terrain.Intensity;
}

// Needs the level's terrain to be set up already: without a grid the ground's light is skipped.
// The objects' light and the weather are applied in either case.
void CGameEngineLighting::ApplySavedLightAndWeather()
{
    // Older savegames carry no light of the ground (no direction): the level's stays.
    const bool savedGround = Game().m_TerrainLight.Pos.x != 0.0f || Game().m_TerrainLight.Pos.y != 0.0f || Game().m_TerrainLight.Pos.z != 0.0f;
    if (savedGround && Game().m_Terrain && Game().m_Terrain->HasGrid()) {
        // The light is changed in place through the reference, which the view does not notice by
        // itself. It is therefore told to relight the ground afterwards.
        STerrainLight& terrain = Game().m_Terrain->GetLight();
        terrain.Pos = Game().m_TerrainLight.Pos;
        terrain.Color = Game().m_TerrainLight.Color;
        terrain.Intensity = Game().m_TerrainLight.Intensity;
        if (Game().GetWorldView())
            Game().GetWorldView()->RelightTerrain();
    }
    if (Game().GetWorldView())
        Game().GetWorldView()->SetObjectLight(Game().m_Light);
    SetWeather(m_LastWeatherType);
}

// Only the last dot counts: "maps/a.b.wld" with ".hlm" gives "maps/a.b.hlm". A name without a dot
// just gets the extension appended.
std::string CGameEngineLevel::ReplaceExtension(const std::string& name, const std::string& extension)
{
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// The position in the table is the player number, so its order must not change: "red" is player 3.
// The comparison is exact, including case, and an unknown name gives -1.
int32_t CGameEngineLevel::ColorNameToPlayer(const std::string& name)
{
    static const char* const kColors[MAX_PLAYERS] = {"yellow", "blue", "green", "red",
                                                     "purple", "pink", "orange", "cyan"};
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        if (name == kColors[i])
            return i;
    return -1;
}

// The wanted name is lower-cased and trimmed, while AddArea only trims, so keys must arrive there
// in lower case. The pointer leads into m_Areas and is void once the areas are cleared, as
// FailLevel does.
const SArea* CGameEngineLevel::FindArea(const std::string& name) const
{
    const auto it = m_Areas.find(TrimWldLine(ToLowerUmlaut(name)));
    return it == m_Areas.end() ? nullptr : &it->second;
}

// An index outside the lists gives a shared empty list, so callers can loop without a check. The
// reference must not be kept across ReadCastleTemplates, which clears the lists.
const std::vector<SCastleAreaEntry>& CGameEngineLevel::GetCastleAreaList(int32_t index) const
{
    static const std::vector<SCastleAreaEntry> kNone;
    return index >= 0 && index < static_cast<int32_t>(m_CastleAreaLists.size()) ? m_CastleAreaLists[index] : kNone;
}

// Marks the level as refused and empties what was loaded. Loading steps learn of it through
// m_LevelFailed, and LoadNextWldSection answers -1 from then on. The terrain is replaced as well,
// so a caller holding a reference to it must return at once.
void CGameEngineLevel::FailLevel(const char* reason)
{
    // The reason is logged first, while the names of the level and its file are still at hand.
    Logger().Error("Level %s abgewiesen: %s\n", m_LevelName.empty() ? m_WldFileName.c_str() : m_LevelName.c_str(),
                   reason);
    m_LevelFailed = true;
    m_WldFile.Close();
    // Nothing of the refused level may remain for a game to run on.
    Game().GetHandleManager()->DeleteAllHandles();
    m_Areas.clear();
    m_NoShadowRects.clear();
    m_Cameras.clear();
    m_ConfigMap.clear();
    for (auto& list : m_WallStartLists)
        list.clear();
    Game().m_LevelObjects.clear();
    m_ProjectCatalog.Clear();
    m_HasTerrain = false;
    // A fresh, empty terrain: the engine always has one.
    Game().MakeTerrain();
}

// State changes only after the file has opened, so a failed attempt leaves the previous name and
// screen saver flag alone.
bool CGameEngineLevel::OpenWldFile(const std::string& name, bool screenSaver)
{
    if (!m_WldFile.Open(name))
        return false;
    Game().m_IsScreenSaverActive = screenSaver;
    // The companion files are found through this name: heights, tiles, players, camera moves and
    // triggers differ from it only in the extension.
    m_WldFileName = name;
    return true;
}

// Reads the description from memory instead of a file and clears an earlier refusal, without which
// LoadNextWldSection would stop at once. The name still matters, as the companion files are
// derived from it.
void CGameEngineLevel::OpenWldText(const std::string& name, std::string text)
{
    m_LevelFailed = false;
    m_WldFile.OpenText(name, std::move(text));
    m_WldFileName = name;
}

// A missing file and an unusable one both give false, but only the unusable one refuses the level.
// SetUpTerrain therefore tests m_LevelFailed and not this result, and a level without a height map
// goes on.
bool CGameEngineLevel::LoadHeightMap(const std::string& file)
{
    CEngineFile stream;
    if (!stream.Open(file))
        return false;
    if (!Game().m_Terrain->ReadHeightMap(stream))
        FailLevel("H\xf6henkarte unbrauchbar");
    return !m_LevelFailed;
}

// Same rule as for the height map: a missing file is tolerated, while unusable content refuses the
// level.
bool CGameEngineLevel::LoadTextureMap(const std::string& file)
{
    CEngineFile stream;
    if (!stream.Open(file))
        return false;
    if (!Game().m_Terrain->ReadTileMap(stream))
        FailLevel("Texturkarte unbrauchbar");
    return !m_LevelFailed;
}

// Builds the level's base in a fixed order: the description gives the size, then come heights,
// path planner and tiles, and after these the rules, players and camera. A step that refuses the
// level ends the set-up before m_HasTerrain is set.
bool CGameEngineLevel::SetUpTerrain(bool wholeLevel)
{
    (void)wholeLevel;
    // FailLevel replaces the terrain, which leaves this reference dangling. That is why each
    // failure below returns without touching it again.
    CTerrainGround& terrain = *Game().m_Terrain;
    // The lines come from the open level file, so its read position moves on and the next section
    // continues behind this block.
    const bool read = terrain.ReadDescriptionLines([this](std::string& line) { return m_WldFile.ReadLine(line); });
    if (!read) {
        FailLevel("[TERRAIN] unbrauchbar");
        return false;
    }
    const int32_t width = terrain.GetDimX();
    const int32_t height = terrain.GetDimZ();
    // The handle manager owns the path planner and sets it up with its other grids, the height
    // map from the heights loaded here.
    LoadHeightMap(ReplaceExtension(m_WldFileName, ".hlm"));
    if (m_LevelFailed)
        return false;
    if (!Game().GetHandleManager()->InitLevel(kLevelListCapacities, width, height, terrain.GetSizeX(), terrain.GetSizeX(),
                                    terrain.GetSizeZ())) {
        Logger().Error("failed to initialize PathPlanner\n");
        FailLevel("Karte konnte nicht angelegt werden");
        return false;
    }
    // A map size the path planes cannot hold has no regions and no paths: no game to play.
    if (!Game().GetHandleManager()->World().GetPathPlanner()->GetPlane(0)) {
        Logger().Error("failed to initialize PathPlanner\n");
        FailLevel("Kartengr\xf6\xdf" "e f\xfcr die Wegplanung ungeeignet");
        return false;
    }
    LoadTextureMap(ReplaceExtension(m_WldFileName, ".tlm"));
    if (m_LevelFailed)
        return false;
    terrain.ComputeWaterAlpha();
    if (Game().GetWorldView())
        Game().GetWorldView()->PrepareTerrain();
    // Set only when nothing can refuse the set-up any more. Object and pattern blocks are skipped
    // until then, and FinishWld refuses a level that never gets here.
    m_HasTerrain = true;
    RefreshAllTerrainCells();
    // Has to come before LoadDefaultsUnits, which translates the nations' names through these
    // lists. A missing file is only reported.
    if (!Game().GetHandleManager()->DropDowns().Read(kDropDownIni))
        Logger().Warning("%s fehlt\n", kDropDownIni);
    Game().m_VictoryChecker->Load(kVictoryRules, &Game());
    Game().m_DefeatChecker->Load(kDefeatRules, &Game());
    Game().LoadDefaultsUnits();
    Game().GetHandleManager()->LevelData().ReadDefaultDat(kDefaultDat);
    // The level's player data is read before SetupPlayers runs.
    Game().GetHandleManager()->LevelData().ReadLevelPlayers(ReplaceExtension(m_WldFileName, ".lvl"));
    SetupPlayers(false);
    // The bounds are in world units, cells times cell size: 256 cells of 128 units give 32768.
    // They are stored on the engine even when there is no camera to take them.
    Game().m_CameraBoundsMaxX = static_cast<float>(width) * static_cast<float>(terrain.GetSizeX());
    Game().m_CameraBoundsMaxZ = static_cast<float>(height) * static_cast<float>(terrain.GetSizeZ());
    if (Game().GetCamera()) {
        Game().GetCamera()->SetMapBounds(Game().m_CameraBoundsMaxX, Game().m_CameraBoundsMaxZ);
        if (Game().GetWorldView())
            Game().GetWorldView()->FollowGround(*Game().GetCamera());
        Game().ResetCamera();
    }
    Game().LoadCameraMoves(ReplaceExtension(m_WldFileName, ".cmm"));
    return true;
}

// The start of the name decides what an area becomes. Ambient and ordinary areas enter m_Areas and
// can be found by FindArea; forts and shadow-free areas only have their effect. A repeated name
// replaces the earlier rectangle.
void CGameEngineLevel::AddArea(const std::string& name, const SArea& rect, bool wholeLevel)
{
    if (StartsWithText(name, "ambient")) {
        m_Areas[name] = rect;
        // "ambient1_wind" gives "wind": seven letters and two more characters are cut. A shorter
        // name gives an empty sound name instead of an exception from substr.
        const std::string sound = name.size() > kAmbientNameStart ? name.substr(kAmbientNameStart) : std::string();
        Logger().Info("starte ambient %s\n", sound.c_str());
        if (m_LevelServices) {
            const int32_t r[4] = {rect.left, rect.top, rect.right, rect.bottom};
            m_LevelServices->StartAmbient(sound, r);
        }
    } else if (StartsWithText(name, "fort")) {
        // With wholeLevel set no fort is built, just as LoadNextWldSection then creates no objects
        // or patterns from the file.
        if (wholeLevel)
            return;
        const int32_t player =
            ColorNameToPlayer(name.size() > kFortColorStart ? name.substr(kFortColorStart) : std::string());
        if (player < 0 || !Game().GetHandleManager())
            return;
        const CPlayer* owner = Game().GetPlayer(player);
        // The fort is kept even if Build reports it incomplete. CreateLevelObject asks the entries
        // of this list whether an object is already one of their pieces, so the area must be read
        // before those objects.
        Game().m_LevelObjects.push_back(
            std::make_unique<CEnclosure>(rect, player, owner ? owner->GetNationID() : 0, *Game().GetHandleManager()));
        const bool built = Game().m_LevelObjects.back()->Build();
        Logger().Info("Festungsbereich %s: %zu Mauerteile f\xfcr Spieler %d%s\n", name.c_str(),
                      Game().m_LevelObjects.back()->GetPieces().size(), player, built ? "" : ", nicht vollst\xe4ndig");
    } else if (StartsWithText(name, "noshadow")) {
        // The far edges are stored one beyond the last cell: columns 3 to 5 become left 3 and
        // right 6. The rectangles in m_Areas keep their edges as read.
        m_NoShadowRects.push_back(SArea{rect.left, rect.top, rect.right + 1, rect.bottom + 1});
    } else {
        m_Areas[TrimWldLine(name)] = rect;
        // The permanent area views of the fog of war look their areas up by name.
        if (Game().GetHandleManager())
            Game().GetHandleManager()->World().DefineNamedArea(TrimWldLine(name), CellRect{rect.left, rect.top, rect.right, rect.bottom});
    }
}

void CGameEngineLevel::HandleAreaBlock(bool wholeLevel)
{
    ReadWldAreaBlock(m_WldFile,
                     [&](const std::string& name, const SArea& rect) { AddArea(name, rect, wholeLevel); });
}

bool CGameEngineLevel::ReadConfigBlock(CWldFile& file)
{
    return ReadWldConfigBlock(file, m_ConfigMap);
}

void CGameEngineLevel::HandleObjectBlock(const std::string& header)
{
    // The map holds the settings of one object at a time; without clearing it, values of the
    // previous block would carry over.
    m_ConfigMap.clear();
    SLevelObjectRecord record;
    std::string name;
    // The block is read even if the object is then skipped, so that the file stands behind it for
    // the next call.
    ReadWldObjectBlock(
        m_WldFile, header, record, name, [this](int32_t player) { return Game().GetHandleManager()->Services().GetPlayerColor(player); },
        m_ConfigMap);
    if (!m_HasTerrain) {
        Logger().Warning("%s: [OBJECT] vor [TERRAIN], \xfc" "bersprungen\n", m_WldFileName.c_str());
        return;
    }
    CreateLevelObject(record, name, Game().m_IsRandomMapGame);
}

// The checks run from cheap to final: a valid request, the start marker, a position, a fort that
// already holds the piece, a known type. A rejected object is skipped and the level goes on
// loading.
void CGameEngineLevel::CreateLevelObject(SLevelObjectRecord& record, const std::string& name, bool applyResources)
{
    CreateHandleRequest& request = record.m_Request;
    if (!(request.flags & CREATE_VALID)) {
        Logger().Warning("%s: [OBJECT] ohne OBJ_GUID, \xfc" "bersprungen\n", m_WldFileName.c_str());
        return;
    }
    // Runs before the start marker is handled. With a valid resource level it replaces the
    // settings read from the object's block.
    if (applyResources)
        Game().ApplyResourceConfig(request.guid);
    // A start marker never becomes an object itself; it only tells where the player's start
    // objects go. A seat without a player is passed over silently, and the warning appears only
    // when CreateStartUnits was called and refused.
    if (request.guid == PLAYER_START_MARKER_GUID) {
        const int32_t player = request.handleList;
        if (player >= 0 && player < MAX_PLAYERS && (request.flags & CREATE_HAS_POSITION) &&
            Game().m_Player[static_cast<size_t>(player)].GetType() != PLAYER_TYPE_NONE &&
            !Game().CreateStartUnits(Game().m_Player[static_cast<size_t>(player)].GetNationID(), player, request.position))
            Logger().Warning("%s: Startpunkt f\xfcr Spieler %d: keine Startobjekte f\xfcr Spieltyp %d\n",
                             m_WldFileName.c_str(), player, Game().GetGameType());
        return;
    }
    if (!(request.flags & CREATE_HAS_POSITION)) {
        Logger().Warning("%s: Objekt %d ohne OBJ_POSITION, \xfc" "bersprungen\n", m_WldFileName.c_str(), request.guid);
        return;
    }
    // A piece of a fort stands already.
    for (const std::unique_ptr<CEnclosure>& fort : Game().m_LevelObjects)
        if (fort->Contains(request))
            return;
    if (!Game().GetHandleManager()->GetTypeCatalog().GetHandleType(request.guid)) {
        Logger().Warning("%s: Objekt %d: GUID unbekannt, \xfc" "bersprungen\n", m_WldFileName.c_str(), request.guid);
        return;
    }
    CHandle* handle = Game().GetHandleManager()->CreateHandle(request, name);
    if (!handle) {
        Logger().Warning("%s: Objekt %d konnte nicht erstellt werden, \xfc" "bersprungen\n", m_WldFileName.c_str(),
                         request.guid);
        return;
    }
    // Only the HID is remembered, sorted by which of the two wall lists the object belongs to.
    if (record.m_StandOn == STAND_ON_WALL_FIRST)
        m_WallStartLists[0].push_back(handle->GetHID());
    else if (record.m_StandOn == STAND_ON_WALL_SECOND)
        m_WallStartLists[1].push_back(handle->GetHID());
}

void CGameEngineLevel::HandlePatternBlock(const std::string& header)
{
    SLevelPatternRecord record;
    // Read before the checks, so that a skipped pattern still leaves the file at the end of its
    // block.
    ReadWldPatternBlock(m_WldFile, header, record);
    // The level names a pattern only by GUID; the project catalogue supplies the file from which
    // it is built.
    const ProjectPatternEntry* entry = m_ProjectCatalog.GetPatternEntry(record.m_GUID);
    if (!entry) {
        Logger().Warning("%s: Muster %d ist im Projekt nicht bekannt, \xfc" "bersprungen\n", m_WldFileName.c_str(),
                         record.m_GUID);
        return;
    }
    if (!m_HasTerrain) {
        Logger().Warning("%s: [PATTERN] vor [TERRAIN], \xfc" "bersprungen\n", m_WldFileName.c_str());
        return;
    }
    // TODO: the entrance objects of level towers (PTN_ENTRANCE_GUID) come with the tower behaviour.
    Game().GetHandleManager()->Castle().CreateLevelPattern(record, entry->m_FileName);
}

void CGameEngineLevel::FinishWld(bool wholeLevel)
{
    // The end of the file has been reached. Closing it makes further calls of LoadNextWldSection
    // return -1.
    m_WldFile.Close();
    if (!m_HasTerrain) {
        FailLevel("kein [TERRAIN]");
        return;
    }
    // The regions of the path planes; a savegame builds them too, before its objects return.
    if (PathPlanner* planner = Game().GetHandleManager()->World().GetPathPlanner())
        planner->BuildPlanes(PATH_MASK_ALL);
    // Every level starts under a clear sky; a savegame sets its own weather after this.
    Game().SetWeather(0);
    // The trigger engines start only if the level's flow control could be added. With wholeLevel
    // set neither is done here.
    if (!wholeLevel && AddFlowControl(ReplaceExtension(m_WldFileName, ".abl")))
        StartTriggerEngines();
}

// Handles one line, or the whole block it opens, and returns the progress so that the caller can
// show it between calls. The end of the file and a refusal both give -1; m_LevelFailed tells them
// apart.
int32_t CGameEngineLevel::LoadNextWldSection(bool wholeLevel)
{
    if (m_LevelFailed || !m_WldFile.IsOpen())
        return -1;
    std::string raw;
    if (!m_WldFile.ReadLine(raw)) {
        FinishWld(wholeLevel);
        return -1;
    }
    // Comments go first, so that a keyword inside a comment does not open a block.
    const std::string line = CutWldComment(raw);
    // Most headers count wherever they stand in the line, while [AREA] and [CAMERA] must be the
    // entire line.
    auto contains = [&line](const char* keyword) { return line.find(keyword) != std::string::npos; };
    if (contains("LEVELFILE")) {
        // Name and version of the level file: not used.
    } else if (contains("[TERRAIN]")) {
        // Only the header is skipped. The lines below it come in with the next calls and pass
        // unnoticed unless they hold a keyword.
        if (m_HasTerrain)
            Logger().Warning("%s: zweites [TERRAIN], \xfc" "bersprungen\n", m_WldFileName.c_str());
        else
            SetUpTerrain(wholeLevel);
    } else if (line == "[AREA]") {
        HandleAreaBlock(wholeLevel);
    } else if (line == "[CAMERA]") {
        ReadWldCameraBlock(m_WldFile, m_Cameras);
    } else if (contains("[LIGHT]")) {
        ReadWldLightBlock(m_WldFile, Game().m_Light);
        // The objects' light also becomes the shadow light, so a [SHADOW] block takes effect only
        // if it follows [LIGHT]; a later [LIGHT] overwrites it.
        m_ShadowLight = Game().m_Light;
        m_LevelLight = Game().m_Light;
    } else if (contains("[SHADOW]")) {
        ReadWldShadowBlock(m_WldFile, m_ShadowLight);
    } else if (contains("[FOG]")) {
        ReadWldFogBlock(m_WldFile, m_Fog);
        if (Game().GetCamera())
            Game().GetCamera()->SetFog(m_Fog.m_Color, m_Fog.m_Start, m_Fog.m_End);
    } else if (contains("[OBJECT]") && !wholeLevel) {
        // With wholeLevel set, header and contents match no branch and are passed over line by
        // line.
        HandleObjectBlock(line);
    } else if (contains("[PATTERN]") && !wholeLevel) {
        HandlePatternBlock(line);
    }
    // The handlers return nothing and report a refusal only through this flag.
    if (m_LevelFailed)
        return -1;
    return m_WldFile.GetProgress();
}

// Turns the template file into one list per area: the first entry holds the area's extent, the
// following ones its objects and patterns in cells relative to the area. An area must come before
// its contents, since only areas read so far are searched. If the file cannot be opened the lists
// stay empty.
bool CGameEngineLevel::ReadCastleTemplates(const std::string& path)
{
    m_CastleAreaCount = 0;
    m_CastleAreaLists.clear();
    CWldFile file;
    if (!file.Open(path))
        return false;
    // Runs parallel to m_CastleAreaLists: the index found here is also the index of the list, so
    // both must grow together.
    std::vector<SArea> rects;
    // All four edges belong to the area. Where areas overlap, the one read first gets the object.
    auto containing = [&rects](int32_t x, int32_t z) -> int32_t {
        for (size_t i = 0; i < rects.size(); ++i)
            if (x >= rects[i].left && x <= rects[i].right && z >= rects[i].top && z <= rects[i].bottom)
                return static_cast<int32_t>(i);
        return -1;
    };
    // Cell of a world position; false for positions no int holds.
    auto cellOf = [](const Vector3& p, int32_t& x, int32_t& z) {
        // Position 300 divided by 128 gives 2.34 and so cell 2, as the cast below cuts off the
        // fraction.
        const float cx = p.x / kCastleCellSize, cz = p.z / kCastleCellSize;
        // Written as a negation so that a NaN fails too, because comparisons with it are false.
        // Converting a float that no int can hold is undefined, hence the limit before the casts.
        if (!(std::fabs(cx) < 1.0e9f && std::fabs(cz) < 1.0e9f))
            return false;
        x = static_cast<int32_t>(cx);
        z = static_cast<int32_t>(cz);
        return true;
    };
    std::string raw;
    while (file.ReadLine(raw)) {
        const std::string line = CutWldComment(raw);
        if (line == "[AREA]") {
            bool haveRect = false;
            SArea rect;
            ReadWldAreaBlock(file, [&](const std::string&, const SArea& r) {
                // If the block yields several areas, the last one counts.
                rect = r;
                haveRect = true;
            });
            if (!haveRect)
                continue;
            // The surplus area enters neither list, so objects lying only in it find no area and
            // are dropped as well.
            if (m_CastleAreaCount >= CASTLE_AREA_LIST_COUNT) {
                Logger().Warning("%s: mehr als %d Burgbereiche, Bereich \xfc" "bersprungen\n", path.c_str(),
                                 CASTLE_AREA_LIST_COUNT);
                continue;
            }
            rects.push_back(rect);
            SCastleAreaEntry extent;
            // The extent is the distance between the edges, not the number of cells: rows 3 to 7
            // give 4.
            extent.m_Row = rect.bottom - rect.top;
            extent.m_Column = rect.right - rect.left;
            m_CastleAreaLists.push_back({extent});
            ++m_CastleAreaCount;
        } else if (line.find("[OBJECT]") != std::string::npos) {
            SLevelObjectRecord record;
            std::string name;
            std::map<GUID, int32_t> ignored;
            // Only the position matters here, so colours are answered with 0 and the settings land
            // in a map that is thrown away.
            ReadWldObjectBlock(file, line, record, name, [](int32_t) { return 0; }, ignored);
            int32_t x = 0, z = 0;
            if (!(record.m_Request.flags & CREATE_HAS_POSITION) || !cellOf(record.m_Request.position, x, z))
                continue;
            const int32_t area = containing(x, z);
            if (area < 0)
                continue;
            SCastleAreaEntry entry;
            // Rows count upwards from the bottom edge and columns from the left: with bottom 20
            // and left 5, cell (8, 17) becomes row 3, column 3.
            entry.m_Row = rects[area].bottom - z;
            entry.m_Column = x - rects[area].left;
            m_CastleAreaLists[area].push_back(entry);
        } else if (line.find("[PATTERN]") != std::string::npos) {
            SLevelPatternRecord record;
            ReadWldPatternBlock(file, line, record);
            int32_t x = 0, z = 0;
            if (!(record.m_Flags & CREATE_HAS_POSITION) || !cellOf(record.m_Position, x, z))
                continue;
            const int32_t area = containing(x, z);
            if (area < 0)
                continue;
            SCastleAreaEntry entry;
            entry.m_GUID = record.m_GUID;
            // The entry's word holds the turn as a float: radians do not survive a cut to whole numbers.
            const float turn = std::isfinite(record.m_YRot) ? record.m_YRot : 0.0f;
            // The bits are copied unchanged, so a reader must copy them back into a float; a plain
            // conversion would give a meaningless number. A turn that is not finite was replaced
            // by 0 above.
            std::memcpy(&entry.m_YRot, &turn, sizeof entry.m_YRot);
            // Patterns are placed on the coarser castle grid, so the cell distance is divided and
            // the remainder dropped. The object entries above keep single cells.
            entry.m_Row = (rects[area].bottom - z) / CASTLE_GRID_CELLS;
            entry.m_Column = (x - rects[area].left) / CASTLE_GRID_CELLS;
            entry.m_TowerGUID = record.m_TowerGUID;
            entry.m_TowerType = record.m_TowerType;
            entry.m_EntranceIndex = record.m_EntranceIndex;
            m_CastleAreaLists[area].push_back(entry);
        }
    }
    return true;
}

// Begins with fresh start objects, so loading another level does not add to the previous one's
// entries. The result speaks only for the default objects, not for the resource configuration.
bool CGameEngineKIServices::LoadDefaultsUnits()
{
    *Game().m_StartObjects = CStartObjects();
    Game().m_StartObjects->ReadResourceConfig(kResourceConfig);
    // The file names nations in words; the callback turns them into their drop-down values, for
    // which the lists must have been read.
    return Game().m_StartObjects->LoadDefaultsUnits(kDefaultObjects, [this](std::string& name) {
        return Game().GetHandleManager()->DropDowns().TranslateDropDownValue(kNationDropDown, name);
    });
}

// False means that there is no table for this nation or game type, as for a single-player level
// with type -1. Single objects that fail are only logged and the result stays true.
bool CGameEngineKIServices::CreateStartUnits(int32_t nation, int32_t player, const Vector3& position)
{
    if (nation < 0 || nation >= START_OBJECT_NATIONS || Game().GetGameType() < 0 || Game().GetGameType() >= START_OBJECT_GAME_TYPES)
        return false;
    const float cellX = static_cast<float>(Game().GetHandleManager()->GetTileSize(0));
    const float cellZ = static_cast<float>(Game().GetHandleManager()->GetTileSize(2));
    for (const DefaultObjectEntry& entry : Game().m_StartObjects->DefaultObjects(Game().GetGameType(), nation)) {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN | CREATE_HAS_COLOR |
                        CREATE_COUNTS_FOR_PLAYER2;
        request.guid = entry.guid;
        request.handleList = player;
        request.color = Game().GetHandleManager()->Services().GetPlayerColor(player);
        // Table offsets are in cells from the start point: column 2 with tiles of 128 units lies
        // 256 units along x. The height is taken over from the start point.
        request.position = Vector3(position.x + static_cast<float>(entry.column) * cellX, position.y,
                                   position.z + static_cast<float>(entry.row) * cellZ);
        if (!Game().GetHandleManager()->GetTypeCatalog().GetHandleType(entry.guid)) {
            Logger().Warning("Startobjekt %d: GUID unbekannt, \xfc" "bersprungen\n", entry.guid);
            continue;
        }
        // Units have no footprint and keep their place; buildings go onto the building grid.
        SnapBuildingPosition(entry.guid, request.position, 0.0f);
        if (!Game().GetHandleManager()->CreateHandle(request, std::string()))
            Logger().Warning("Startobjekt %d f\xfcr Spieler %d konnte nicht erstellt werden\n", entry.guid, player);
    }
    return true;
}

// Replaces the settings of the current object with the configured amount for the game's resource
// level. A level outside the table leaves them alone; a valid one clears them even when the GUID
// has no entry.
void CGameEngineKIServices::ApplyResourceConfig(GUID guid)
{
    if (Game().m_ResourceLevel < 0 || Game().m_ResourceLevel >= RESOURCE_LEVELS)
        return;
    Game().m_ConfigMap.clear();
    const ResourceConfigRecord* record = Game().m_StartObjects->FindResourceConfig(guid);
    if (!record)
        return;
    // Each record holds one value per resource level, so level 1 takes the second. The range check
    // at the top keeps the index inside the array.
    const int32_t value = record->values[static_cast<size_t>(Game().m_ResourceLevel)];
    Game().m_ConfigMap[record->configGuid] = value;
    Logger().Info("setze resourcen f\xfcr GUID %d LVLVAL %d VALUE %d\n", guid, record->configGuid, value);
}

// On an ordinary map level 0 changes nothing and the players keep what they have. A generated map
// applies level 0 too, since its resources always come from the configuration.
void CGameEngineKIServices::ApplyStartResources()
{
    if ((!Game().m_IsRandomMapGame && Game().m_ResourceLevel <= 0) || Game().m_ResourceLevel < 0 || Game().m_ResourceLevel >= RESOURCE_LEVELS)
        return;
    Logger().Info("Startressourcen der Stufe %d f\xfcr alle Spieler\n", Game().m_ResourceLevel);
    // All eight player records are filled, whether or not the seat is taken; the spare ninth is
    // left out.
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        for (const ResourceConfigRecord& record : Game().m_StartObjects->ResourceConfigList())
            Game().m_Player[static_cast<size_t>(i)].SetResource(record.configGuid,
                                                         record.values[static_cast<size_t>(Game().m_ResourceLevel)]);
}
