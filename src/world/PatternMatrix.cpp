#include "world/PatternMatrix.h"

#include "core/Logger.h"
#include "core/TextArchive.h"

#include <cstdio>

bool CPatternMatrix::Resize(int32_t columns, int32_t rows)
{
    m_Cells.clear();
    m_Columns = 0;
    m_Rows = 0;
    if (columns < 0 || rows < 0 || columns > SIDE_MAX || rows > SIDE_MAX)
        return false;
    m_Columns = columns;
    m_Rows = rows;
    m_Cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), PatternMatrixCell{});
    return true;
}

PatternMatrixCell* CPatternMatrix::GetCell(int32_t column, int32_t row)
{
    if (column < 0 || row < 0 || column >= m_Columns || row >= m_Rows)
        return nullptr;
    return &m_Cells[static_cast<size_t>(row) * static_cast<size_t>(m_Columns) + static_cast<size_t>(column)];
}

bool CPatternMatrix::SerializeBody(CTextArchive& archive, int flags)
{
    int32_t columns = m_Columns;
    int32_t rows = m_Rows;
    archive.MemberInt("m_Columns", columns, flags);
    archive.MemberInt("m_Rows", rows, flags);
    const PatternMatrixLimit* limit = archive.GetContext<PatternMatrixLimit>();
    if (archive.IsLoading() && limit && (columns > limit->columns || rows > limit->rows)) {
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
        archive.MemberFixedArray(name, m_Cells.data() + static_cast<size_t>(r) * static_cast<size_t>(m_Columns),
                                 m_Columns, flags);
    }
    return true;
}

bool SerializeRecord(CTextArchive& archive, CPatternMatrix& matrix, int flags)
{
    return matrix.SerializeBody(archive, flags);
}
