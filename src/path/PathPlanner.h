#pragma once
// PathPlanner: the level's walkability model, four planes of cells (single cell, second single
// cell, 2 x 2 and 3 x 3 footprints). A cell holds 0xFFFF when blocked, 0 when free and not yet
// labelled, else its region number; cells of one region reach each other.
// TODO: filling the planes from the level and the objects, region labelling, the grid A*
// search (getdirectpath), path smoothing and the local searches are not built yet: until then
// the planes are set cell by cell and getdirectpath finds no path.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int32_t PATH_PLANE_COUNT = 4;
inline constexpr uint16_t PATH_CELL_BLOCKED = 0xFFFF;
inline constexpr int32_t PATH_COST_OUTSIDE = 0x3FFFFFFF;
inline constexpr int32_t PATH_COST_BLOCKED = 0x3FFFFFFE;

struct PathCell {
    int32_t x = 0;
    int32_t z = 0;
    bool operator==(const PathCell&) const = default;
};

class PathPlanner {
public:
    bool Init(int32_t xSize, int32_t zSize);
    int32_t GetXSize() const { return m_XSize; }
    int32_t GetZSize() const { return m_ZSize; }

    // 0 free, PATH_COST_BLOCKED, or PATH_COST_OUTSIDE for a cell off the map or a bad plane.
    int32_t GetCellCost(int32_t x, int32_t z, int32_t plane) const;
    // The cell value (region number, 0 or 0xFFFF); 0xFFFF outside.
    uint16_t GetRegionId(int32_t plane, int32_t x, int32_t z) const;
    void SetCell(int32_t plane, int32_t x, int32_t z, uint16_t value);

    // Gives a cell another region for one search; RestoreRegion puts the old one back.
    void ClaimRegion(int32_t plane, int32_t x, int32_t z, uint16_t region);
    void RestoreRegion();

    // Cell path from start to target on a plane; false when there is none.
    bool getdirectpath(int32_t plane, const PathCell& start, const PathCell& target, std::vector<PathCell>& path);

private:
    bool IsInside(int32_t plane, int32_t x, int32_t z) const
    {
        return plane >= 0 && plane < PATH_PLANE_COUNT && x >= 0 && z >= 0 && x < m_XSize && z < m_ZSize;
    }
    int32_t m_XSize = 0;
    int32_t m_ZSize = 0;
    std::vector<uint16_t> m_Planes[PATH_PLANE_COUNT];
    struct Claim {
        int32_t plane;
        int32_t x;
        int32_t z;
        uint16_t old;
    };
    std::vector<Claim> m_Claims;
};
