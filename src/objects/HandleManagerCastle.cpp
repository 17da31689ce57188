// The handle manager's castle lots, their set-up and the local player's castle build mode, the
// receiver of the castle planning commands, and the siege-engine rule of the building placement.
#include "objects/HandleManagerCastle.h"

#include "objects/HandleManager.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/GameServices.h"
#include "game/LevelRecords.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "objects/TickServices.h"
#include "world/CastlePlanner.h"
#include "world/CastleTemplates.h"
#include "world/HeightMap.h"
#include "world/Pattern.h"
#include "world/PatternDef.h"
#include "world/PatternEntrance.h"
#include "world/PatternObjectDef.h"
#include "world/SectorGrid.h"
#include "world/TerrainHeights.h"
#include "world/WallLineTools.h"
#include "world/Area.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {
// An enemy siege engine forbids building within this many cells.
constexpr Fixed kSiegeEngineRange = 3 * 4096;
constexpr int32_t kSiegeEngineTypeCode = 0x80002e;
} // namespace

// m_Tools starts out pointing at the tools this object owns, so m_WallLineTools has to be
// initialised before it, which depends on their order in the class.
CHandleManagerCastle::CHandleManagerCastle(CHandleManager& manager)
    : m_Manager(manager), m_WallLineTools(std::make_unique<CWallLineTools>(manager)), m_Tools(m_WallLineTools.get())
{
    // Lot changes are just marked when they happen and carried out by this tick service. The
    // lambda captures nothing and finds this part again through the manager it is given.
    manager.Tick().SetTickService(TICKSERVICE_LOT_HANDOVER,
                                  [](CHandleManager& hm, int32_t) { hm.Castle().ProcessLotHandOver(); });
}

CHandleManagerCastle::~CHandleManagerCastle() = default;

// Borrows the given tools without owning them, so they must outlive their use here. Null brings
// back the built-in wall line tools, which keeps m_Tools from becoming null.
void CHandleManagerCastle::SetTools(ICastleTools* tools) { m_Tools = tools ? tools : m_WallLineTools.get(); }

// The position is in fixed-point cells, 4096 to the cell. Without an initialised sector grid the
// answer is false, so the rule then forbids nothing.
bool CHandleManagerCastle::IsEnemySiegeEngineNear(int32_t list, Fixed cellX, Fixed cellZ) const
{
    const CSectorGrid* grid = m_Manager.GetSectorGrid();
    if (!grid || !grid->IsInitialized())
        return false;
    MatchRule rule;
    rule.m_Mode = MM_HL_ENEMYLIST | MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
    rule.m_PropertyId = PROPERTY_SIEGE_ENGINE;
    rule.m_MatchCode = kSiegeEngineTypeCode;
    return grid->FindNearest(CPoint2D(cellX, cellZ), rule, kSiegeEngineRange, list, -1) != nullptr;
}

namespace {
// The lots' colours by slot, as the level's area names spell them.
constexpr const char* kLotColours[CASTLE_LOT_SLOTS] = {"yellow", "blue", "green", "red",
                                                       "purple", "pink", "orange", "cyan"};
// The area names carry two digits, so 99 is the highest number that fits the pattern.
constexpr int32_t kMaxLotAreas = 99;
// The toolbar's sections while the build mode runs and after it.
constexpr int32_t kToolbarSetMode = 0x122;
constexpr int32_t kPatternSections = 0x181;
constexpr int32_t kNoSelectionSections = 0x141;

// Shrinks an inclusive rectangle to whole castle cells on multiples of 3 (C++ remainders keep
// the sign of the dividend, so an edge 1 or 2 cells left of 0 moves out to -3).
SArea AlignToCastleCells(SArea r)
{
    // Doubling the remainder gives the distance up to the next multiple of 3: for 4 it is 1 * 2 %
    // 3 = 2, for 5 it is 2 * 2 % 3 = 1, and both end at 6.
    r.left += ((r.left % CASTLE_CELL_SIDE) * 2) % CASTLE_CELL_SIDE;
    r.top += ((r.top % CASTLE_CELL_SIDE) * 2) % CASTLE_CELL_SIDE;
    // The inclusive right edge must lie just before a multiple of 3: 10 loses 11 % 3 = 2 and
    // becomes 8. A narrow area can vanish: 4 to 5 becomes 6 to 5, which is 0 cells wide.
    r.right -= (r.right + 1) % CASTLE_CELL_SIDE;
    r.bottom -= (r.bottom + 1) % CASTLE_CELL_SIDE;
    return r;
}
} // namespace

