#pragma once
// CByteGrid: a row-major grid of bytes, cell (x, y) at y * m_XSize + x. The fog grids keep one
// bit per player in each byte, so the sight of all eight players is stamped side by side.
#include "core/Serializable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CBitGrid;

// The cells a mask sets once scaled to width x height (nearest neighbour), as runs of set cells
// per row. Stamping the same mask at the same size again and again (every unit's sight, every
// fog cycle) then costs a few byte loops instead of a bit test per cell.
struct CMaskRuns {
    struct Run {
        int32_t row;   // 0 .. height - 1
        int32_t first; // first column of the run
        int32_t end;   // one past its last column
    };
    // Sizes below 2 count as 2, above 255 as 256 (as the stamp always scaled them).
    void Build(const CBitGrid& mask, int32_t width, int32_t height);

    // Each run's first cell as an offset from the stamp's corner in a grid m_Stride cells wide,
    // made at the first stamp into a grid of another width: a row then costs no address sums.
    const std::vector<ptrdiff_t>& OffsetsFor(int32_t stride) const;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<Run> m_Runs;

private:
    mutable int32_t m_Stride = -1;
    mutable std::vector<ptrdiff_t> m_Offsets;
};

class CByteGrid : public CSerializable {
public:
    bool Create(int32_t x, int32_t y);
    void Clear();
    void Fill(bool set);
    // Both do nothing for grids of different sizes.
    void CopyFrom(const CByteGrid& other);
    void IntersectMask(const CByteGrid& other, uint8_t mask);
    // Draws the mask, scaled to width x height cells (nearest neighbour), with its corner at
    // (x0, y0); cells outside this grid are skipped.
    void StampMask(int32_t x0, int32_t y0, const CBitGrid& mask, int32_t width, int32_t height, uint8_t value,
                   bool overwrite);
    // The same for a mask already scaled.
    void StampRuns(int32_t x0, int32_t y0, const CMaskRuns& runs, uint8_t value, bool overwrite);
    // A loaded grid must have the size it was created with; anything else is refused with a log
    // line and leaves the grid as it was.
    bool Serialize(CTextArchive& archive) override;

    bool IsInside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_XSize && y < m_YSize; }
    // 0 outside the grid; writes outside are ignored.
    uint8_t Get(int32_t x, int32_t y) const
    {
        return IsInside(x, y) ? m_ByteGrid[static_cast<size_t>(y * m_XSize + x)] : 0;
    }
    void Set(int32_t x, int32_t y, uint8_t value)
    {
        if (IsInside(x, y))
            m_ByteGrid[static_cast<size_t>(y * m_XSize + x)] = value;
    }
    int32_t GetXSize() const { return m_XSize; }
    int32_t GetYSize() const { return m_YSize; }
    const std::vector<uint8_t>& GetBytes() const { return m_ByteGrid; }

private:
    int32_t m_XSize = 0;
    int32_t m_YSize = 0;
    std::vector<uint8_t> m_ByteGrid;
};
