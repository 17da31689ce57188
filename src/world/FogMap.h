#pragma once
// CFogMap: what the renderer shows of the fog of war, one FogCell per map cell at
// y * XSize + x. Not saved; the owner rewrites the target levels after a load. Readers fade a
// cell (Fade) before they draw it.
#include <cstddef>
#include <cstdint>
#include <vector>

struct FogCell {
    uint16_t m_Level = 0;
    uint16_t m_TargetLevel = 0;
    uint32_t m_LastFadeMs = 0;

    // Moves the shown level one step per 10 ms of the animation clock toward the target.
    void Fade(uint32_t nowMs);
};

class CFogMap {
public:
    virtual ~CFogMap() = default;
    // More than 0xFFFFF cells or none leave the map empty, with a warning.
    void Init(int32_t xsize, int32_t ysize);

    int32_t GetXSize() const { return XSize; }
    int32_t GetYSize() const { return YSize; }
    bool IsEmpty() const { return m_Cells.empty(); }
    size_t GetCellCount() const { return m_Cells.size(); }
    // Null outside the map.
    FogCell* CellAt(int32_t x, int32_t z)
    {
        return const_cast<FogCell*>(static_cast<const CFogMap*>(this)->CellAt(x, z));
    }
    const FogCell* CellAt(int32_t x, int32_t z) const
    {
        if (x < 0 || z < 0 || x >= XSize || z >= YSize)
            return nullptr;
        return &m_Cells[size_t(z) * size_t(XSize) + size_t(x)];
    }

private:
    int32_t XSize = 0;
    int32_t YSize = 0;
    std::vector<FogCell> m_Cells;
};