// Builds a lot from the level's named areas: their common bounding box gives the planner's grid,
// and a mask then cuts it down to the areas themselves. The slot number serves as player number
// too, so a lot starts out owned by the player of its slot. False means no such player, no area,
// or less than one whole castle cell.
bool CHandleManagerCastle::SetupLot(int32_t slot)
{
    CGameEngine* game = m_Manager.GetGameEngine();
    if (slot < 0 || slot >= CASTLE_LOT_SLOTS || !game || !game->GetPlayer(slot))
        return false;
    std::vector<SArea> areas;
    char name[64];
    for (int32_t n = 1; n <= kMaxLotAreas; ++n) {
        std::snprintf(name, sizeof(name), "buildinglot%s%02d", kLotColours[slot], n);
        // Numbering starts at 01 and must have no gaps: if 03 is missing, 04 and later are not
        // looked at.
        const SArea* area = game->FindArea(name);
        if (!area)
            break;
        areas.push_back(*area);
    }
    if (areas.empty())
        return false;
    SArea all = areas.front();
    for (const SArea& a : areas) {
        all.left = std::min(all.left, a.left);
        all.top = std::min(all.top, a.top);
        all.right = std::max(all.right, a.right);
        all.bottom = std::max(all.bottom, a.bottom);
    }
    all = AlignToCastleCells(all);
    // The edges are inclusive, hence the + 1: a box from 6 to 14 has 9 map cells and so 3 castle
    // cells.
    const int32_t rows = (all.bottom - all.top + 1) / CASTLE_CELL_SIDE;
    const int32_t columns = (all.right - all.left + 1) / CASTLE_CELL_SIDE;
    CCastleLots& lots = m_Lots;
    // The origin handed over is the left edge and the line just below the box. Castle rows count
    // from there towards smaller z, so row 0 is the bottom one.
    if (rows < 1 || columns < 1 || !lots.SetupLot(slot, slot, all.left, all.bottom + 1, rows, columns))
        return false;
    lots.GetLot(slot)->planner->SetEngine(&m_PatternEngine);
    AddNationTemplates(*lots.GetLot(slot)->planner, m_PatternEngine, game->GetPlayer(slot)->GetNationID());
    // Only the cells of the areas belong to the lot, not every cell of their bounding box.
    CastleLot& lot = *lots.GetLot(slot);
    for (int32_t y = 0; y < lot.mask.GetYSize(); ++y)
        for (int32_t x = 0; x < lot.mask.GetXSize(); ++x)
            lot.mask.SetBit(x, y, false);
    for (const SArea& a : areas) {
        // The mask counts from the box's left top corner. The box was shrunk before, so an area
        // may stick out of it: left 4 in a box starting at 6 gives -2, which aligns to -3, and the
        // loops below clamp it to 0.
        const SArea r = AlignToCastleCells({a.left - all.left, a.top - all.top, a.right - all.left, a.bottom - all.top});
        for (int32_t y = std::max(r.top, 0); y <= std::min(r.bottom, lot.mask.GetYSize() - 1); ++y)
            for (int32_t x = std::max(r.left, 0); x <= std::min(r.right, lot.mask.GetXSize() - 1); ++x)
                lot.mask.SetBit(x, y, true);
    }
    // Cells of the bounding box outside the areas are neither free nor pieces: no line passes.
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column) {
            // The left bottom map cell of a castle cell is asked for all nine, which works because
            // the areas were filled in as whole castle cells.
            const int32_t x = all.left + CASTLE_CELL_SIDE * column, z = all.bottom - CASTLE_CELL_SIDE * row;
            if (!lots.LotContains(slot, x, z))
                lot.planner->SetCellValue(row, column, PATTERN_LOT_OUTSIDE);
        }
    for (int32_t z = all.top; z <= all.bottom; ++z)
        for (int32_t x = all.left; x <= all.right; ++x)
            lot.planner->MarkMapCell(x, z, m_Manager.Costs().GetBuildingGridCell(x, z));
    // New walls stand at the height of the lot's centre, from the simulation's own height map:
    // the drawn terrain's ground answers apart from a headless game's, and the planner is saved.
    if (const CHeightMap* heights = m_Manager.World().GetHeightMap()) {
        const int32_t tileX = m_Manager.GetTileSize(0), tileZ = m_Manager.GetTileSize(2);
        // The centre is worked out in world units and divided back to a map cell below. With a
        // tile size of 10, left 6 and 3 columns it is 60 + 45 = 105, so cell 10, the middle of 6
        // to 14.
        const int32_t cx = all.left * tileX + tileX * CASTLE_CELL_SIDE * columns / 2;
        const int32_t cz = (all.bottom + 1) * tileZ - tileZ * CASTLE_CELL_SIDE * rows / 2;
        const Fixed height = heights->GetTerrainHeight(cx / std::max(tileX, 1), cz / std::max(tileZ, 1));
        lot.planner->SetHeight0(FixedToFloat(height) * static_cast<float>(m_Manager.GetTileSize(1)));
    }
    Logger().Info("Bauplatz %d: %d x %d Burgfelder ab %d/%d\n", slot, columns, rows, all.left, all.bottom + 1);
    return true;
}

