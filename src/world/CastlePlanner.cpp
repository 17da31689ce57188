/*
 * Plans and commits the walls of one castle lot on a grid of castle cells. Four matrices of equal
 * size hold the committed pieces, the line being planned, its error cells and a backup; a cell
 * carries kind, orientation and state bits plus the PID of a pattern in the engine. The cell value
 * comes first and the pattern is then loaded from the template of its kind, so templates must be
 * registered before anything can be built. Committing moves planned cells into the committed
 * matrix, after which neighbours still have to be linked.
 */
#include "world/CastlePlanner.h"

#include <algorithm>
#include <iterator>

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "world/CastlePieceKinds.h"
#include "world/PatternEngine.h"

namespace {
// Floor division: cells left of or above a lot get negative castle cells.
int32_t FloorDivCastle(int32_t value, int32_t side)
{
    // Rounding the negated value up gives the floor: -1 and -3 give -1, -4 gives -2. Plain
    // division would turn -1 into 0 and count a cell just outside the lot as inside.
    return value >= 0 ? value / side : -((-value + side - 1) / side);
}

constexpr float kHalfCell = CCastlePlanner::CELL_WORLD / 2.0f;
} // namespace

CCastlePlanner::CCastlePlanner(int32_t nation) : m_Nation(nation) {}

CCastlePlanner::CCastlePlanner(int32_t originX, int32_t originZ, int32_t rows, int32_t columns, float tile)
{
    ResizeMatrices(rows, columns, PATTERN_LOT_FREE);
    // Origin (10, 30) with 4 rows and 5 columns covers x 10..24 and z 18..29: right and bottom are
    // exclusive.
    m_BuildingArea = {originX, originZ - rows * CASTLE_CELL_SIDE, originX + columns * CASTLE_CELL_SIDE, originZ};
    // The same corner in world units; its y holds the z coordinate.
    m_StartPos = {static_cast<float>(originX) * tile, static_cast<float>(originZ) * tile};
}

bool CCastlePlanner::IsValidCell(int32_t row, int32_t column) const
{
    return row >= 0 && column >= 0 && row < GetRows() && column < GetColumns();
}

void CCastlePlanner::MapCellToCastleCell(int32_t x, int32_t z, int32_t& row, int32_t& column) const
{
    column = FloorDivCastle(x - m_BuildingArea.left, CASTLE_CELL_SIDE);
    // In a lot with left 10 and bottom 30, map cell (16, 25) gives column 6 / 3 = 2 and row 4 / 3
    // = 1. The result may lie outside the lot and is not checked here.
    row = FloorDivCastle(m_BuildingArea.bottom - 1 - z, CASTLE_CELL_SIDE);
}

// Finds the castle cell a map cell falls in and the index 0..8 of its sub-cell, counted row by row
// from the highest z. Outside the lot it returns null and leaves bit alone. The const_cast hands
// out a mutable cell, so a const caller must not write through it.
PatternMatrixCell* CCastlePlanner::FineCell(int32_t x, int32_t z, int32_t& bit) const
{
    const int32_t fineRow = m_BuildingArea.bottom - z - 1;
    const int32_t fineColumn = x - m_BuildingArea.left;
    if (fineRow < 0 || fineColumn < 0 || fineRow >= GetRows() * CASTLE_CELL_SIDE ||
        fineColumn >= GetColumns() * CASTLE_CELL_SIDE)
        return nullptr;
    // Fine row 4 and fine column 8 give bit 1 * 3 + 2 = 5 in the castle cell at row 1, column 2.
    // GetCell takes the column first, unlike the row-first methods used elsewhere.
    bit = (fineRow % CASTLE_CELL_SIDE) * CASTLE_CELL_SIDE + fineColumn % CASTLE_CELL_SIDE;
    return const_cast<CPatternMatrix&>(m_Matrix).GetCell(fineColumn / CASTLE_CELL_SIDE, fineRow / CASTLE_CELL_SIDE);
}

void CCastlePlanner::MarkMapCell(int32_t x, int32_t z, bool blocked)
{
    SetSubCellAt(m_BuildingArea.bottom - z - 1, x - m_BuildingArea.left, blocked);
}

bool CCastlePlanner::IsMapCellMarked(int32_t x, int32_t z) const
{
    int32_t bit = 0;
    const PatternMatrixCell* cell = FineCell(x, z, bit);
    return cell && cell->grid[bit];
}

