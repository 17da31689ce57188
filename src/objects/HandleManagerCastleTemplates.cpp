// The computer players' castle templates laid out on their lots: the choice of a template that
// fits, its patterns placed as the lot's plan, and what the template says about each pattern's
// tower. A template's frame is anchored at the lot's main building, else at the lot's origin.
#include "objects/HandleManagerCastle.h"

#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/LevelRecords.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/ProjectCatalog.h"
#include "world/Area.h"
#include "world/CastlePlanner.h"
#include "world/Pattern.h"
#include "world/PatternDef.h"
#include "world/PatternMatrix.h"
#include "world/SectorGrid.h"
#include "world/WallLineTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {
// Match code FindNearest has to satisfy in TemplateAnchor, so it decides which of the lot owner's
// objects can anchor a template.
constexpr int32_t kReferenceBuildingCode = 0x10003803;
// The first two entries of a template: its frame and its reference building.
constexpr size_t kFrameEntry = 0;
// Row and column of this entry, like those of the frame entry, count map cells. The pattern
// entries after it count castle cells, which is why TurnCell divides only the frame's size.
constexpr size_t kReferenceEntry = 1;
constexpr size_t kFirstPatternEntry = 2;
// Pattern GUIDs of the nations lie this far apart: a template entry names nation 0's pattern, and
// nation 2 gets the entry's GUID plus 400.
constexpr GUID kPatternNationStep = 200;
constexpr GUID kTowerNationStep = 1000;

// A template cell after turning, in castle cells. v grows upwards from the frame's bottom edge
// while map z grows downwards, so callers subtract v from the bottom row.
struct Turned {
    int32_t u = 0; // column in the turned frame
    int32_t v = 0; // row from the frame's bottom edge
};

// Turns an entry's castle cell with its frame; w and h are the unturned size in map cells. With w
// 30, h 24, row 2 and column 5, orientations 0 to 3 give (u, v) = (5, 2), (6, 5), (5, 6) and (2,
// 5). The result is not range checked: callers pass the lot cell they derive from it to
// IsValidCell.
Turned TurnCell(const SCastleAreaEntry& entry, int32_t w, int32_t h, int32_t orientation)
{
    const int32_t row = entry.m_Row, column = entry.m_Column;
    switch (orientation) {
    case 1:
        return {h / CASTLE_CELL_SIDE - row, column};
    case 2:
        return {w / CASTLE_CELL_SIDE - column, h / CASTLE_CELL_SIDE - row};
    case 3:
        return {row, w / CASTLE_CELL_SIDE - column};
    default:
        return {column, row};
    }
}

float EntryRotation(const SCastleAreaEntry& entry)
{
    float angle = 0.0f;
    // The field holds the bit pattern of a float, so the bits are copied; a cast would convert the
    // integer's value instead. NaN and infinity become 0 so that they never reach the pattern's
    // transform.
    std::memcpy(&angle, &entry.m_YRot, sizeof angle);
    return std::isfinite(angle) ? angle : 0.0f;
}

int32_t NationOf(const CHandleManager& manager, int32_t player)
{
    const CGameEngine* game = manager.GetGameEngine();
    const CPlayer* record = game && player >= 0 ? game->GetPlayer(player) : nullptr;
    return record ? record->GetNationID() : 0;
}

// The nearest multiple of 3.
int32_t SnapToCastleCell(int32_t value)
{
    // The second modulo keeps the rest in 0..2 for negative values too: -4 gives -1, then 2, and
    // snaps to -3. Likewise 7 snaps to 6 and 8 to 9.
    const int32_t rest = ((value % CASTLE_CELL_SIDE) + CASTLE_CELL_SIDE) % CASTLE_CELL_SIDE;
    return rest == 1 ? value - 1 : rest == 2 ? value + 1 : value;
}
} // namespace

