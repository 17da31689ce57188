/*
 * Keeps the planner's grid as one row-major vector of cells and loads or saves it row by row. The
 * per-cell methods go through GetCell, whose null for a position outside the grid becomes a 0, a
 * false or an ignored write. GetCell takes the column first while the other cell methods take the
 * row first, so the arguments swap on the way. Clearing a cell also reaches into the engine, where
 * the cell's PID may name a pattern that its neighbours refer to.
 */
#include "world/PatternMatrix.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "world/CastlePieceKinds.h"
#include "world/PatternEngine.h"

#include <cstdio>

bool CPatternMatrix::Resize(int32_t columns, int32_t rows, uint32_t value)
{
    // Emptied before the sides are checked, so a refused size leaves a 0 x 0 matrix and not the
    // old cells.
    m_Cells.clear();
    m_Columns = 0;
    m_Rows = 0;
    if (columns < 0 || rows < 0 || columns > SIDE_MAX || rows > SIDE_MAX)
        return false;
    m_Columns = columns;
    m_Rows = rows;
    PatternMatrixCell fresh;
    fresh.val = value;
    m_Cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), fresh);
    return true;
}

PatternMatrixCell* CPatternMatrix::GetCell(int32_t column, int32_t row)
{
    if (column < 0 || row < 0 || column >= m_Columns || row >= m_Rows)
        return nullptr;
    // Row-major: in a matrix of 10 columns, column 3 of row 2 is element 23. Resize moves the
    // cells, so the pointer must not be kept across it.
    return &m_Cells[static_cast<size_t>(row) * static_cast<size_t>(m_Columns) + static_cast<size_t>(column)];
}

const PatternMatrixCell* CPatternMatrix::GetCell(int32_t column, int32_t row) const
{
    // The cast is only there to share the range check; the other overload changes nothing, and the
    // result is const again.
    return const_cast<CPatternMatrix*>(this)->GetCell(column, row);
}

bool CPatternMatrix::IsValidCell(int32_t row, int32_t column) const { return GetCell(column, row) != nullptr; }

void CPatternMatrix::GetSize(int32_t& rows, int32_t& columns) const
{
    rows = m_Rows;
    columns = m_Columns;
}

uint32_t CPatternMatrix::GetValue(int32_t row, int32_t column) const
{
    const PatternMatrixCell* cell = GetCell(column, row);
    return cell ? cell->val : 0;
}

void CPatternMatrix::SetValue(int32_t row, int32_t column, uint32_t value)
{
    if (PatternMatrixCell* cell = GetCell(column, row))
        cell->val = value;
}

int32_t CPatternMatrix::GetPID(int32_t row, int32_t column) const
{
    const PatternMatrixCell* cell = GetCell(column, row);
    return cell ? cell->PID : 0;
}

void CPatternMatrix::SetPID(int32_t row, int32_t column, int32_t pid)
{
    if (PatternMatrixCell* cell = GetCell(column, row))
        cell->PID = pid;
}

void CPatternMatrix::SetFlags(int32_t row, int32_t column, uint32_t flags)
{
    if (PatternMatrixCell* cell = GetCell(column, row))
        cell->val |= flags;
}

void CPatternMatrix::ClearFlags(int32_t row, int32_t column, uint32_t flags)
{
    if (PatternMatrixCell* cell = GetCell(column, row))
        cell->val &= ~flags;
}

bool CPatternMatrix::IsFree(int32_t row, int32_t column) const
{
    return (GetValue(row, column) & PATTERN_CELL_FREE) != 0;
}

bool CPatternMatrix::IsPieceCell(int32_t row, int32_t column) const
{
    const PatternMatrixCell* cell = GetCell(column, row);
    return cell && (cell->val & PATTERN_CELL_FREE) == 0 && PieceKindIndex(cell->val & PATTERN_KIND_BITS) >= 0;
}

// Does not set the free bit: 0x2000123 becomes 0x2000000, which is neither free nor a piece.
// ClearCell is the one that frees a cell.
void CPatternMatrix::ClearKind(int32_t row, int32_t column) { ClearFlags(row, column, PATTERN_KIND_BITS); }

void CPatternMatrix::ClearOrientation(int32_t row, int32_t column)
{
    ClearFlags(row, column, PATTERN_ORIENTATION_BITS);
}