void CCastlePlanner::SetPlanned(int32_t row, int32_t column, bool planned)
{
    if (!planned) {
        // Just the temporary matrix is cleared, so a cell with a committed piece still counts as
        // planned in IsPlanned.
        if (m_TmpMatrix.IsPieceCell(row, column))
            m_TmpMatrix.ClearCell(row, column, m_Engine);
        return;
    }
    if (!m_TmpMatrix.IsValidCell(row, column))
        return;
    // Kinds and orientations are single bits: setting new ones over old ones could leave two,
    // which PieceKindIndex and OrientationIndex answer with -1.
    m_TmpMatrix.ClearFlags(row, column, PATTERN_KIND_BITS | PATTERN_ORIENTATION_BITS | PATTERN_CELL_FREE);
    m_TmpMatrix.SetFlags(row, column, PieceKind(0) | OrientationCode(0) | PATTERN_CELL_PLACED);
}

// A committed piece counts as planned too. In the temporary matrix the piece must also carry
// PATTERN_CELL_PLACED.
bool CCastlePlanner::IsPlanned(int32_t row, int32_t column) const
{
    return m_Matrix.IsPieceCell(row, column) ||
           (m_TmpMatrix.IsPieceCell(row, column) && (m_TmpMatrix.GetValue(row, column) & PATTERN_CELL_PLACED));
}

bool CCastlePlanner::IsBuilt(int32_t row, int32_t column) const { return GetMatrixCell(row, column) != 0; }

bool CCastlePlanner::IsGate(int32_t row, int32_t column) const
{
    // The planned piece hides the committed one, so a gate about to become a plain wall already
    // answers false. The kind asked for is index 5, value 32; the gatehouse at index 8 does not
    // count.
    const CPatternMatrix& m = m_TmpMatrix.IsPieceCell(row, column) ? m_TmpMatrix : m_Matrix;
    return m.IsPieceCell(row, column) && (m.GetValue(row, column) & PATTERN_KIND_BITS) == PieceKind(5);
}

bool CCastlePlanner::IsMapCellUsed(int32_t x, int32_t z) const
{
    int32_t row = 0, column = 0;
    MapCellToCastleCell(x, z, row, column);
    return IsPlanned(row, column);
}

// Returns how many cells were planned where no committed piece stands; planned replacements are
// left out. With 10 standing pieces, 3 new and 2 replacing ones the answer is 3, while
// CountPlanned gives 13.
int32_t CCastlePlanner::ClearPlanned()
{
    int32_t n = 0;
    for (int32_t r = 0; r < GetRows(); ++r)
        for (int32_t c = 0; c < GetColumns(); ++c)
            n += m_TmpMatrix.IsPieceCell(r, c) && !m_Matrix.IsPieceCell(r, c) ? 1 : 0;
    ClearClickLists();
    return n;
}

int32_t CCastlePlanner::CountPlanned() const
{
    int32_t n = 0;
    for (int32_t r = 0; r < GetRows(); ++r)
        for (int32_t c = 0; c < GetColumns(); ++c)
            n += IsPlanned(r, c) ? 1 : 0;
    return n;
}

void CCastlePlanner::ResizeMatrices(int32_t rows, int32_t columns, uint32_t value)
{
    // The matrices are indexed with the same row and column throughout, so they are resized
    // together. Resize takes the columns first.
    for (CPatternMatrix* m : {&m_Matrix, &m_TmpMatrix, &m_LineErrMatrix, &m_BackupMatrix})
        m->Resize(columns, rows, value);
}

void CCastlePlanner::SetCellValue(int32_t row, int32_t column, uint32_t value)
{
    for (CPatternMatrix* m : {&m_Matrix, &m_TmpMatrix, &m_LineErrMatrix})
        m->SetValue(row, column, value);
}

int32_t CCastlePlanner::GetMatrixCell(int32_t row, int32_t column) const
{
    return m_Matrix.IsPieceCell(row, column) ? m_Matrix.GetPID(row, column) : 0;
}

int32_t CCastlePlanner::GetBackupCell(int32_t row, int32_t column) const
{
    return m_BackupMatrix.IsPieceCell(row, column) ? m_BackupMatrix.GetPID(row, column) : 0;
}

void CCastlePlanner::ClearMatrixCell(int32_t row, int32_t column) { m_Matrix.ClearCell(row, column, m_Engine); }

void CCastlePlanner::ClearBackupCell(int32_t row, int32_t column)
{
    // The pattern is the committed matrix's too: it goes once, with the backup's cell.
    if (m_Matrix.GetPID(row, column) != 0 && m_Matrix.GetPID(row, column) == m_BackupMatrix.GetPID(row, column)) {
        // With its PID at 0 this cell no longer names the pattern when it is cleared; the backup's
        // cell below still does. If the two PIDs differ, the committed cell is left alone.
        m_Matrix.SetPID(row, column, 0);
        m_Matrix.ClearCell(row, column, m_Engine);
    }
    m_BackupMatrix.ClearCell(row, column, m_Engine);
}