// Runs once until the initialised flag is reset, so callers such as CreateLevelPattern may call it
// whenever they need the lots. Slots without an active player are cleared and get no planner,
// which the other methods take as no usable lot.
void CHandleManagerCastle::InitPlanners()
{
    CCastleLots& lots = m_Lots;
    CGameEngine* game = m_Manager.GetGameEngine();
    if (lots.IsLineToolInitialized())
        return;
    lots.SetLineToolInitialized(true);
    lots.SetLineToolMode(LINETOOL_OFF);
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        lots.ClearLot(slot);
        const CPlayer* player = game ? game->GetPlayer(slot) : nullptr;
        if (player && player->IsPlayerActive())
            SetupLot(slot);
    }
}

// Puts a wall piece of the level on its player's lot: load the pattern, give it its state, place
// it in the planner, then create the object that stands for it. The result tells whether the
// pattern was placed; it stays true when the wall object or the tower could not be made.
bool CHandleManagerCastle::CreateLevelPattern(const SLevelPatternRecord& record, const std::string& fileName)
{
    if (fileName.empty())
        return false;
    InitPlanners();
    CastleLot* lot = m_Lots.GetLot(record.m_Player);
    if (!lot || !lot->planner) {
        Logger().Warning("Muster %d: Farbe %d hat keinen Bauplatz, \xfc" "bersprungen\n", record.m_GUID, record.m_Color);
        return false;
    }
    CCastlePlanner& planner = *lot->planner;
    const int32_t pid = m_PatternEngine.LoadPattern(fileName, false);
    CPattern* pattern = m_PatternEngine.FindPattern(pid);
    if (!pattern)
        return false;
    pattern->m_GUID = record.m_GUID;
    pattern->m_Nation = planner.GetNation();
    pattern->SetTransform(record.m_Position, Vector3(0.0f, record.m_YRot, 0.0f));
    // -1 in the record means the level sets no stage, and the pattern keeps the one it was loaded
    // with. The tower fields below use -1 in the same way.
    if (record.m_UpgradeLevel != -1)
        pattern->SetUpgradeStage(record.m_UpgradeLevel);
    for (size_t i = 0; i < record.m_DemolitionLevels.size(); ++i)
        pattern->SetPieceDemolitionStage(static_cast<int32_t>(i), record.m_DemolitionLevels[i]);
    if (!planner.PlacePattern(pid, true)) {
        Logger().Warning("Muster %d bei %.0f/%.0f liegt nicht auf dem Bauplatz %d, \xfc" "bersprungen\n", record.m_GUID,
                         static_cast<double>(record.m_Position.x), static_cast<double>(record.m_Position.z),
                         record.m_Player);
        // The pattern engine already holds the loaded pattern, so a refused one has to be deleted
        // there again or it would stay behind without a place.
        m_PatternEngine.DeletePattern(pid);
        return false;
    }
    planner.Backup();
    CreateHandleRequest request;
    request.flags = record.m_Flags | CREATE_LIST_CHOSEN;
    request.handleList = record.m_Player;
    request.patternPID = pid;
    CHandle* wall = m_Manager.CreateHandle(request, record.m_Name);
    if (!wall) {
        Logger().Warning("Muster %d: kein Objekt f\xfcr die Mauer\n", record.m_GUID);
        return true;
    }
    // The pattern refers to its object by HID. TrackTool and ProcessLotHandOver find the wall
    // through this number, and 0 counts there as no object.
    pattern->m_HID = static_cast<int32_t>(wall->GetHID());
    // Height 0 left to build: the wall stands finished.
    wall->SendMessage(CMessageBlock(PMSG_PATTERN_RISE, {0}));
    if (CHeightMap* heights = m_Manager.World().GetHeightMap())
        heights->RegisterHandle(*wall, true);
    Logger().Info("Muster %d steht auf Burgfeld %d/%d von Bauplatz %d\n", record.m_GUID, pattern->m_row, pattern->m_col,
                  record.m_Player);
    if (record.m_TowerType != -1)
        CreateLevelTower(record, *pattern);
    return true;
}