// Puts the template's reference building onto the lot's real main building and derives the frame
// from it. The slot's lot and the game are used unchecked, so callers test both first. On false,
// left and bottom still hold the lot's origin, a usable frame, while bx and bz stay unwritten.
bool CHandleManagerCastle::TemplateAnchor(int32_t slot, int32_t index, int32_t orientation, int32_t& left,
                                          int32_t& bottom, int32_t& bx, int32_t& bz) const
{
    const CastleLot& lot = *m_Lots.GetLot(slot);
    const CGameEngine* game = m_Manager.GetGameEngine();
    const std::vector<SCastleAreaEntry>& entries = game->GetCastleAreaList(index);
    left = lot.originX;
    bottom = lot.originZ;
    const CSectorGrid* grid = m_Manager.GetSectorGrid();
    if (entries.size() <= kReferenceEntry || !grid || !grid->IsInitialized() || lot.owner < 0)
        return false;
    MatchRule rule;
    rule.m_Mode = MM_CHECKHANDLETYPE | MM_ANDALL | MM_CHECKHANDLETYPE_ANDMODE | MM_HL_MYLIST;
    rule.m_MatchCode = kReferenceBuildingCode;
    // The search starts at the lot's origin and takes the owner's nearest match. The frame derived
    // from it may stick out of the lot; ChooseCastleTemplate rejects such a frame and
    // PlaceCastleTemplate tests cell by cell.
    const CHandle* building =
        grid->FindNearest(CPoint2D(IntToFixed(lot.originX), IntToFixed(lot.originZ)), rule, -1, lot.owner, -1);
    if (!building)
        return false;
    bx = building->GetRasterPos().x;
    bz = building->GetRasterPos().y;
    const int32_t h = entries[kFrameEntry].m_Row, w = entries[kFrameEntry].m_Column;
    const int32_t dz = entries[kReferenceEntry].m_Row, dx = entries[kReferenceEntry].m_Column;
    // Each case subtracts the building's turned offset within the frame from its map cell. With
    // the building at (50, 80), w 30, h 24, dx 12 and dz 9, orientation 0 gives left 38 and bottom
    // 89; orientation 1 gives left 35 and bottom 92, the building then standing h - dz = 15
    // columns in.
    switch (orientation) {
    case 1:
        left = bx + dz - h;
        bottom = bz + dx;
        break;
    case 2:
        left = bx + dx - w;
        bottom = bz + h - dz;
        break;
    case 3:
        left = bx - dz;
        bottom = bz + w - dx;
        break;
    default:
        left = bx - dx;
        bottom = bz + dz;
        break;
    }
    return true;
}

bool CHandleManagerCastle::ChooseCastleTemplate(int32_t slot, int32_t orientation, uint32_t start,
                                                TemplateChoice& out) const
{
    const CGameEngine* game = m_Manager.GetGameEngine();
    const CastleLot* lot = m_Lots.GetLot(slot);
    const int32_t count = game ? game->GetCastleAreaCount() : 0;
    if (!lot || !lot->planner || count <= 0 || orientation < 0 || orientation > 3)
        return false;
    const int32_t ox = lot->originX, oz = lot->originZ;
    // The lot is turned instead of the template, so w and h are compared as stored. A lot of 10
    // columns and 8 rows in orientation 1 counts as 8 by 10 and takes a template of w 24 and h 30.
    const bool turned = orientation == 1 || orientation == 3;
    const int32_t columns = turned ? lot->planner->GetRows() : lot->planner->GetColumns();
    const int32_t rows = turned ? lot->planner->GetColumns() : lot->planner->GetRows();
    for (int32_t tried = 0; tried < count; ++tried) {
        // The start index may be any number: the unsigned modulo brings it into range, and the
        // scan wraps so that each template is tried once. With 5 templates and start 8 the order
        // is 3, 4, 0, 1, 2.
        const int32_t index = static_cast<int32_t>((start + static_cast<uint32_t>(tried)) % static_cast<uint32_t>(count));
        const std::vector<SCastleAreaEntry>& entries = game->GetCastleAreaList(index);
        // Both the frame and the reference entry are read below, so a shorter list cannot be used.
        if (entries.size() <= kReferenceEntry)
            continue;
        const int32_t h = entries[kFrameEntry].m_Row, w = entries[kFrameEntry].m_Column;
        if (CASTLE_CELL_SIDE * columns < w || CASTLE_CELL_SIDE * rows < h)
            continue;
        int32_t left = 0, bottom = 0, bx = 0, bz = 0;
        const bool anchored = TemplateAnchor(slot, index, orientation, left, bottom, bx, bz);
        // Only an anchored frame can lie off the lot's origin; for the others the size test above
        // is enough.
        if (anchored && !(left >= ox && left + w <= ox + CASTLE_CELL_SIDE * columns && bottom <= oz &&
                          bottom - h >= oz - CASTLE_CELL_SIDE * rows))
            continue;
        out.index = index;
        out.left = left;
        out.top = bottom - h;
        out.right = left + w;
        out.bottom = bottom;
        if (anchored) {
            out.referenceX = bx;
            out.referenceZ = bz;
        } else {
            // Without a main building its place follows from the template: the offsets of
            // TemplateAnchor solved for the building, with the frame at the lot's origin and one
            // column added. With origin (60, 90), w 30, h 24, dx 12 and dz 9, orientation 1 gives
            // (76, 78). The range check at the top keeps the table index valid.
            const int32_t dz = entries[kReferenceEntry].m_Row, dx = entries[kReferenceEntry].m_Column;
            const int32_t rx[4] = {ox + dx + 1, ox + h - dz + 1, ox + w - dx + 1, ox + dz + 1};
            const int32_t rz[4] = {oz - dz, oz - dx, oz + dz - h, oz + dx - w};
            out.referenceX = rx[orientation];
            out.referenceZ = rz[orientation];
        }
        return true;
    }
    return false;
}