void CCastlePlanner::Backup() { m_BackupMatrix.CopyCellsFrom(m_Matrix); }
void CCastlePlanner::Restore() { m_Matrix.CopyCellsFrom(m_BackupMatrix); }

bool CCastlePlanner::IsCellFree(int32_t row, int32_t column) const
{
    return m_Matrix.IsFree(row, column) && m_TmpMatrix.IsFree(row, column) && m_LineErrMatrix.IsFree(row, column);
}

void CCastlePlanner::SetSubCellAt(int32_t subRow, int32_t subColumn, bool used)
{
    // Negative positions must stop here: -1 / 3 is 0 in C++, so they would land in the first
    // castle cell.
    if (subRow < 0 || subColumn < 0)
        return;
    // Ground marks go into the committed matrix and the backup, so that the two agree on blocked
    // ground.
    for (CPatternMatrix* m : {&m_Matrix, &m_BackupMatrix})
        m->SetSubCell(subRow / CASTLE_CELL_SIDE, subColumn / CASTLE_CELL_SIDE, subRow % CASTLE_CELL_SIDE,
                      subColumn % CASTLE_CELL_SIDE, used);
}

bool CCastlePlanner::GetSubCellAt(int32_t subRow, int32_t subColumn) const
{
    if (subRow < 0 || subColumn < 0)
        return false;
    return m_Matrix.GetSubCell(subRow / CASTLE_CELL_SIDE, subColumn / CASTLE_CELL_SIDE, subRow % CASTLE_CELL_SIDE,
                               subColumn % CASTLE_CELL_SIDE);
}

// Loads a pattern for the cell's kind, turned and placed, and returns its PID, or 0 without
// engine, piece, template or loadable file. The PID is not entered in the matrix: callers do that,
// which lets them deal with the old pattern first.
int32_t CCastlePlanner::CreatePatternForCell(const CPatternMatrix& matrix, int32_t row, int32_t column, bool temporary)
{
    if (!m_Engine || !matrix.IsPieceCell(row, column))
        return 0;
    const uint32_t value = matrix.GetValue(row, column);
    const PlannerPatternSlot* slot = FindTemplate(*m_Engine, static_cast<int32_t>(value & PATTERN_KIND_BITS));
    if (!slot)
        return 0;
    const int32_t pid = m_Engine->LoadPattern(slot->filename, temporary);
    CPattern* pattern = m_Engine->FindPattern(pid);
    if (!pattern)
        return 0;
    pattern->m_GUID = slot->GUID;
    pattern->m_Nation = m_Nation;
    pattern->Rotate(Vector3(0.0f, OrientationAngle(value & PATTERN_ORIENTATION_BITS), 0.0f));
    pattern->m_row = row;
    pattern->m_col = column;
    // This is the cell's centre: column 2, row 1 lies 2.5 cells right of m_StartPos and 1.5 cells
    // towards smaller z.
    const Vector3 position(static_cast<float>(column) * CELL_WORLD + m_StartPos.x + kHalfCell, m_Height0,
                           m_StartPos.y - kHalfCell - static_cast<float>(row) * CELL_WORLD);
    pattern->SetTransform(position, pattern->m_Rot);
    return pid;
}

// Swaps the standing piece for one of another kind in the same orientation and returns the new
// PID, 0 on failure. The previous pattern is not deleted here, so a caller who must dispose of it
// reads its PID with GetMatrixCell beforehand.
int32_t CCastlePlanner::ReplaceKind(int32_t row, int32_t column, int32_t kindIndex)
{
    CPattern* previous = m_Engine ? m_Engine->FindPattern(GetMatrixCell(row, column)) : nullptr;
    if (!previous || kindIndex < 0 || kindIndex >= CASTLE_PIECE_KINDS)
        return 0;
    const uint32_t value = m_Matrix.GetValue(row, column);
    // CreatePatternForCell reads the kind from the matrix, so the new value is written first and
    // taken back if no pattern comes of it.
    m_Matrix.SetValue(row, column, (value & ~PATTERN_KIND_BITS) | PieceKind(kindIndex));
    const int32_t pid = CreatePatternForCell(m_Matrix, row, column, false);
    CPattern* made = m_Engine->FindPattern(pid);
    if (!made) {
        m_Matrix.SetValue(row, column, value);
        return 0;
    }
    // Where the old one stood, a level's wall at its own height too.
    made->SetTransform(previous->m_Pos, made->m_Rot);
    made->SetUpgradeStage(previous->GetUpgradeStage());
    m_Matrix.SetPID(row, column, pid);
    return pid;
}