// Adds the record's tower, and stairs if it names any, to a placed pattern. A failure is logged or
// passed over and leaves the wall standing.
void CHandleManagerCastle::CreateLevelTower(const SLevelPatternRecord& record, CPattern& pattern)
{
    // The slot of the type whose reference point lies nearest to the pattern's middle.
    const CPatternDef* def = pattern.GetDef();
    int32_t slot = -1;
    float nearest = 0.0f;
    for (int32_t i = 0; def && i < def->GetTowerSlotCount(record.m_TowerType); ++i) {
        const PatternTowerSlot* item = def->FindTowerSlot(record.m_TowerType, i);
        const float d = item ? item->m_Ref.x * item->m_Ref.x + item->m_Ref.y * item->m_Ref.y + item->m_Ref.z * item->m_Ref.z
                             : 0.0f;
        // Squared distances are enough for comparing. A slot without an item is skipped although
        // its d is 0, and on a tie the lower index stays: distances 9, 4, 4 choose slot 1.
        if (item && (slot < 0 || d < nearest)) {
            slot = i;
            nearest = d;
        }
    }
    const int32_t tid = slot < 0 ? 0 : pattern.CreateTower(slot, record.m_TowerType, -1);
    CPatternEntrance* tower = m_PatternEngine.FindTower(tid);
    if (!tower || !tower->GetTowerObject() || !tower->GetTowerItem()) {
        Logger().Warning("Muster %d: kein Turm der Art %d\n", record.m_GUID, record.m_TowerType);
        return;
    }
    if (record.m_TowerDemolitionLevel != -1)
        tower->SetObjectDemolitionStage(record.m_TowerDemolitionLevel);
    // The tower takes over the wall's flags except the one for creation from a pattern, since its
    // request names a tower id and no pattern.
    CHandle* object = CreateTowerObject(pattern, tid, record.m_TowerGUID, record.m_Player, record.m_Flags & ~CREATE_FROM_PATTERN);
    if (!object) {
        Logger().Warning("Muster %d: kein Objekt f\xfcr den Turm %d\n", record.m_GUID, record.m_TowerGUID);
        // The tower part was created in the pattern before its object, so it is taken out again;
        // otherwise the pattern would keep a tower that no object stands for.
        pattern.RemoveTower();
        return;
    }
    Logger().Info("Turm %d steht auf Burgfeld %d/%d von Bauplatz %d\n", record.m_TowerGUID, pattern.m_row, pattern.m_col,
                  record.m_Player);
    // The stairs the level names stand finished with their tower.
    if (record.m_EntranceIndex < 0 || !tower->SetEntrance(record.m_EntranceIndex, 0) || !tower->GetEntranceObject())
        return;
    // SetEntrance was called with HID 0 just to bring the entrance into being, because its matrix
    // tells where the stairs object goes. The fourth row of the matrix holds the position.
    const Matrix4& at = tower->GetEntranceObject()->GetMatrix();
    CreateHandleRequest stairs;
    stairs.flags = CREATE_LIST_CHOSEN | CREATE_HAS_YROT | CREATE_HAS_POSITION | CREATE_VALID;
    const CGameEngine* game = m_Manager.GetGameEngine();
    // The level's own GUID comes first. Without one, the last three digits of the common entrance
    // GUID are turned into the player's variant, and without a game the common GUID is used as it
    // is.
    stairs.guid = record.m_EntranceGUID != -1 ? record.m_EntranceGUID
                  : game                      ? game->GetNationGuid(record.m_Player, WALL_ENTRANCE_GUID % 1000)
                                              : WALL_ENTRANCE_GUID;
    stairs.handleList = record.m_Player;
    stairs.position = Vector3(at.m[3][0], at.m[3][1], at.m[3][2]);
    stairs.yRot = pattern.m_Rot.y + tower->GetTowerItem()->m_Entrances[static_cast<size_t>(record.m_EntranceIndex)].m_Rot.y;
    if (CHandle* entrance = m_Manager.CreateHandle(stairs, "")) {
        entrance->SendMessage(CMessageBlock(PMSG_TOWER_SET_PID, {pattern.m_PID}));
        // The second call ties the entrance to the object now that its HID is known.
        tower->SetEntrance(record.m_EntranceIndex, static_cast<int32_t>(entrance->GetHID()));
    }
}