void CPatternMatrix::ClearCell(int32_t row, int32_t column, CPatternEngine* engine)
{
    PatternMatrixCell* cell = GetCell(column, row);
    if (!cell)
        return;
    // The lot bit survives: 0x6030005 becomes 0x5000000, the same value as PATTERN_LOT_FREE. The
    // sub-cell marks are not touched.
    cell->val = (cell->val & ~(PATTERN_CELL_PLACED | PATTERN_KIND_BITS | PATTERN_ORIENTATION_BITS)) | PATTERN_CELL_FREE;
    if (CPattern* pattern = engine ? engine->FindPattern(cell->PID) : nullptr) {
        // The neighbours' links back are zeroed while the pattern still exists to name them; after
        // the deletion they would hold the PID of a pattern that is gone.
        for (int32_t side = 0; side < CPattern::NEIGHBOUR_COUNT; ++side)
            if (CPattern* neighbour = engine->FindPattern(pattern->GetNeighbourPID(side)))
                neighbour->m_Neighbours[OppositeSide(side)] = 0;
        engine->DeletePattern(cell->PID);
    }
    // Last, because the lookup and the deletion above both read the PID from the cell.
    cell->PID = 0;
}

void CPatternMatrix::ClearAll(CPatternEngine* engine)
{
    for (int32_t r = 0; r < m_Rows; ++r)
        for (int32_t c = 0; c < m_Columns; ++c)
            ClearCell(r, c, engine);
}

void CPatternMatrix::SetSubCell(int32_t row, int32_t column, int32_t subRow, int32_t subColumn, bool used)
{
    PatternMatrixCell* cell = GetCell(column, row);
    if (cell && subRow >= 0 && subRow < 3 && subColumn >= 0 && subColumn < 3)
        cell->grid[subRow * 3 + subColumn] = used;
}

bool CPatternMatrix::GetSubCell(int32_t row, int32_t column, int32_t subRow, int32_t subColumn) const
{
    const PatternMatrixCell* cell = GetCell(column, row);
    return cell && subRow >= 0 && subRow < 3 && subColumn >= 0 && subColumn < 3 && cell->grid[subRow * 3 + subColumn];
}

void CPatternMatrix::CopyCellsFrom(const CPatternMatrix& other)
{
    // A matrix of another size is ignored without a message, and this one keeps its cells.
    if (other.m_Columns == m_Columns && other.m_Rows == m_Rows)
        m_Cells = other.m_Cells;
}

bool CPatternMatrix::SerializeBody(CTextArchive& archive, int flags)
{
    // Loaded sizes go into locals first, so the members change only through Resize, together with
    // the cell vector.
    int32_t columns = m_Columns;
    int32_t rows = m_Rows;
    archive.MemberInt("m_Columns", columns, flags);
    archive.MemberInt("m_Rows", rows, flags);
    const PatternMatrixLimit* limit = archive.GetContext<PatternMatrixLimit>();
    // Comes before Resize so that an oversized matrix is never allocated. Negative sizes pass this
    // test and are refused by Resize below.
    if (archive.IsLoading() && limit && (columns > limit->columns || rows > limit->rows)) {
        // The literals are split after the hex escapes because a following "e" or "b" would be
        // read as a further hex digit.
        Logger().Warning("CPatternMatrix: Gr\xF6\xDF" "e %d x %d \xFC" "ber der Karte (%d x %d).\n", columns, rows,
                         limit->columns, limit->rows);
        archive.SetLoadFailed();
        Resize(0, 0);
        return false;
    }
    if (archive.IsLoading() && !Resize(columns, rows)) {
        Logger().Warning("CPatternMatrix: ung\xFC" "ltige Gr\xF6\xDF" "e %d x %d.\n", columns, rows);
        archive.SetLoadFailed();
        return false;
    }
    char name[24];
    for (int32_t r = 0; r < m_Rows; ++r) {
        std::snprintf(name, sizeof name, "m_MatrixRow%d", r);
        // Each row is read or written in place. When loading, Resize has already made all the
        // cells, so the vector does not move during the loop.
        archive.MemberFixedArray(name, m_Cells.data() + static_cast<size_t>(r) * static_cast<size_t>(m_Columns),
                                 m_Columns, flags);
    }
    return true;
}

bool SerializeRecord(CTextArchive& archive, CPatternMatrix& matrix, int flags)
{
    return matrix.SerializeBody(archive, flags);
}