// A swap is allowed if the four sides stay as they are, so the connections to the neighbours hold.
// A straight wall may become kind 5 or 8, which are {2, 0, 2, 0} as well, but not the corner {2,
// 0, 0, 2}. A pattern with m_TID set is refused.
bool CCastlePlanner::CanReplaceKind(int32_t row, int32_t column, int32_t kindIndex) const
{
    const CPattern* previous = m_Engine ? m_Engine->FindPattern(GetMatrixCell(row, column)) : nullptr;
    if (!previous || previous->m_TID != 0 || kindIndex < 0 || kindIndex >= CASTLE_PIECE_KINDS)
        return false;
    const uint32_t value = m_Matrix.GetValue(row, column);
    int32_t now[CASTLE_SIDES], then[CASTLE_SIDES];
    GetSideCodes(value & PATTERN_KIND_BITS, value & PATTERN_ORIENTATION_BITS, now);
    GetSideCodes(PieceKind(kindIndex), value & PATTERN_ORIENTATION_BITS, then);
    return std::equal(std::begin(now), std::end(now), std::begin(then));
}

// Enters a pattern that already has a position into the committed matrix, the reverse of
// CreatePatternForCell: an x of 2.5 cells from m_StartPos, less the half cell, gives column 2. On
// false neither matrix nor pattern has changed.
bool CCastlePlanner::PlacePattern(int32_t pid, bool link)
{
    CPattern* pattern = m_Engine ? m_Engine->FindPattern(pid) : nullptr;
    if (!pattern || !pattern->GetDef())
        return false;
    // Truncation, as the cell's centre is the pattern's position.
    const int32_t column = static_cast<int32_t>((pattern->m_Pos.x - (m_StartPos.x + kHalfCell)) / CELL_WORLD);
    const int32_t row = static_cast<int32_t>(-(pattern->m_Pos.z - (m_StartPos.y - kHalfCell)) / CELL_WORLD);
    if (!m_Matrix.IsValidCell(row, column))
        return false;
    pattern->m_row = row;
    pattern->m_col = column;
    const int32_t old = m_Matrix.GetPID(row, column);
    // Placing a pattern again on its own cell must not delete it, hence the comparison with pid.
    if (old != 0 && old != pid)
        m_Engine->DeletePattern(old);
    const uint32_t kind = static_cast<uint32_t>(pattern->GetDef()->GetType()) & PATTERN_KIND_BITS;
    uint32_t value = m_Matrix.GetValue(row, column) & ~(PATTERN_KIND_BITS | PATTERN_ORIENTATION_BITS | PATTERN_CELL_FREE);
    // An angle missing from the orientation table adds no orientation bit, and the sides are then
    // read as unturned.
    value |= kind | OrientationFromAngle(pattern->m_Rot.y) | PATTERN_CELL_PLACED | PATTERN_CELL_LOT;
    m_Matrix.SetValue(row, column, value);
    m_Matrix.SetPID(row, column, pid);
    if (link)
        LinkAllNeighbours(m_Matrix);
    return true;
}

namespace {
// The cell on a side: left, up, right, down.
void CellOnSide(int32_t row, int32_t column, int32_t side, int32_t& r, int32_t& c)
{
    // Up is the smaller row: from cell (2, 3) side 1 leads to (1, 3) and side 0 to (2, 2).
    static const int32_t dr[CASTLE_SIDES] = {0, -1, 0, 1};
    static const int32_t dc[CASTLE_SIDES] = {-1, 0, 1, 0};
    r = row + dr[side];
    c = column + dc[side];
}

int32_t CellSideCode(const CPatternMatrix& m, int32_t row, int32_t column, int32_t side)
{
    const uint32_t value = m.GetValue(row, column);
    return SideConnection(PieceKindIndex(value & PATTERN_KIND_BITS), value & PATTERN_ORIENTATION_BITS, side);
}
} // namespace