// Creates the world object for a tower that the pattern engine already holds, and links the two by
// GUID and HID. On failure it returns null and leaves the tower itself alone, so removing it is
// the caller's job, as CreateLevelTower does.
CHandle* CHandleManagerCastle::CreateTowerObject(CPattern& pattern, int32_t tid, GUID guid, int32_t player, uint32_t flags)
{
    CPatternEntrance* tower = m_PatternEngine.FindTower(tid);
    if (!tower || !tower->GetTowerObject() || !tower->GetTowerItem())
        return nullptr;
    const Matrix4& world = tower->GetTowerObject()->GetMatrix();
    CreateHandleRequest request;
    request.flags = flags | CREATE_TOWER | CREATE_HAS_YROT | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN | CREATE_VALID;
    request.guid = guid;
    request.handleList = player;
    request.position = Vector3(world.m[3][0], world.m[3][1], world.m[3][2]);
    // The item's rotation is relative to its pattern, so the two angles add up.
    request.yRot = pattern.m_Rot.y + tower->GetTowerItem()->m_Rot.y;
    request.towerId = tid;
    CHandle* object = m_Manager.CreateHandle(request, "");
    if (!object)
        return nullptr;
    tower->m_GUID = guid;
    tower->m_HID = static_cast<int32_t>(object->GetHID());
    object->SendMessage(CMessageBlock(PMSG_TOWER_SET_PID, {pattern.m_PID}));
    if (CHeightMap* heights = m_Manager.World().GetHeightMap())
        heights->RegisterHandle(*object, true);
    return object;
}

// Finds the player's lots by number, n counting from 0, starting at the player's own slot and
// wrapping round. Returns -1 if the player has fewer lots with a planner.
int32_t CHandleManagerCastle::FindNthPlayerSlot(int32_t player, int32_t n) const
{
    const CCastleLots& lots = m_Lots;
    for (int32_t i = 0; i < CASTLE_LOT_SLOTS; ++i) {
        // The second remainder keeps a negative player in range: with 8 slots, -1 gives -1 + 8 =
        // 7.
        const int32_t slot = ((player + i) % CASTLE_LOT_SLOTS + CASTLE_LOT_SLOTS) % CASTLE_LOT_SLOTS;
        const CastleLot& lot = *lots.GetLot(slot);
        // n goes down just for lots that pass the first two tests. If player 2 owns slots 2 and 5
        // and n is 1, slot 2 uses up the 1 and slot 5 is returned.
        if (lot.owner == player && lot.planner && n-- == 0)
            return slot;
    }
    return -1;
}

