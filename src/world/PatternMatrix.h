#pragma once
// A matrix of the castle planner: rows of pattern cells. Saved as "m_Columns", "m_Rows", then
// one element "m_MatrixRow%d" per row holding a fixed array of the row's cells. A load sizes
// the matrix anew and clears it before the rows are read; sizes beyond any map are refused.
#include "world/PatternRecords.h"

#include <cstdint>
#include <vector>

class CTextArchive;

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

    // False (and empty) for a side outside 0..SIDE_MAX.
    bool Resize(int32_t columns, int32_t rows);
    int32_t GetColumns() const { return m_Columns; }
    int32_t GetRows() const { return m_Rows; }
    // Null outside the matrix.
    PatternMatrixCell* GetCell(int32_t column, int32_t row);

    bool SerializeBody(CTextArchive& archive, int flags);

private:
    int32_t m_Columns = 0;
    int32_t m_Rows = 0;
    std::vector<PatternMatrixCell> m_Cells;
};

bool SerializeRecord(CTextArchive& archive, CPatternMatrix& matrix, int flags);