// Both pieces must open towards each other; straight and diagonal codes are not told apart. An
// unturned wall at (0, 0) shows 2 on its right, but a wall turned once at (0, 1) shows 0 on its
// left, so they are not connected.
bool CCastlePlanner::AreConnected(const CPatternMatrix& m, int32_t row1, int32_t column1, int32_t row2, int32_t column2)
{
    if (!m.IsPieceCell(row1, column1) || !m.IsPieceCell(row2, column2))
        return false;
    const int32_t side = SideTowards(row1, column1, row2, column2);
    return CellSideCode(m, row1, column1, side) != CONNECT_NONE &&
           CellSideCode(m, row2, column2, SideTowards(row2, column2, row1, column1)) != CONNECT_NONE;
}

// Writes the links of this cell's pattern alone, with 0 for a side without connection, so outdated
// links vanish too. Neighbours need a call of their own, and the PIDs must be in the matrix
// before.
void CCastlePlanner::LinkNeighbours(const CPatternMatrix& matrix, int32_t row, int32_t column)
{
    CPattern* pattern = m_Engine ? m_Engine->FindPattern(matrix.GetPID(row, column)) : nullptr;
    if (!pattern)
        return;
    for (int32_t side = 0; side < CASTLE_SIDES; ++side) {
        int32_t r = 0, c = 0;
        CellOnSide(row, column, side, r, c);
        pattern->SetNeighbour(side, AreConnected(matrix, row, column, r, c) ? matrix.GetPID(r, c) : 0);
    }
}

// Puts another pattern under the existing piece. The cell's kind and orientation bits stay, so the
// pattern has to match them; the former pattern is not deleted and the neighbours' own links are
// not renewed.
bool CCastlePlanner::ReplaceWithPattern(int32_t row, int32_t column, int32_t pid)
{
    CPattern* pattern = m_Engine ? m_Engine->FindPattern(pid) : nullptr;
    if (!pattern || !IsValidCell(row, column) || !m_Matrix.IsPieceCell(row, column))
        return false;
    pattern->m_row = row;
    pattern->m_col = column;
    m_Matrix.SetPID(row, column, pid);
    LinkNeighbours(m_Matrix, row, column);
    return true;
}

void CCastlePlanner::LinkAllNeighbours(const CPatternMatrix& matrix)
{
    for (int32_t r = 0; r < matrix.GetRows(); ++r)
        for (int32_t c = 0; c < matrix.GetColumns(); ++c)
            if (matrix.IsPieceCell(r, c))
                LinkNeighbours(matrix, r, c);
}

// Tests whether a piece of this kind and orientation can stand on the cell's ground. The template
// pattern serves as the trial piece: it is turned, asked sub-cell by sub-cell and turned back.
// Without a template of the kind the answer is false.
bool CCastlePlanner::FitsSubCells(int32_t row, int32_t column, uint32_t kind, uint32_t orientation)
{
    CPattern* pattern = m_Engine ? FindTemplatePattern(*m_Engine, static_cast<int32_t>(kind)) : nullptr;
    if (!pattern)
        return false;
    const Vector3 saved = pattern->m_Rot;
    pattern->Rotate(Vector3(0.0f, OrientationAngle(orientation), 0.0f));
    // The ground the cell's own wall stands on is marked by that wall: no building keeps a new
    // piece off it.
    const CPattern* standing = m_Engine->FindPattern(m_Matrix.GetPID(row, column));
    bool fits = true;
    // A marked sub-cell that the standing piece itself blocks is skipped. If that piece leaves it
    // passable, or none stands there, something else holds the ground and the new piece must be
    // passable at that spot.
    for (int32_t sr = 0; sr < CASTLE_CELL_SIDE && fits; ++sr)
        for (int32_t sc = 0; sc < CASTLE_CELL_SIDE && fits; ++sc)
            if (m_Matrix.GetSubCell(row, column, sr, sc) && (!standing || standing->IsCellPassable(sr, sc)))
                fits = pattern->IsCellPassable(sr, sc);
    // The template is shared with later tests, so its rotation is put back. Ending the loops
    // through fits instead of a return keeps this step on the failing path too.
    pattern->m_Rot = saved;
    pattern->SetTransform(pattern->m_Pos, saved);
    return fits;
}

// Looks at the eight surrounding cells of the committed matrix; a tower on the cell itself does
// not count.
bool CCastlePlanner::HasTowerAround(int32_t row, int32_t column) const
{
    for (int32_t dr = -1; dr <= 1; ++dr)
        for (int32_t dc = -1; dc <= 1; ++dc) {
            if (dr == 0 && dc == 0)
                continue;
            const CPattern* p = m_Engine ? m_Engine->FindPattern(m_Matrix.GetPID(row + dr, column + dc)) : nullptr;
            if (p && p->m_TID != 0)
                return true;
        }
    return false;
}