// Switches the local player's planning on a lot on or off. The line tool mode is the slot number
// itself while planning runs, which is what TrackTool compares with. A lot of another owner, or
// one without a planner, switches the mode off whatever was asked.
void CHandleManagerCastle::SetBuildMode(int32_t slot, bool on)
{
    CCastleLots& lots = m_Lots;
    const CastleLot* lot = lots.GetLot(slot);
    if (!lot)
        return;
    if (lot->owner != m_Manager.GetLocalPlayer() || !lot->planner) {
        lots.SetLineToolMode(LINETOOL_OFF);
        return;
    }
    const int32_t old = lots.GetLineToolMode();
    lots.SetLineToolMode(on ? slot : LINETOOL_OFF);
    // Forgets the last cell under the tool, so GetToolCell reports none after the mode ends.
    if (!on)
        m_ToolCell = {-1, -1};
    // Toolbar and fog are refreshed on a real change alone; going from one lot directly to another
    // counts as one.
    if (lots.GetLineToolMode() != old) {
        m_Manager.GetEconomy().Feedback().SendToolbarMessage(
            {kToolbarSetMode, 1, on ? kPatternSections : kNoSelectionSections});
        m_Manager.FogDisplay().UpdateFogDisplay(true);
    }
    CGameEngine* game = m_Manager.GetGameEngine();
    IGameCamera* camera = game ? game->GetCamera() : nullptr;
    if (!on || !camera)
        return;
    // The view goes to the lot unless it already looks at it.
    const CCastlePlanner& planner = *lot->planner;
    const Vector3 at = camera->GetLookAt();
    int32_t row = 0, column = 0;
    const int32_t tileX = m_Manager.GetTileSize(0), tileZ = m_Manager.GetTileSize(2);
    planner.MapCellToCastleCell(int32_t(at.x) / std::max(tileX, 1), int32_t(at.z) / std::max(tileZ, 1), row, column);
    if (!planner.IsValidCell(row, column)) {
        const float cx = float(planner.GetBuildingArea().left + planner.GetBuildingArea().right) / 2.0f;
        const float cz = float(planner.GetBuildingArea().top + planner.GetBuildingArea().bottom) / 2.0f;
        game->MoveCameraTo(cx * float(tileX), cz * float(tileZ));
    }
}

// Tells whether the tool may be used at a world position. As soon as the position falls on a valid
// castle cell, x and z move to its middle and the cell is remembered, even if the answer is then
// false, so the marker can still be shown there.
bool CHandleManagerCastle::TrackTool(int32_t slot, int32_t& x, int32_t& z, int32_t type)
{
    const CCastleLots& lots = m_Lots;
    const CastleLot* lot = lots.GetLot(slot);
    // Cleared before the checks, so that an early return leaves no cell of an earlier call for
    // GetToolCell.
    m_ToolCell = {-1, -1};
    if (!lot || !lot->planner || slot != lots.GetLineToolMode() || lot->owner != m_Manager.GetLocalPlayer())
        return false;
    const int32_t tileX = std::max(m_Manager.GetTileSize(0), 1), tileZ = std::max(m_Manager.GetTileSize(2), 1);
    const CCastlePlanner& planner = *lot->planner;
    CastleCell cell;
    planner.MapCellToCastleCell(x / tileX, z / tileZ, cell.row, cell.column);
    if (!planner.IsValidCell(cell.row, cell.column))
        return false;
    // The point is used as a pair: x holds the row and y the column. GetToolCell reads it back in
    // that order.
    m_ToolCell = {cell.row, cell.column};
    // The marker sits on the middle of the castle cell.
    x = (planner.GetBuildingArea().left + CASTLE_CELL_SIDE * cell.column) * tileX + CASTLE_CELL_SIDE * tileX / 2;
    // Rows run from the bottom edge towards smaller z, so the half cell is subtracted here where x
    // adds it. With tile size 10, bottom 15 and row 1 this gives 120 - 15 = 105.
    z = (planner.GetBuildingArea().bottom - CASTLE_CELL_SIDE * cell.row) * tileZ - CASTLE_CELL_SIDE * tileZ / 2;
    if (type == WALL_TOOL_LINE)
        return MayPlanWallCell(m_Manager, slot, cell);
    if (type == WALL_TOOL_GATE)
        return planner.GetClickListCount() == 0 && MayPlanWallCell(m_Manager, slot, cell);
    if (type == WALL_TOOL_TOWER0 || type == WALL_TOOL_TOWER1) {
        // A standing wall without a tower on it or beside it.
        const CPattern* pattern = m_PatternEngine.FindPattern(planner.GetMatrixCell(cell.row, cell.column));
        CHandle* wall = pattern && pattern->m_HID != 0 ? m_Manager.GetHandle(HID(pattern->m_HID), false) : nullptr;
        return wall && pattern->m_TID == 0 && !planner.HasTowerAround(cell.row, cell.column) &&
               wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) == 0;
    }
    const CPattern* pattern = m_PatternEngine.FindPattern(planner.GetMatrixCell(cell.row, cell.column));
    CHandle* wall = pattern && pattern->m_HID != 0 ? m_Manager.GetHandle(HID(pattern->m_HID), false) : nullptr;
    // The rise message answers with the height still to build, so 0 means a finished wall. A
    // missing wall counts as not standing.
    const bool standing = wall && wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) == 0;
    if (std::find(std::begin(WALL_TOOL_CORNERS), std::end(WALL_TOOL_CORNERS), type) != std::end(WALL_TOOL_CORNERS))
        return standing && planner.CanReplaceKind(cell.row, cell.column, 1);
    // The stairs of a tower standing or planned there.
    if (type == WALL_TOOL_ENTRANCE)
        return standing && pattern->m_TID != 0;
    return false;
}

