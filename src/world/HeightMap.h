#pragma once
// CHeightMap: per map cell the ground height, the height of the obstacle standing on it and the
// object owning that obstacle. Buildings, walls and towers enter their footprints; ranged combat
// asks whether a shot's path is blocked. Heights are Fixed vertical units (world height / cellY).
//
// Cell (x, z) is at z * m_XSize + x. Every access outside the map or before Init logs a warning
// and changes nothing.
//
// Threads: game thread only.
#include "core/Fixed.h"
#include "core/Point3D.h"
#include "core/Serializable.h"
#include "objects/HID.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class CHandle;
class CHandleManager;
class ITerrainHeights;
struct PathCell;

inline constexpr int32_t HEIGHTMAP_SIZE_MAX = 1024;

struct QuarterPoint {
    int32_t x = 0;
    int32_t z = 0;
    bool operator==(const QuarterPoint&) const = default;
};

// A shot's path as the height test sees it: its height over a ground point.
// The projectile's trajectory (CTrajectory) offers it; the height map reads it only through this
// interface.
class ITrajectoryHeights {
public:
    virtual ~ITrajectoryHeights() = default;
    virtual const CPoint3D& GetStart() const = 0;
    virtual const CPoint3D& GetTarget() const = 0;
    // Height (Fixed vertical units) over the ground point (x, z) in Fixed map units.
    virtual Fixed GetHeightOver(Fixed x, Fixed z) const = 0;
};

class CHeightMap : public CSerializable {
public:
    // Sizes 1..1024 per side; the ground from the terrain's vertex heights (flat 0 without one).
    bool Init(int32_t xSize, int32_t zSize, const ITerrainHeights* terrain);
    int32_t GetXSize() const { return m_XSize; }
    int32_t GetYSize() const { return m_YSize; }

    Fixed GetHeight(int32_t x, int32_t z) const;
    Fixed GetTerrainHeight(int32_t x, int32_t z) const;
    void SetHeight(int32_t x, int32_t z, Fixed height, HID hid, bool force);
    HID GetHID(int32_t x, int32_t z) const;
    Fixed GetHeightAtPos(const CPoint2D& point) const { return GetHeight(FixedToInt(point.m_x), FixedToInt(point.m_z)); }
    HID GetHIDAtPos(const CPoint2D& point) const { return GetHID(FixedToInt(point.m_x), FixedToInt(point.m_z)); }
    Fixed GetWaterLevel() const { return m_WaterLevel; }

    // Enters the object's footprint: the box of its model, with the cells of its "frei" dummies
    // (doors) left at height 0 when freeCells is set.
    // TODO: the footprints of wall patterns (41) and towers (50) come with the pattern engine's
    // pieces and the tower behaviour; until then such objects enter nothing.
    void RegisterHandle(const CHandle& handle, bool freeCells);
    // The rectangle footprint of an ordinary object: half-sizes of its model box in map units,
    // its heading in Fixed degrees; the cells of its free dummies (doors) stay at height 0 when
    // freeCells is set. Every cell is written with SetHeight (force off) for the object's HID.
    void RegisterHandleBox(const CHandle& handle, const CPoint3D& halfSize, bool freeCells,
                           const std::vector<CPoint2D>& freeDummies);
    // (cell x, cell z) -> height, in cell order.
    static std::map<std::pair<int32_t, int32_t>, Fixed> RectangleFootprint(const CPoint2D& pos, Fixed heading,
                                                                           const CPoint3D& halfSize, bool dying);
    void RemoveHID(HID hid);
    void ReplaceHID(HID oldHid, HID newHid);

    bool IsTrajectoryFree(const ITrajectoryHeights& trajectory);
    // A straight test shot (5 cells per second) between two points.
    bool IsTrajectoryFreeBetween(const CPoint3D& start, const CPoint3D& end);
    // A straight shot from the attacker to the target, each 0.75 above its ground (buildings,
    // walls and towers at their ground); false when either object is missing.
    bool CanHitBallistic(HID attacker, HID target, CHandleManager& manager);
    // Points of the last trajectory test (quarter cells), for the debug view.
    const std::vector<QuarterPoint>& GetLastTrajectory() const { return m_LastTrajectory; }
    // The stepping line between two quarter-cell points: |dx| + |dz| + 1 points.
    static void StepLine(QuarterPoint from, const QuarterPoint& to, std::vector<QuarterPoint>& out);

    // Line of fire (HeightMapLineOfFire.cpp): whether a test shot of the attacker's shooting
    // behaviour reaches the target, sampled every 100 ms of its flight; missing objects or no
    // shot give false. With usePoint the attacker is tried from point (its cell and the sector
    // grid untouched) and put back afterwards.
    bool CheckLineOfFire(HID attacker, HID target, CHandleManager& manager, const CPoint2D& point, bool usePoint);
    bool IsLineOfFireFree(HID attacker, HID target, CHandleManager& manager);
    // From the centre of cell; true at once on the target's own cell.
    bool IsLineOfFireFreeAt(HID actor, HID target, CHandleManager& manager, const PathCell& cell, bool place);

    // Arrays must exist with the stored size (Init first); another size is refused with a log line.
    bool Serialize(CTextArchive& archive) override;

private:
    bool IsInside(int32_t x, int32_t z) const
    {
        return !m_MapTerrain.empty() && x >= 0 && z >= 0 && x < m_XSize && z < m_YSize;
    }
    size_t Index(int32_t x, int32_t z) const { return static_cast<size_t>(z * m_XSize + x); }

    std::vector<int32_t> m_MapTerrain;
    std::vector<int32_t> m_MapHandles;
    std::vector<HID> m_MapHIDs;
    int32_t m_XSize = 0;
    int32_t m_YSize = 0;
    std::vector<QuarterPoint> m_LastTrajectory;
    Fixed m_WaterLevel = 0;
};