// Takes the middle of the box around the cells with a live pattern, rounded down: rows 2..5 and
// columns 1..4 give (3, 2). That cell need not hold a piece itself.
void CCastlePlanner::GetCentreCell(int32_t& row, int32_t& column) const
{
    int32_t minR = GetRows(), maxR = -1, minC = GetColumns(), maxC = -1;
    for (int32_t r = 0; r < GetRows(); ++r)
        for (int32_t c = 0; c < GetColumns(); ++c)
            if (m_Engine && m_Engine->FindPattern(m_Matrix.GetPID(r, c))) {
                minR = std::min(minR, r);
                maxR = std::max(maxR, r);
                minC = std::min(minC, c);
                maxC = std::max(maxC, c);
            }
    // A maxR still at -1 means no pattern was found; the middle of the lot is used then, (1, 2)
    // for 4 rows and 5 columns.
    if (maxR < 0) {
        row = (GetRows() - 1) / 2;
        column = (GetColumns() - 1) / 2;
        return;
    }
    row = (minR + maxR) / 2;
    column = (minC + maxC) / 2;
}

// Gives each piece cell a new pattern and deletes the one it had. A failed creation puts 0 in both
// the list and the cell, so pids grows by one entry per piece cell and readers must expect zeros.
void CCastlePlanner::CreatePatterns(CPatternMatrix& matrix, std::vector<int32_t>& pids, bool temporary)
{
    for (int32_t r = 0; r < matrix.GetRows(); ++r)
        for (int32_t c = 0; c < matrix.GetColumns(); ++c) {
            if (!matrix.IsPieceCell(r, c))
                continue;
            const int32_t pid = CreatePatternForCell(matrix, r, c, temporary);
            if (m_Engine && matrix.GetPID(r, c) != 0)
                m_Engine->DeletePattern(matrix.GetPID(r, c));
            pids.push_back(pid);
            matrix.SetPID(r, c, pid);
        }
}

void CCastlePlanner::CreatePreviewPatterns(std::vector<int32_t>& pids, bool temporary)
{
    CreatePatterns(m_TmpMatrix, pids, temporary);
}

void CCastlePlanner::CreateErrorPatterns(std::vector<int32_t>& pids, bool temporary)
{
    CreatePatterns(m_LineErrMatrix, pids, temporary);
}

// Moves the placed pieces of the temporary matrix into the committed one with new patterns.
// Replaced patterns are reported in replacedPids rather than deleted, and neighbours are not
// linked; both are left to the caller. newPids may contain 0. On false the cells handled so far
// are already committed and the plan is not cleared.
bool CCastlePlanner::CommitLine(std::vector<int32_t>* newPids, std::vector<int32_t>* replacedPids)
{
    for (int32_t r = 0; r < m_TmpMatrix.GetRows(); ++r)
        for (int32_t c = 0; c < m_TmpMatrix.GetColumns(); ++c) {
            if (!(m_TmpMatrix.GetValue(r, c) & PATTERN_CELL_PLACED) || !m_TmpMatrix.IsPieceCell(r, c))
                continue;
            const CPattern* old = nullptr;
            if (m_Matrix.IsPieceCell(r, c)) {
                old = m_Engine ? m_Engine->FindPattern(m_Matrix.GetPID(r, c)) : nullptr;
                if (old && replacedPids)
                    replacedPids->push_back(old->m_PID);
            }
            const int32_t pid = CreatePatternForCell(m_TmpMatrix, r, c, false);
            // The lot bit is carried over from the committed cell, since overwriting the value
            // could lose it.
            const uint32_t lotBit = m_Matrix.GetValue(r, c) & PATTERN_CELL_LOT;
            m_Matrix.SetValue(r, c, m_TmpMatrix.GetValue(r, c) | lotBit);
            m_Matrix.SetPID(r, c, pid);
            if (newPids)
                newPids->push_back(pid);
            // The tower passes to the new wall: it is created with the same number, type and
            // entrance, and its record takes over the HID, GUID and demolition stage. This reads
            // the old pattern, which therefore must still exist here.
            if (old && old->m_TID != 0) {
                const CPatternEntrance* tower = old->GetTowerPattern();
                if (!tower)
                    return false;
                CPattern* fresh = m_Engine->FindPattern(pid);
                const int32_t tid = fresh ? fresh->CreateTower(old->m_nTower, tower->m_Type, tower->m_EntranceIndex) : 0;
                if (CPatternEntrance* record = m_Engine->FindTower(tid)) {
                    record->m_HID = tower->m_HID;
                    record->m_GUID = tower->m_GUID;
                    record->SetObjectDemolitionStage(tower->GetObjectDemolitionStage());
                    fresh->SetUpgradeStage(old->GetUpgradeStage());
                }
            }
        }
    m_TmpMatrix.ClearAll(m_Engine);
    m_ClickLists.clear();
    // The pointer refers to a list that m_ClickLists owned and has just destroyed, so it must not
    // outlive the clear.
    m_CurrentClickList = nullptr;
    m_FirstPattern = 0;
    return true;
}