bool CHandleManagerCastle::GetToolCell(int32_t& row, int32_t& column) const
{
    row = m_ToolCell.x;
    column = m_ToolCell.y;
    return row >= 0;
}

namespace {
// The main building of a lot, and the buildings a captured lot loses.
constexpr int32_t kLotMainBuildingCode = 0x10003803;
constexpr int32_t kLotBuildingCode = 0x10000003;
// A captured lot's old buildings go this many cells around it too.
constexpr int32_t kCapturedLotMargin = 2;

// The lot's map cells as an inclusive rectangle. originZ is the line just below the lot, so origin
// 6/15 with 3 rows and 3 columns gives 6 to 14 both ways. The lot must have a planner; both
// callers check that first.
CellRect LotRect(const CastleLot& lot)
{
    const int32_t rows = lot.planner->GetRows(), columns = lot.planner->GetColumns();
    return {lot.originX, lot.originZ - CASTLE_CELL_SIDE * rows, lot.originX + CASTLE_CELL_SIDE * columns - 1,
            lot.originZ - 1};
}
} // namespace

// Hands a lot over peacefully. The main building changes sides at once, while the lot and its
// walls are marked for ProcessLotHandOver. The receiver must have a lot with a planner too,
// otherwise nothing happens.
void CHandleManagerCastle::TransferLot(int32_t slot, int32_t player)
{
    CastleLot* lot = m_Lots.GetLot(slot);
    const CastleLot* target = m_Lots.GetLot(player);
    if (!lot || !lot->planner || !target || !target->planner)
        return;
    MatchRule rule;
    rule.m_Mode = MM_CHECKHANDLETYPE | MM_CHECKHANDLETYPE_ANDMODE;
    rule.m_MatchCode = kLotMainBuildingCode;
    std::vector<CHandle*> found;
    const int32_t from = lot->owner;
    if (from >= 0)
        m_Manager.Areas().CollectHandlesInArea(LotRect(*lot), rule, found, from);
    auto main = std::find_if(found.begin(), found.end(), [from](const CHandle* h) { return h->GetHandleList() == from; });
    if (main != found.end()) {
        CHandle& building = **main;
        CGameEngine* game = m_Manager.GetGameEngine();
        const CPlayer* record = game ? game->GetPlayer(player) : nullptr;
        const GUID old = building.GetTypeGUID();
        // A type GUID is made of a nation part in thousands and a building number below 1000. For
        // nation 2, 2014 becomes 14 + 1000 * 3 = 3014.
        const GUID taken = old % 1000 + 1000 * ((record ? record->GetNationID() : 0) + 1);
        // A receiver who already has this building does not get a second one; it goes to the
        // neutral list instead.
        if (m_Manager.GetGuidGroups().GetGuidCount(player, taken) == 0) {
            m_Manager.ChangeHandleList(building.GetHID(), player);
            if (taken != old) {
                m_Manager.Guids().AddGuidCount(from, old, -1);
                building.SetGUID(taken);
            }
        } else {
            m_Manager.ChangeHandleList(building.GetHID(), HANDLE_LIST_NEUTRAL);
        }
    }
    m_Lots.LineToolAssimilate() |= 1 << slot;
    // The complement marks a peaceful change, which spares the buildings. Player 2 is stored as
    // -3, and player 0 as -1, which a plain minus sign could not tell from a capture.
    m_Lots.LineToolNewOwners()[slot] = ~player;
    Logger().Info("Bauplatz %d geht an Spieler %d\n", slot, player);
}

