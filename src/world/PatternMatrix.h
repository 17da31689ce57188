#pragma once
// A matrix of the castle planner: rows of pattern cells. Saved as "m_Columns", "m_Rows", then
// one element "m_MatrixRow%d" per row holding a fixed array of the row's cells. A load sizes
// the matrix anew and clears it before the rows are read; sizes beyond any map are refused.
//
// A cell's value: bits 0-11 the piece kind, bits 16-22 the orientation code, bit 24 free (no
// piece), bit 25 a piece the line tool or a load placed, bit 26 set by the lot set-up and by
// loading. A cell outside the lot holds bits 25 and 26 without a kind: neither free nor a piece,
// so no line passes it. Cells outside the matrix read as 0 and ignore writes.
#include "world/PatternRecords.h"

#include <cstdint>
#include <vector>

class CPatternEngine;
class CTextArchive;

inline constexpr uint32_t PATTERN_KIND_BITS = 0xFFFu;
inline constexpr uint32_t PATTERN_ORIENTATION_BITS = 0xFF0000u;
inline constexpr uint32_t PATTERN_CELL_FREE = 0x1000000u;
inline constexpr uint32_t PATTERN_CELL_PLACED = 0x2000000u;
inline constexpr uint32_t PATTERN_CELL_LOT = 0x4000000u;
// What the lot set-up writes: a free cell of the lot, and a cell beside it.
inline constexpr uint32_t PATTERN_LOT_FREE = PATTERN_CELL_FREE | PATTERN_CELL_LOT;
inline constexpr uint32_t PATTERN_LOT_OUTSIDE = PATTERN_CELL_PLACED | PATTERN_CELL_LOT;

// Set in the archive's context by a loader that knows the level: matrices larger than the level
// allows are refused before anything is allocated.
struct PatternMatrixLimit {
    int32_t columns = 0;
    int32_t rows = 0;
};

class CPatternMatrix {
public:
    // Larger than the largest map in cells on either side.
    static constexpr int32_t SIDE_MAX = 1024;

    // False (and empty) for a side outside 0..SIDE_MAX. New cells hold the value (free lot cells
    // by default), PID 0 and no sub-cell marks.
    bool Resize(int32_t columns, int32_t rows, uint32_t value = PATTERN_LOT_FREE);
    int32_t GetColumns() const { return m_Columns; }
    int32_t GetRows() const { return m_Rows; }
    // Null outside the matrix.
    PatternMatrixCell* GetCell(int32_t column, int32_t row);
    const PatternMatrixCell* GetCell(int32_t column, int32_t row) const;

    bool IsValidCell(int32_t row, int32_t column) const;
    void GetSize(int32_t& rows, int32_t& columns) const;
    uint32_t GetValue(int32_t row, int32_t column) const;
    void SetValue(int32_t row, int32_t column, uint32_t value);
    int32_t GetPID(int32_t row, int32_t column) const;
    void SetPID(int32_t row, int32_t column, int32_t pid);
    void SetFlags(int32_t row, int32_t column, uint32_t flags);
    void ClearFlags(int32_t row, int32_t column, uint32_t flags);
    bool IsFree(int32_t row, int32_t column) const;
    // Not free, and the kind bits one of the nine piece kinds.
    bool IsPieceCell(int32_t row, int32_t column) const;
    void ClearKind(int32_t row, int32_t column);
    void ClearOrientation(int32_t row, int32_t column);
    // Frees the cell; its pattern (when the PID finds one) leaves its neighbours and is deleted.
    void ClearCell(int32_t row, int32_t column, CPatternEngine* engine);
    void ClearAll(CPatternEngine* engine);
    // Sub-cell sub-row x 3 + sub-column of the cell; both must lie in 0..2.
    void SetSubCell(int32_t row, int32_t column, int32_t subRow, int32_t subColumn, bool used);
    bool GetSubCell(int32_t row, int32_t column, int32_t subRow, int32_t subColumn) const;
    // Value, PID and sub-cells of every cell from the other matrix of the same size.
    void CopyCellsFrom(const CPatternMatrix& other);

    bool SerializeBody(CTextArchive& archive, int flags);

private:
    int32_t m_Columns = 0;
    int32_t m_Rows = 0;
    std::vector<PatternMatrixCell> m_Cells;
};

bool SerializeRecord(CTextArchive& archive, CPatternMatrix& matrix, int flags);