// Registers a pattern file as the template for its kind. A full table, another nation, an
// unloadable file or a kind that already has a template is refused.
bool CCastlePlanner::AddTemplate(CPatternEngine& engine, int32_t guid, int32_t nation, const std::string& fileName)
{
    if (m_NumPatterns < 0 || m_NumPatterns >= PLANNER_PATTERN_SLOTS || nation != m_Nation)
        return false;
    const int32_t pid = engine.LoadPattern(fileName, false);
    CPattern* pattern = engine.FindPattern(pid);
    if (!pattern)
        return false;
    // The kind is known only once the file is loaded, so a duplicate has to be deleted again here.
    if (FindTemplate(engine, pattern->GetDef()->GetType())) {
        engine.DeletePattern(pid);
        return false;
    }
    pattern->m_row = -4;
    pattern->m_col = -4;
    m_Patterns[m_NumPatterns++] = {guid, fileName, pid};
    return true;
}

// A slot without a file name is passed over, as a pattern could not be loaded from it.
const PlannerPatternSlot* CCastlePlanner::FindTemplateOfGuid(int32_t guid) const
{
    const int32_t count = std::min(std::max(m_NumPatterns, 0), PLANNER_PATTERN_SLOTS);
    for (int32_t i = 0; i < count; ++i)
        if (m_Patterns[i].GUID == guid && !m_Patterns[i].filename.empty())
            return &m_Patterns[i];
    return nullptr;
}

// The kind is the bit value, not the index, and is compared with the type of the loaded template,
// so a slot whose pattern is gone from the engine does not match. The result points into
// m_Patterns, whose slots ReplaceTemplate and ClearTemplates overwrite.
const PlannerPatternSlot* CCastlePlanner::FindTemplate(const CPatternEngine& engine, int32_t kind) const
{
    // A savegame's count is outside input.
    const int32_t count = std::min(std::max(m_NumPatterns, 0), PLANNER_PATTERN_SLOTS);
    for (int32_t i = 0; i < count; ++i) {
        const CPattern* pattern = engine.FindPattern(m_Patterns[i].PID);
        if (pattern && pattern->GetDef() && pattern->GetDef()->GetType() == kind)
            return &m_Patterns[i];
    }
    return nullptr;
}

CPattern* CCastlePlanner::FindTemplatePattern(const CPatternEngine& engine, int32_t kind) const
{
    const PlannerPatternSlot* slot = FindTemplate(engine, kind);
    return slot ? engine.FindPattern(slot->PID) : nullptr;
}

// Exchanges the first template with this GUID for another file of the same kind. Pieces already
// standing stay as they are; later CreatePatternForCell calls load the new file. On failure the
// slot keeps its old template.
bool CCastlePlanner::ReplaceTemplate(CPatternEngine& engine, int32_t guid, int32_t newGuid, const std::string& fileName)
{
    const int32_t count = std::min(std::max(m_NumPatterns, 0), PLANNER_PATTERN_SLOTS);
    for (int32_t i = 0; i < count; ++i) {
        PlannerPatternSlot& slot = m_Patterns[i];
        if (slot.GUID != guid)
            continue;
        const CPattern* old = engine.FindPattern(slot.PID);
        const int32_t pid = engine.LoadPattern(fileName, false);
        CPattern* fresh = engine.FindPattern(pid);
        // The file is outside input: a corner that is no corner would break every line.
        if (!fresh || !fresh->GetDef() || (old && old->GetDef() && old->GetDef()->GetType() != fresh->GetDef()->GetType())) {
            Logger().Warning("Burgplaner: Vorlage \"%s\" passt nicht zu Vorlage %d, nicht getauscht\n", fileName.c_str(), guid);
            engine.DeletePattern(pid);
            return false;
        }
        fresh->m_row = -4;
        fresh->m_col = -4;
        // The old template goes after the new one has passed the check and before the slot's PID
        // is overwritten.
        engine.DeletePattern(slot.PID);
        slot = {newGuid, fileName, pid};
        return true;
    }
    return false;
}