// Works from the pattern's m_row and m_col, so it gives the right cells only once the planner has
// placed the pattern. The lot's planners are not told of the change.
void CHandleManagerCastle::MarkPatternCells(int32_t slot, const CPattern& pattern, bool set, bool wholeCells)
{
    const CastleLot* lot = m_Lots.GetLot(slot);
    const CPatternDef* def = pattern.GetDef();
    if (!lot || !def)
        return;
    // A tower's cell or an area-blocking pattern closes its passable ground as well.
    const bool blocking = wholeCells || CHandleManagerGuids::IsAreaBlockingPatternGuid(pattern.m_GUID);
    for (int32_t i = 0; i < def->GetColumns(); ++i)
        for (int32_t j = 0; j < def->GetRows(); ++j)
            if (blocking || !pattern.IsCellPassable(j, i))
                m_Manager.Costs().SetBuildingGridCell(lot->originX + pattern.m_col * def->GetColumns() + i,
                                              lot->originZ - pattern.m_row * def->GetRows() - j - 1, set, false);
}

bool CHandleManagerCastle::PlaceCastleTemplate(int32_t slot, int32_t index, int32_t orientation)
{
    CGameEngine* game = m_Manager.GetGameEngine();
    CastleLot* lot = m_Lots.GetLot(slot);
    if (!game || !lot || !lot->planner || lot->owner < 0 || orientation < 0 || orientation > 3)
        return false;
    const std::vector<SCastleAreaEntry>& entries = game->GetCastleAreaList(index);
    if (entries.size() <= kFirstPatternEntry)
        return false;
    CCastlePlanner& planner = *lot->planner;
    const int32_t ox = lot->originX, oz = lot->originZ;
    const int32_t h = entries[kFrameEntry].m_Row, w = entries[kFrameEntry].m_Column;
    int32_t left = 0, bottom = 0, bx = 0, bz = 0;
    // An anchored frame can begin at any map cell and is moved to multiples of 3 to line up with
    // castle cells. GetTemplatePatternInfo has to snap in the same way, or it would look up other
    // cells than those filled here.
    if (TemplateAnchor(slot, index, orientation, left, bottom, bx, bz)) {
        left = SnapToCastleCell(left);
        bottom = SnapToCastleCell(bottom);
    }
    const float cellX = static_cast<float>(m_Manager.GetTileSize(0)), cellZ = static_cast<float>(m_Manager.GetTileSize(2));
    const int32_t nation = planner.GetNation();
    // Orientations 1 and 3 become -1 and +1, a quarter turn each way, and 2 stays a half turn.
    const int32_t turns = orientation == 1 || orientation == 3 ? orientation - 2 : orientation;
    int32_t minU = 0, maxU = 0, minV = 0, maxV = 0, placed = 0;
    for (size_t e = kFirstPatternEntry; e < entries.size(); ++e) {
        const SCastleAreaEntry& entry = entries[e];
        const Turned cell = TurnCell(entry, w, h, orientation);
        // The bounds start at the first pattern's cell, as 0 need not belong to the template. They
        // also take in entries that are skipped further down, so the closed ring follows the whole
        // template and not just what was placed.
        if (e == kFirstPatternEntry) {
            minU = maxU = cell.u;
            minV = maxV = cell.v;
        }
        minU = std::min(minU, cell.u);
        maxU = std::max(maxU, cell.u);
        minV = std::min(minV, cell.v);
        maxV = std::max(maxV, cell.v);
        GUID guid = entry.m_GUID + kPatternNationStep * nation;
        const ProjectPatternEntry* file = game->GetProjectCatalog().GetPatternEntry(guid);
        // A project with the first nation's castle set only builds every nation's castle of it.
        if (!file && nation != 0 && (file = game->GetProjectCatalog().GetPatternEntry(entry.m_GUID)) != nullptr)
            guid = entry.m_GUID;
        // Frame cell to lot cell: with origin (60, 90), left 66, bottom 84, u 1 and v 2, the
        // pattern goes to row 4, column 3.
        const int32_t row = (oz - bottom) / CASTLE_CELL_SIDE + cell.v, column = (left - ox) / CASTLE_CELL_SIDE + cell.u;
        // The lot is a union of areas, so a valid planner cell can still lie outside it; the
        // cell's lower left map cell decides. Cells that are taken or outside are skipped
        // silently, and the rest of the template is still laid out.
        if (!file || !planner.IsValidCell(row, column) || !planner.IsCellFree(row, column) ||
            !m_Lots.LotContains(slot, ox + CASTLE_CELL_SIDE * column, oz - CASTLE_CELL_SIDE * row - 1)) {
            if (!file)
                Logger().Warning("Burgvorlage %d: Muster %d ist im Projekt nicht bekannt, \xfc" "bersprungen\n", index, guid);
            continue;
        }
        const int32_t pid = m_PatternEngine.LoadPattern(file->m_FileName, false);
        CPattern* pattern = m_PatternEngine.FindPattern(pid);
        if (!pattern)
            continue;
        pattern->m_GUID = guid;
        pattern->m_Nation = planner.GetNation();
        // Centre of the castle cell, one and a half map cells in from its left and bottom edges,
        // scaled to world units.
        const Vector3 position((static_cast<float>(left + CASTLE_CELL_SIDE * cell.u) + 1.5f) * cellX, planner.GetHeight0(),
                               (static_cast<float>(bottom - CASTLE_CELL_SIDE * cell.v) - 1.5f) * cellZ);
        pattern->SetTransform(position, Vector3(0.0f, EntryRotation(entry), 0.0f));
        pattern->Rotate(Vector3(0.0f, static_cast<float>(turns) * std::numbers::pi_v<float> / 2.0f, 0.0f));
        // The pattern itself, turned as it will stand, must leave the cell's taken ground free
        // (the lot's templates may be of another nation, or missing).
        bool fits = true;
        for (int32_t sr = 0; sr < CASTLE_CELL_SIDE; ++sr)
            for (int32_t sc = 0; sc < CASTLE_CELL_SIDE; ++sc)
                if (planner.GetMatrix().GetSubCell(row, column, sr, sc) && !pattern->IsCellPassable(sr, sc))
                    fits = false;
        // PlacePattern gets no cell, so the one it chose is compared with the one meant. On
        // failure the matrix entry is cleared only if it is this pid, which leaves another
        // pattern's entry alone, and the loaded pattern is deleted from the engine.
        if (!fits || !planner.PlacePattern(pid, false) || pattern->m_row != row || pattern->m_col != column) {
            if (planner.GetMatrixCell(row, column) == pid)
                planner.ClearMatrixCell(row, column);
            m_PatternEngine.DeletePattern(pid);
            continue;
        }
        MarkPatternCells(slot, *pattern, true, entry.m_TowerType != -1);
        // Indexed by the lot's owner, not by slot; the owner test at the top keeps the index from
        // being negative.
        m_Lots.AddPatternLists()[lot->owner].push_back(pid);
        ++placed;
    }
    // Inclusive map cell bounds of the template. With left 66, bottom 84, u 0..4 and v 0..3 they
    // are columns 66 to 80 and rows 72 to 83.
    const int32_t bl = left + CASTLE_CELL_SIDE * minU, br = left + CASTLE_CELL_SIDE * maxU + 2;
    const int32_t bt = bottom - CASTLE_CELL_SIDE * maxV - 3, bb = bottom - CASTLE_CELL_SIDE * minV - 1;
    m_Tools->UpdateCastleCosts(lot->owner, false);
    // The lot around the template is closed to buildings, the template's outer ring included.
    const int32_t lotTop = oz - CASTLE_CELL_SIDE * planner.GetRows();
    const int32_t lotRight = ox + CASTLE_CELL_SIDE * planner.GetColumns() - 1;
    // Four strips that do not overlap: full height on the left and right, then below and above
    // between them. Each includes the template's outermost line of cells, so in the example only
    // columns 67 to 79 and rows 73 to 82 keep the state the patterns gave them.
    m_Manager.Costs().SetBuildingGridRect({ox - 1, lotTop, bl, oz}, true, false);
    m_Manager.Costs().SetBuildingGridRect({br, lotTop, lotRight, oz}, true, false);
    m_Manager.Costs().SetBuildingGridRect({bl + 1, bb, br - 1, oz}, true, false);
    m_Manager.Costs().SetBuildingGridRect({bl + 1, lotTop, br - 1, bt}, true, false);
    Logger().Info("Burgvorlage %d auf Bauplatz %d (Drehung %d): %d Muster geplant\n", index, slot, orientation, placed);
    // True means that the template was gone through; placed may be 0.
    return true;
}