// Marks the lot at a map cell as captured. The new owner is stored as a plain number, unlike in
// TransferLot, so the old owner's buildings will be destroyed. A later mark for the same slot
// replaces an earlier one.
void CHandleManagerCastle::AssimilateLotAt(int32_t x, int32_t z, int32_t player)
{
    int32_t found = -1;
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        const CastleLot& lot = *m_Lots.GetLot(slot);
        int32_t row = 0, column = 0;
        if (!lot.planner)
            continue;
        lot.planner->MapCellToCastleCell(x, z, row, column);
        if (lot.planner->IsValidCell(row, column))
            found = slot;
    }
    if (found < 0 || player < 0 || player >= CASTLE_LOT_SLOTS)
        return;
    m_Lots.LineToolAssimilate() |= 1 << found;
    m_Lots.LineToolNewOwners()[found] = player;
    Logger().Info("Bauplatz %d erobert von Spieler %d\n", found, player);
}

// Carries out the marked lot changes: drop the plan, change the owner, move the walls, and after a
// capture destroy what the old owner had built there.
void CHandleManagerCastle::ProcessLotHandOver()
{
    if (m_Lots.LineToolAssimilate() == 0)
        return;
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        if (!(m_Lots.LineToolAssimilate() & (1 << slot)))
            continue;
        m_Tools->DiscardPlan(slot, false);
        CastleLot& lot = *m_Lots.GetLot(slot);
        const int32_t value = m_Lots.LineToolNewOwners()[slot];
        // Undoes the coding of TransferLot: -3 gives owner 2 with the buildings kept, while 2
        // gives owner 2 by capture.
        const bool keep = value < 0;
        const int32_t owner = keep ? ~value : value;
        const int32_t old = lot.owner;
        // A savegame is outside input: an owner no list holds changes nothing.
        if (owner < 0 || owner >= CASTLE_LOT_SLOTS || owner == old)
            continue;
        lot.owner = owner;
        if (!lot.planner)
            continue;
        const CCastlePlanner& planner = *lot.planner;
        for (int32_t row = 0; row < planner.GetRows(); ++row)
            for (int32_t column = 0; column < planner.GetColumns(); ++column) {
                const CPattern* pattern = m_PatternEngine.FindPattern(planner.GetMatrixCell(row, column));
                CHandle* wall = pattern && pattern->m_HID != 0 ? m_Manager.GetHandle(HID(pattern->m_HID), false) : nullptr;
                // Walls on another player's list stay there. A pattern met again in a further cell
                // has already left the old list, so it is moved once.
                if (wall && wall->GetHandleList() == old)
                    m_Manager.ChangeHandleList(wall->GetHID(), owner);
            }
        if (!keep && old >= 0) {
            CellRect around = LotRect(lot);
            around.left -= kCapturedLotMargin;
            around.top -= kCapturedLotMargin;
            around.right += kCapturedLotMargin + 1;
            around.bottom += kCapturedLotMargin + 1;
            MatchRule rule;
            rule.m_Mode = MM_CHECKHANDLETYPE;
            rule.m_MatchCode = kLotBuildingCode;
            std::vector<CHandle*> buildings;
            // This call widens the rectangle it is given, so it gets a local one. The buildings
            // are gathered before the first is destroyed, and headquarters are left out below.
            m_Manager.Areas().CollectListHandlesInRect(old, rule, around, buildings);
            int32_t destroyed = 0;
            for (CHandle* building : buildings)
                if (!CHandleManagerGuids::IsHeadquartersGuid(building->GetTypeGUID())) {
                    building->SendMessage(CMessageBlock(PMSG_BUILDING_DESTROY, {}));
                    ++destroyed;
                }
            Logger().Info("Bauplatz %d: %d Geb\xe4ude von Spieler %d zerst\xf6rt\n", slot, destroyed, old);
        }
        Logger().Info("Bauplatz %d geh\xf6rt jetzt Spieler %d (vorher %d)\n", slot, owner, old);
    }
    // Clears the marks of skipped slots too, so a mark with an unusable owner is not tried again
    // in the next tick.
    m_Lots.LineToolAssimilate() = 0;
}