void CCastlePlanner::ClearTemplates(CPatternEngine& engine)
{
    // Walks the whole table rather than m_NumPatterns entries, so slots beyond the count are
    // emptied too.
    for (PlannerPatternSlot& slot : m_Patterns) {
        engine.DeletePattern(slot.PID);
        slot = PlannerPatternSlot{-1, {}, 0};
    }
    m_NumPatterns = 0;
}

// The pointer does not own its list; m_ClickLists does. An index outside the lists, such as the -1
// saved for none, gives null.
void CCastlePlanner::SetCurrentClickList(int32_t index)
{
    m_CurrentClickList = index >= 0 && index < static_cast<int32_t>(m_ClickLists.size())
                             ? m_ClickLists[static_cast<size_t>(index)].get()
                             : nullptr;
}

// Reads or writes one planner. m_Engine is not among the members, so it has to be set after
// loading before patterns can be made. Saving a null planner writes no members.
bool SerializeRecord(CTextArchive& a, std::unique_ptr<CCastlePlanner>& planner, int flags)
{
    const bool loading = a.IsLoading();
    if (loading) {
        // An empty element is a slot without planner.
        int32_t nation = 0;
        if (!a.HasMember("m_Nation"))
            return a.MissingMember(flags);
        a.MemberInt("m_Nation", nation, flags);
        planner = std::make_unique<CCastlePlanner>(nation);
    } else if (!planner) {
        return true;
    } else {
        a.MemberInt("m_Nation", planner->m_Nation, flags);
    }
    CCastlePlanner& p = *planner;
    // A checksum dump covers the nation, the backup matrix and the building area, so differences
    // in the plan or the click lists do not show in it.
    if (a.IsChecksumDump()) {
        a.Member("m_BackupMatrix", p.m_BackupMatrix, flags);
        a.Member("m_BuildingArea", p.m_BuildingArea, flags);
        return true;
    }
    a.MemberArray("m_ClickLists", p.m_ClickLists, flags);
    int32_t clicks = -1;
    // The current list is a raw pointer, so its index is saved instead, -1 for none. On loading,
    // m_ClickLists has to be read first because the index is looked up in it.
    if (!loading)
        for (size_t i = 0; i < p.m_ClickLists.size(); ++i)
            if (p.m_ClickLists[i].get() == p.GetCurrentClickList() && p.GetCurrentClickList())
                clicks = static_cast<int32_t>(i);
    a.MemberInt("m_Clicks", clicks, flags);
    if (loading)
        p.SetCurrentClickList(clicks);
    a.MemberInt("m_NumPatterns", p.m_NumPatterns, flags);
    a.MemberFixedArray("m_Patterns", p.m_Patterns, PLANNER_PATTERN_SLOTS, flags);
    a.MemberFloat("m_Height0", p.m_Height0, flags);
    a.MemberFloat("m_Height1", p.m_Height1, flags);
    a.MemberFloat("m_Height2", p.m_Height2, flags);
    a.Member("m_StartPos", p.m_StartPos, flags);
    a.Member("m_Matrix", p.m_Matrix, flags);
    a.Member("m_TmpMatrix", p.m_TmpMatrix, flags);
    a.Member("m_LineErrMatrix", p.m_LineErrMatrix, flags);
    a.Member("m_BackupMatrix", p.m_BackupMatrix, flags);
    a.MemberInt("m_LineState", p.m_LineState, flags);
    a.MemberList("m_PositionList", p.m_PositionList, flags);
    a.MemberInt("m_curClick", p.m_curClick, flags);
    a.MemberInt("m_FirstPattern", p.m_FirstPattern, flags);
    a.MemberIntXY("m_FirstPatternPos", p.m_FirstPatternPos, flags);
    a.Member("m_BuildingArea", p.m_BuildingArea, flags);
    a.MemberInt("m_upgrade", p.m_upgrade, flags);
    if (loading) {
        const RectRecord& area = p.m_BuildingArea;
        // Cell lookups take positions from the area and bounds from the matrix, so both must
        // describe the same lot: 4 rows and 5 columns need an area 15 wide and 12 high. Otherwise
        // the load fails and the planner is dropped.
        if (area.right - area.left != p.GetColumns() * CASTLE_CELL_SIDE ||
            area.bottom - area.top != p.GetRows() * CASTLE_CELL_SIDE) {
            Logger().Warning("CCastlePlanner: Bauplatz %d,%d-%d,%d passt nicht zu %d x %d Burgfeldern.\n", area.left,
                             area.top, area.right, area.bottom, p.GetColumns(), p.GetRows());
            a.SetLoadFailed();
            planner.reset();
            return false;
        }
    }
    return true;
}