bool CHandleManagerCastle::GetTemplatePatternInfo(int32_t slot, int32_t index, int32_t orientation, int32_t n,
                                                  int32_t towerType, GUID& towerGuid, int32_t& pid,
                                                  int32_t& entrance) const
{
    const CGameEngine* game = m_Manager.GetGameEngine();
    const CastleLot* lot = m_Lots.GetLot(slot);
    if (!game || !lot || !lot->planner || orientation < 0 || orientation > 3)
        return false;
    const std::vector<SCastleAreaEntry>& entries = game->GetCastleAreaList(index);
    if (entries.size() <= kFirstPatternEntry)
        return false;
    const int32_t h = entries[kFrameEntry].m_Row, w = entries[kFrameEntry].m_Column;
    int32_t left = 0, bottom = 0, bx = 0, bz = 0;
    // The frame is worked out anew from the building that stands now, so cells agree with
    // PlaceCastleTemplate's only while the same anchor is found.
    if (TemplateAnchor(slot, index, orientation, left, bottom, bx, bz)) {
        left = SnapToCastleCell(left);
        bottom = SnapToCastleCell(bottom);
    }
    for (size_t e = kFirstPatternEntry; e < entries.size(); ++e) {
        const SCastleAreaEntry& entry = entries[e];
        // n goes down only on entries of the wanted tower type, because the type test comes first:
        // with n 1 the first match is passed over and the second taken. Entries whose pattern was
        // never placed count too.
        if (entry.m_TowerType != towerType || n-- != 0)
            continue;
        const Turned cell = TurnCell(entry, w, h, orientation);
        const int32_t row = (lot->originZ - bottom) / CASTLE_CELL_SIDE + cell.v;
        const int32_t column = (left - lot->originX) / CASTLE_CELL_SIDE + cell.u;
        pid = lot->planner->IsValidCell(row, column) ? lot->planner->GetMatrixCell(row, column) : 0;
        // The nation comes from the owner's player record, and there is no fall back to the first
        // nation's GUID as there is for patterns.
        towerGuid = entry.m_TowerGUID + kTowerNationStep * CastleNationOf(lot->owner);
        entrance = entry.m_EntranceIndex;
        return true;
    }
    return false;
}

int32_t CHandleManagerCastle::CastleNationOf(int32_t player) const { return NationOf(m_Manager, player); }
